#include "unzip/crc32.h"

#include <cstddef>

#include "unzip/Awktypes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DICT_CRC32_CLMUL 1
#endif

namespace unzip {

// Entry n is the CRC-32 remainder of the byte n for the reflected polynomial
// 0xEDB88320 (the CRC of the ZIP format, ISO 3309, ITU-T V.42). Derived by
//   python3 -c "for n in range(256):
//       c = n
//       for _ in range(8): c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
//       print('0x%08X,' % c)"
// and recomputed by tests/unzip/crc32_test.cpp.
constexpr std::uint32_t Crc32Table[256] = {
    0x00000000, 0x77073096, 0xEE0E612C, 0x990951BA, 0x076DC419, 0x706AF48F,
    0xE963A535, 0x9E6495A3, 0x0EDB8832, 0x79DCB8A4, 0xE0D5E91E, 0x97D2D988,
    0x09B64C2B, 0x7EB17CBD, 0xE7B82D07, 0x90BF1D91, 0x1DB71064, 0x6AB020F2,
    0xF3B97148, 0x84BE41DE, 0x1ADAD47D, 0x6DDDE4EB, 0xF4D4B551, 0x83D385C7,
    0x136C9856, 0x646BA8C0, 0xFD62F97A, 0x8A65C9EC, 0x14015C4F, 0x63066CD9,
    0xFA0F3D63, 0x8D080DF5, 0x3B6E20C8, 0x4C69105E, 0xD56041E4, 0xA2677172,
    0x3C03E4D1, 0x4B04D447, 0xD20D85FD, 0xA50AB56B, 0x35B5A8FA, 0x42B2986C,
    0xDBBBC9D6, 0xACBCF940, 0x32D86CE3, 0x45DF5C75, 0xDCD60DCF, 0xABD13D59,
    0x26D930AC, 0x51DE003A, 0xC8D75180, 0xBFD06116, 0x21B4F4B5, 0x56B3C423,
    0xCFBA9599, 0xB8BDA50F, 0x2802B89E, 0x5F058808, 0xC60CD9B2, 0xB10BE924,
    0x2F6F7C87, 0x58684C11, 0xC1611DAB, 0xB6662D3D, 0x76DC4190, 0x01DB7106,
    0x98D220BC, 0xEFD5102A, 0x71B18589, 0x06B6B51F, 0x9FBFE4A5, 0xE8B8D433,
    0x7807C9A2, 0x0F00F934, 0x9609A88E, 0xE10E9818, 0x7F6A0DBB, 0x086D3D2D,
    0x91646C97, 0xE6635C01, 0x6B6B51F4, 0x1C6C6162, 0x856530D8, 0xF262004E,
    0x6C0695ED, 0x1B01A57B, 0x8208F4C1, 0xF50FC457, 0x65B0D9C6, 0x12B7E950,
    0x8BBEB8EA, 0xFCB9887C, 0x62DD1DDF, 0x15DA2D49, 0x8CD37CF3, 0xFBD44C65,
    0x4DB26158, 0x3AB551CE, 0xA3BC0074, 0xD4BB30E2, 0x4ADFA541, 0x3DD895D7,
    0xA4D1C46D, 0xD3D6F4FB, 0x4369E96A, 0x346ED9FC, 0xAD678846, 0xDA60B8D0,
    0x44042D73, 0x33031DE5, 0xAA0A4C5F, 0xDD0D7CC9, 0x5005713C, 0x270241AA,
    0xBE0B1010, 0xC90C2086, 0x5768B525, 0x206F85B3, 0xB966D409, 0xCE61E49F,
    0x5EDEF90E, 0x29D9C998, 0xB0D09822, 0xC7D7A8B4, 0x59B33D17, 0x2EB40D81,
    0xB7BD5C3B, 0xC0BA6CAD, 0xEDB88320, 0x9ABFB3B6, 0x03B6E20C, 0x74B1D29A,
    0xEAD54739, 0x9DD277AF, 0x04DB2615, 0x73DC1683, 0xE3630B12, 0x94643B84,
    0x0D6D6A3E, 0x7A6A5AA8, 0xE40ECF0B, 0x9309FF9D, 0x0A00AE27, 0x7D079EB1,
    0xF00F9344, 0x8708A3D2, 0x1E01F268, 0x6906C2FE, 0xF762575D, 0x806567CB,
    0x196C3671, 0x6E6B06E7, 0xFED41B76, 0x89D32BE0, 0x10DA7A5A, 0x67DD4ACC,
    0xF9B9DF6F, 0x8EBEEFF9, 0x17B7BE43, 0x60B08ED5, 0xD6D6A3E8, 0xA1D1937E,
    0x38D8C2C4, 0x4FDFF252, 0xD1BB67F1, 0xA6BC5767, 0x3FB506DD, 0x48B2364B,
    0xD80D2BDA, 0xAF0A1B4C, 0x36034AF6, 0x41047A60, 0xDF60EFC3, 0xA867DF55,
    0x316E8EEF, 0x4669BE79, 0xCB61B38C, 0xBC66831A, 0x256FD2A0, 0x5268E236,
    0xCC0C7795, 0xBB0B4703, 0x220216B9, 0x5505262F, 0xC5BA3BBE, 0xB2BD0B28,
    0x2BB45A92, 0x5CB36A04, 0xC2D7FFA7, 0xB5D0CF31, 0x2CD99E8B, 0x5BDEAE1D,
    0x9B64C2B0, 0xEC63F226, 0x756AA39C, 0x026D930A, 0x9C0906A9, 0xEB0E363F,
    0x72076785, 0x05005713, 0x95BF4A82, 0xE2B87A14, 0x7BB12BAE, 0x0CB61B38,
    0x92D28E9B, 0xE5D5BE0D, 0x7CDCEFB7, 0x0BDBDF21, 0x86D3D2D4, 0xF1D4E242,
    0x68DDB3F8, 0x1FDA836E, 0x81BE16CD, 0xF6B9265B, 0x6FB077E1, 0x18B74777,
    0x88085AE6, 0xFF0F6A70, 0x66063BCA, 0x11010B5C, 0x8F659EFF, 0xF862AE69,
    0x616BFFD3, 0x166CCF45, 0xA00AE278, 0xD70DD2EE, 0x4E048354, 0x3903B3C2,
    0xA7672661, 0xD06016F7, 0x4969474D, 0x3E6E77DB, 0xAED16A4A, 0xD9D65ADC,
    0x40DF0B66, 0x37D83BF0, 0xA9BCAE53, 0xDEBB9EC5, 0x47B2CF7F, 0x30B5FFE9,
    0xBDBDF21C, 0xCABAC28A, 0x53B39330, 0x24B4A3A6, 0xBAD03605, 0xCDD70693,
    0x54DE5729, 0x23D967BF, 0xB3667A2E, 0xC4614AB8, 0x5D681B02, 0x2A6F2B94,
    0xB40BBE37, 0xC30C8EA1, 0x5A05DF1B, 0x2D02EF8D,
};

namespace {

// Slicing by sixteen: entry [k][n] is the register after byte n followed by k
// zero bytes, so sixteen bytes fold in with sixteen independent lookups (one
// 16 KiB table set, warm after the first window). Derived from Crc32Table at
// compile time; tests/unzip/crc32_test.cpp checks the result against the
// byte-at-a-time form at every length and alignment.
struct SlicingTables {
    std::uint32_t t[16][256];
};

constexpr SlicingTables MakeSlicingTables() {
    SlicingTables s{};
    for (int n = 0; n < 256; ++n) s.t[0][n] = Crc32Table[n];
    for (int k = 1; k < 16; ++k)
        for (int n = 0; n < 256; ++n) s.t[k][n] = (s.t[k - 1][n] >> 8) ^ s.t[0][s.t[k - 1][n] & 0xFF];
    return s;
}

constexpr SlicingTables kSlices = MakeSlicingTables();

}  // namespace

void UpdateCrc32Portable(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc) {
    std::uint32_t c = crc;
    std::int32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const std::uint8_t* p = buffer + i;
        const std::uint32_t w0 = c ^ ReadLittle32(p);
        const std::uint32_t w1 = ReadLittle32(p + 4);
        const std::uint32_t w2 = ReadLittle32(p + 8);
        const std::uint32_t w3 = ReadLittle32(p + 12);
        c = kSlices.t[15][w0 & 0xFF] ^ kSlices.t[14][(w0 >> 8) & 0xFF] ^ kSlices.t[13][(w0 >> 16) & 0xFF] ^
            kSlices.t[12][w0 >> 24] ^ kSlices.t[11][w1 & 0xFF] ^ kSlices.t[10][(w1 >> 8) & 0xFF] ^
            kSlices.t[9][(w1 >> 16) & 0xFF] ^ kSlices.t[8][w1 >> 24] ^ kSlices.t[7][w2 & 0xFF] ^
            kSlices.t[6][(w2 >> 8) & 0xFF] ^ kSlices.t[5][(w2 >> 16) & 0xFF] ^ kSlices.t[4][w2 >> 24] ^
            kSlices.t[3][w3 & 0xFF] ^ kSlices.t[2][(w3 >> 8) & 0xFF] ^ kSlices.t[1][(w3 >> 16) & 0xFF] ^
            kSlices.t[0][w3 >> 24];
    }
    for (; i < length; ++i) c = Crc32Byte(buffer[i], c);
    crc = c;
}

namespace {

#ifdef DICT_CRC32_CLMUL

// Folding with carry-less multiplication (Intel, "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ Instruction", 2009), in the bit-reflected
// form. Four 128-bit lanes run over 64 bytes at a time; each lane is carried
// forward by multiplying its halves with x^(k) mod P for the distance it
// travels, then the lanes are folded into one, that one into 64 and 32 bits,
// and a Barrett reduction gives the register. The constants, reflected, with
// P = 0x1DB710641 (the polynomial with its x^32 term):
//   fold by 512 bits:  x^(4*128+32) mod P = 0x154442BD4, x^(4*128-32) mod P = 0x1C6E41596
//   fold by 128 bits:  x^(128+32) mod P   = 0x1751997D0, x^(128-32) mod P   = 0x0CCAA009E
//   64 to 32 bits:     x^64 mod P         = 0x163CD6124
//   Barrett:           floor(x^64 / P)    = 0x1F7011641
// tests/unzip/crc32_test.cpp checks the result against the table form at
// every length and alignment.
#define DICT_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

DICT_CLMUL_TARGET inline __m128i Load128(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried forward over the distance whose constants k holds, plus next.
DICT_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

DICT_CLMUL_TARGET std::uint32_t FinishClmul(__m128i x1, const std::uint8_t* p, std::size_t blocks16);

DICT_CLMUL_TARGET std::uint32_t FoldClmul(std::uint32_t crc, const std::uint8_t* p,
                                    std::size_t blocks16) {
    const __m128i fold512 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    const __m128i fold128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);

    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load128(p + 16);
    __m128i x3 = Load128(p + 32);
    __m128i x4 = Load128(p + 48);
    p += 64;
    blocks16 -= 4;
    while (blocks16 >= 4) {
        x1 = Fold(x1, fold512, Load128(p));
        x2 = Fold(x2, fold512, Load128(p + 16));
        x3 = Fold(x3, fold512, Load128(p + 32));
        x4 = Fold(x4, fold512, Load128(p + 48));
        p += 64;
        blocks16 -= 4;
    }
    x1 = Fold(x1, fold128, x2);
    x1 = Fold(x1, fold128, x3);
    x1 = Fold(x1, fold128, x4);
    return FinishClmul(x1, p, blocks16);
}

// Folds the running 128 bits x1 over blocks16 more blocks at p and reduces
// them to the register.
DICT_CLMUL_TARGET std::uint32_t FinishClmul(__m128i x1, const std::uint8_t* p, std::size_t blocks16) {
    const __m128i fold128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    while (blocks16 > 0) {
        x1 = Fold(x1, fold128, Load128(p));
        p += 16;
        --blocks16;
    }
    // 128 to 64 bits (which also appends the 32 zero bits of the remainder).
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold128, 0x10));
    // 64 to 32 bits.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00));
    // Barrett reduction to the 32-bit remainder.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

void UpdateCrc32Clmul(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc) {
    if (length < 64) {
        UpdateCrc32Portable(buffer, length, crc);
        return;
    }
    const std::size_t blocks16 = static_cast<std::size_t>(length) / 16;
    crc = FoldClmul(crc, buffer, blocks16);
    const std::int32_t done = static_cast<std::int32_t>(blocks16 * 16);
    UpdateCrc32Portable(buffer + done, length - done, crc);
}

// The same folding four lanes at a time in 512-bit registers (VPCLMULQDQ
// with AVX-512): four registers, sixteen lanes, run over 256 bytes at a time,
// each lane carried forward by 2048 bits, then the registers fold into one
// (by 512 bits), its four lanes into one (by 128 bits), and the rest is the
// form above. The constants, as above (n = 2048):
//   fold by 2048 bits: x^(2048+32) mod P = 0x11542778A, x^(2048-32) mod P = 0x1322D1430
// derived with
//   python3 -c "P = 0x104C11DB7
//   def x_mod(n):  # x^n mod P
//       r = 1
//       for _ in range(n): r = (r << 1) ^ (P if (r << 1) >> 32 & 1 else 0)
//       return r
//   rev = lambda v: int(format(v, '032b')[::-1], 2)
//   print([hex(rev(x_mod(n)) << 1) for n in (2048 + 32, 2048 - 32, 544, 480, 160, 96, 64)])"
// which also gives the constants above.
#define DICT_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx512f,avx512vl,pclmul,sse4.1")))

DICT_VPCLMUL_TARGET inline __m512i Load512(const std::uint8_t* at) { return _mm512_loadu_si512(at); }

DICT_VPCLMUL_TARGET inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

DICT_VPCLMUL_TARGET std::uint32_t FoldVpclmul(std::uint32_t crc, const std::uint8_t* p, std::size_t blocks16) {
    const __m512i fold2048 = _mm512_set_epi64(0x1322D1430, 0x11542778A, 0x1322D1430, 0x11542778A, 0x1322D1430,
                                              0x11542778A, 0x1322D1430, 0x11542778A);
    const __m512i fold512 = _mm512_set_epi64(0x1C6E41596, 0x154442BD4, 0x1C6E41596, 0x154442BD4, 0x1C6E41596,
                                             0x154442BD4, 0x1C6E41596, 0x154442BD4);
    const __m128i fold128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);

    __m512i x1 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x2 = Load512(p + 64);
    __m512i x3 = Load512(p + 128);
    __m512i x4 = Load512(p + 192);
    p += 256;
    blocks16 -= 16;
    while (blocks16 >= 16) {
        x1 = Fold512(x1, fold2048, Load512(p));
        x2 = Fold512(x2, fold2048, Load512(p + 64));
        x3 = Fold512(x3, fold2048, Load512(p + 128));
        x4 = Fold512(x4, fold2048, Load512(p + 192));
        p += 256;
        blocks16 -= 16;
    }
    x1 = Fold512(x1, fold512, x2);
    x1 = Fold512(x1, fold512, x3);
    x1 = Fold512(x1, fold512, x4);
    while (blocks16 >= 4) {
        x1 = Fold512(x1, fold512, Load512(p));
        p += 64;
        blocks16 -= 4;
    }
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, x1);
    __m128i x = lanes[0];
    x = Fold(x, fold128, lanes[1]);
    x = Fold(x, fold128, lanes[2]);
    x = Fold(x, fold128, lanes[3]);
    return FinishClmul(x, p, blocks16);
}

void UpdateCrc32Vpclmul(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc) {
    if (length < 256) {
        UpdateCrc32Clmul(buffer, length, crc);
        return;
    }
    const std::size_t blocks16 = static_cast<std::size_t>(length) / 16;
    crc = FoldVpclmul(crc, buffer, blocks16);
    const std::int32_t done = static_cast<std::int32_t>(blocks16 * 16);
    UpdateCrc32Portable(buffer + done, length - done, crc);
}

#endif

using UpdateForm = void (*)(const std::uint8_t*, std::int32_t, std::uint32_t&);

struct Choice {
    UpdateForm form;
    const char* name;
};

Choice Choose() {
#ifdef DICT_CRC32_CLMUL
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("pclmul"))
        return {UpdateCrc32Vpclmul, "vpclmul"};
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) return {UpdateCrc32Clmul, "clmul"};
#endif
    return {UpdateCrc32Portable, "portable"};
}

// Chosen once, at the first use, from what the processor offers.
const Choice& TheChoice() {
    static const Choice choice = Choose();
    return choice;
}

}  // namespace

void UpdateCrc32(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc) {
    TheChoice().form(buffer, length, crc);
}

const char* Crc32FormName() { return TheChoice().name; }

}  // namespace unzip
