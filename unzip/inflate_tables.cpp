#include "unzip/inflate_tables.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <new>

#include "unzip/err_msgs.h"
#include "unzip/entry_io.h"

namespace unzip {

// RFC 1951 section 3.2.5; the last two entries (symbols 286 and 287) decode
// as invalid. tests/unzip/inflate_tables_test.cpp derives these tables again
// from the rules of the format.
const std::uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const std::uint8_t LengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                          3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, kInvalidOp, kInvalidOp};
// Distance symbols 30 and 31 decode as invalid.
const std::uint16_t DistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                        49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                        2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,     0};
const std::uint8_t DistanceExtraBits[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,          5,
                                            6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
                                            kInvalidOp, kInvalidOp};
const std::uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
const std::uint32_t BitMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                   0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace {

constexpr int kMaxCodeLength = 16;
// More than 288 literal/length symbols never reach a build; the dummy codes
// that complete an incomplete code are not sorted, only counted.
constexpr std::uint32_t kMaxSymbols = 320;

HuffmanEntry* AllocateTable(TZipCommon& component, std::uint32_t slots) {
    auto& list = AwkGlobals.HuffmanTableList;
    HuffmanEntry* raw = new (std::nothrow) HuffmanEntry[slots];
    if (raw == nullptr || !list) {
        delete[] raw;
        RaiseEntryError(component, kMsgOutOfMemory);
    }
    try {
        list->push_back(HuffmanBlock{std::unique_ptr<HuffmanEntry[]>(raw), slots});
    } catch (const std::bad_alloc&) {
        RaiseEntryError(component, kMsgOutOfMemory);
    }
    return raw;
}

}  // namespace

int BuildHuffmanTable(TZipCommon& component, const std::uint16_t* lengths, std::uint32_t n, std::uint32_t s,
                      const std::uint16_t* bases, const std::uint8_t* extras, HuffmanEntry*& table,
                      std::int32_t& width) {
    // The end-of-block code is made to end at a table boundary, so that the
    // look-up of the last code of a block never asks for bits past it.
    const std::uint32_t el = n > 256 ? lengths[256] : kMaxCodeLength;

    std::uint32_t count[kMaxCodeLength + 1] = {};
    for (std::uint32_t v = 0; v < n; ++v) ++count[lengths[v]];
    if (count[0] == n) {
        table = nullptr;
        width = 0;
        return 0;
    }

    int kmin = 1;
    while (count[kmin] == 0) ++kmin;
    int kmax = kMaxCodeLength;
    while (count[kmax] == 0) --kmax;
    width = std::min<std::int32_t>(std::max<std::int32_t>(width, kmin), kmax);

    // Code space: y codes of the current length are still free.
    std::int32_t y = 1 << kmin;
    for (int len = kmin; len < kmax; ++len) {
        y -= static_cast<std::int32_t>(count[len]);
        if (y < 0) return 2;
        y <<= 1;
    }
    y -= static_cast<std::int32_t>(count[kmax]);
    if (y < 0) return 2;
    count[kmax] += static_cast<std::uint32_t>(y);  // the free codes become dummy codes (Op 99)

    std::uint32_t offset[kMaxCodeLength + 2] = {};
    for (int len = 1; len < kmax; ++len) offset[len + 1] = offset[len] + count[len];
    std::uint16_t sorted[kMaxSymbols];
    std::uint32_t real_codes = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        if (lengths[v] != 0) {
            sorted[offset[lengths[v]]++] = static_cast<std::uint16_t>(v);
            ++real_codes;
        }
    }

    // Generation. Levels are indexed h + 1 so that level -1 (width 0) exists.
    HuffmanEntry* levels[kMaxCodeLength + 1] = {};   // u[h]
    std::int32_t level_width[kMaxCodeLength + 2] = {};  // tw[h] at [h + 1]
    std::uint32_t prefix[kMaxCodeLength + 1] = {};   // x[h]
    int h = -1;
    std::int32_t w = 0;          // bits resolved by the tables above the current one
    std::uint32_t code = 0;      // i: the current code, bit-reversed
    HuffmanEntry* q = nullptr;   // current table
    std::uint32_t z = 0;         // its slot count
    std::uint32_t p = 0;         // next sorted symbol
    table = nullptr;
    auto tw = [&](int level) -> std::int32_t& { return level_width[level + 1]; };

    for (int k = kmin; k <= kmax; ++k) {
        std::uint32_t a = count[k];
        while (a > 0) {
            // 8.1: open tables until the code fits the current one.
            while (k > w + tw(h)) {
                w += tw(h);
                ++h;
                std::int32_t limit = std::min<std::int32_t>(kmax - w, width);
                std::int32_t j = k - w;
                std::uint32_t f = 1u << j;
                if (f > a) {
                    f -= a;
                    int next = k;
                    // The table grows one bit at a time while the codes of the
                    // following lengths cannot fill it; j is raised before the
                    // limit is tested, so it can end one above the limit.
                    for (;;) {
                        ++j;
                        if (j >= limit) break;
                        f <<= 1;
                        const std::uint32_t c = count[++next];
                        if (f <= c) break;
                        f -= c;
                    }
                }
                if (w + j > static_cast<std::int32_t>(el) && w < static_cast<std::int32_t>(el))
                    j = static_cast<std::int32_t>(el) - w;
                z = 1u << j;
                tw(h) = j;
                q = AllocateTable(component, z);
                levels[h] = q;
                if (table == nullptr) table = q;
                if (h > 0) {
                    prefix[h] = code;
                    HuffmanEntry link;
                    link.Op = static_cast<std::uint8_t>(16 + j);
                    link.Bits = static_cast<std::uint8_t>(tw(h - 1));
                    link.Next = q;
                    levels[h - 1][(code & ((1u << w) - 1)) >> (w - tw(h - 1))] = link;
                }
            }

            // 8.2: the slot of this code.
            HuffmanEntry r;
            r.Bits = static_cast<std::uint8_t>(k - w);
            if (p >= real_codes) {
                r.Op = kInvalidOp;
            } else {
                const std::uint16_t v = sorted[p++];
                if (v < s) {
                    r.Op = v < 256 ? kLiteralOp : kEndOfBlockOp;
                    r.Value = v;
                } else {
                    r.Op = extras[v - s];
                    r.Value = bases[v - s];
                }
            }

            // 8.3: every index whose low k - w bits are this code.
            const std::uint32_t step = 1u << (k - w);
            for (std::uint32_t idx = code >> w; idx < z; idx += step) q[idx] = r;

            // 8.4: next code, bit-reversed increment.
            std::uint32_t bit = 1u << (k - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // 8.5: back up over finished tables.
            while ((code & ((1u << w) - 1)) != prefix[h]) {
                --h;
                w -= tw(h);
            }
            --a;
        }
    }

    width = tw(0);
    return (y != 0 && kmax != 1) ? 1 : 0;
}

int CheckCodeLengths(const std::uint16_t* lengths, std::uint32_t n) {
    std::uint32_t count[kMaxCodeLength + 1] = {};
    for (std::uint32_t v = 0; v < n; ++v) ++count[lengths[v]];
    if (count[0] == n) return 0;
    int kmin = 1;
    while (count[kmin] == 0) ++kmin;
    int kmax = kMaxCodeLength;
    while (count[kmax] == 0) --kmax;
    std::int32_t y = 1 << kmin;
    for (int len = kmin; len < kmax; ++len) {
        y -= static_cast<std::int32_t>(count[len]);
        if (y < 0) return 2;
        y <<= 1;
    }
    y -= static_cast<std::int32_t>(count[kmax]);
    if (y < 0) return 2;
    return (y != 0 && kmax != 1) ? 1 : 0;
}

namespace {

constexpr int kMaxDeflateLength = 15;

std::uint32_t FastEntry(std::uint32_t value, std::uint32_t flags, unsigned length, unsigned take) {
    return value << 16 | flags | length << 8 | take;
}

// The slot of symbol v with a code of the given length.
std::uint32_t FastSymbol(std::uint32_t v, unsigned length, std::uint32_t s, const std::uint16_t* bases,
                         const std::uint8_t* extras) {
    if (v < s) {
        if (v < 256) return FastEntry(v, kFastLiteral, length, length);
        return FastEntry(0, kFastEndOfBlock, length, length);
    }
    const std::uint8_t extra = extras[v - s];
    if (extra == kInvalidOp) return FastEntry(0, kFastInvalid, length, length);
    // Lengths (3..258) are kept less 3, in one byte.
    const std::uint32_t base = s == 257 ? bases[v - s] - 3u : bases[v - s];
    return FastEntry(base, 0, length, length + extra);
}

// Bytes with their bits in reverse order.
constexpr auto kReversedBytes = [] {
    std::array<std::uint8_t, 256> r{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned x = 0;
        for (unsigned i = 0; i < 8; ++i) x |= ((v >> i) & 1u) << (7 - i);
        r[v] = static_cast<std::uint8_t>(x);
    }
    return r;
}();

// The low length bits of code in reverse order (length <= 16).
std::uint32_t Reverse(std::uint32_t code, unsigned length) {
    const std::uint32_t r = static_cast<std::uint32_t>(kReversedBytes[code & 0xFF]) << 8 | kReversedBytes[(code >> 8) & 0xFF];
    return r >> (16 - length);
}

}  // namespace

void BuildFastTable(const std::uint16_t* lengths, std::uint32_t n, std::uint32_t s, const std::uint16_t* bases,
                    const std::uint8_t* extras, unsigned bits, std::uint32_t* table, std::size_t slots) {
    constexpr unsigned kMaxBits = 12;
    const std::uint32_t invalid = FastEntry(0, kFastInvalid, 0, 0);
    if (bits > kMaxBits) bits = kMaxBits;
    const std::size_t first = std::size_t{1} << bits;
    if (first > slots) return;
    n = std::min(n, kMaxSymbols);

    // Canonical codes (RFC 1951 section 3.2.2), then bit-reversed: the
    // stream sends a code's most significant bit first. The lengths are
    // counted in four rows, so that runs of one length do not wait on the
    // count just stored; the codes of one length are consecutive, in symbol
    // order, as the symbols are in by_length, so a symbol's code is its place
    // there plus a base per length.
    std::uint32_t rows[4][kMaxDeflateLength + 2] = {};
    for (std::uint32_t v = 0; v < n; ++v) ++rows[v & 3][std::min<unsigned>(lengths[v], kMaxDeflateLength + 1)];
    std::uint32_t count[kMaxDeflateLength + 1] = {};
    for (unsigned len = 1; len <= kMaxDeflateLength; ++len)
        count[len] = rows[0][len] + rows[1][len] + rows[2][len] + rows[3][len];
    std::uint32_t next[kMaxDeflateLength + 2] = {};
    // The first level (below) takes the symbols shortest codes first, from
    // by_length; offset[len] is where those of length len begin there.
    std::uint32_t offset[kMaxDeflateLength + 2] = {};
    std::uint32_t code_base[kMaxDeflateLength + 1] = {};
    bool long_codes = false;
    for (unsigned len = 1; len <= kMaxDeflateLength; ++len) {
        next[len] = (next[len - 1] + count[len - 1]) << 1;
        offset[len + 1] = offset[len] + count[len];
        code_base[len] = next[len] - offset[len];
        if (len > bits && count[len] != 0) long_codes = true;
    }
    std::uint32_t reversed[kMaxSymbols];
    std::uint16_t by_length[kMaxSymbols];
    for (std::uint32_t v = 0; v < n; ++v) {
        const unsigned len = lengths[v];
        if (len == 0 || len > kMaxDeflateLength) {
            reversed[v] = 0;
            continue;
        }
        const std::uint32_t place = offset[len]++;
        by_length[place] = static_cast<std::uint16_t>(v);
        reversed[v] = Reverse(code_base[len] + place, len);
    }

    // The first level, shortest codes first: while the table is 2^len slots
    // wide the codes of length len go to their own slot, and the table then
    // doubles (a copy of itself above itself), which puts every code at each
    // slot whose low bits are the code. Slots no code reaches keep the
    // invalid entry they start from.
    table[0] = invalid;
    std::size_t width = 1;  // slots filled so far
    std::uint32_t at = 0;   // next symbol of by_length
    for (unsigned len = 1; len <= bits; ++len) {
        std::memcpy(table + width, table, width * sizeof *table);
        width *= 2;
        for (const std::uint32_t end = at + count[len]; at < end; ++at) {
            const std::uint32_t v = by_length[at];
            table[reversed[v]] = FastSymbol(v, len, s, bases, extras);
        }
    }

    // A literal and the length after it: a first-level slot whose literal
    // code leaves room in the index for the whole code of a length holds the
    // length, the literal in its top byte, and both codes' bits (the length's
    // extra bits follow both codes). Such slots are literal code | length
    // code << literal length | any higher bits; the pairs are met shortest
    // codes first, so each literal stops at the first length too long for it.
    if (s == 257) {
        std::uint32_t length_symbols[32];
        std::uint32_t length_count = 0;
        for (std::uint32_t i = 0; i < at; ++i) {
            const std::uint32_t u = by_length[i];
            if (u > 256 && extras[u - s] != kInvalidOp) length_symbols[length_count++] = u;
        }
        for (std::uint32_t i = 0; i < at && length_count != 0; ++i) {
            const std::uint32_t v = by_length[i];
            const unsigned len = lengths[v];
            if (len + lengths[length_symbols[0]] > bits) break;
            if (v > 255) continue;
            for (std::uint32_t j = 0; j < length_count; ++j) {
                const std::uint32_t u = length_symbols[j];
                const unsigned code = len + lengths[u];
                if (code > bits) break;
                const std::uint32_t both = (bases[u - s] - 3u) << 16 | v << 24 | code << 8 | kFastLeadingLiteral |
                                           (code + extras[u - s]);
                const std::size_t step = std::size_t{1} << code;
                for (std::size_t slot = reversed[v] | reversed[u] << len; slot < first; slot += step) table[slot] = both;
            }
        }
    }

    // A sub-table for each first-level slot that starts longer codes, as wide
    // as the longest of them needs.
    if (!long_codes) return;
    // The prefixes are gathered as they are met (at most one per long code),
    // so that only they are visited; the order sub-tables take their room in
    // does not matter.
    std::uint8_t longest[1u << kMaxBits];
    std::uint32_t sub_start[1u << kMaxBits];
    std::uint16_t prefixes[kMaxSymbols];
    std::uint32_t prefix_count = 0;
    std::fill(longest, longest + first, std::uint8_t{0});
    for (std::uint32_t v = 0; v < n; ++v) {
        const unsigned len = lengths[v];
        if (len > bits && len <= kMaxDeflateLength) {
            const std::uint32_t prefix = reversed[v] & (first - 1);
            std::uint8_t& l = longest[prefix];
            if (l == 0) prefixes[prefix_count++] = static_cast<std::uint16_t>(prefix);
            if (len > l) l = static_cast<std::uint8_t>(len);
        }
    }
    std::size_t free_slot = first;
    for (std::uint32_t p = 0; p < prefix_count; ++p) {
        const std::size_t prefix = prefixes[p];
        const unsigned sub_bits = longest[prefix] - bits;
        const std::size_t size = std::size_t{1} << sub_bits;
        if (free_slot + size > slots) {
            longest[prefix] = 0;  // cannot happen with the sizes of inflate_tables.h
            table[prefix] = invalid;
            continue;
        }
        sub_start[prefix] = static_cast<std::uint32_t>(free_slot);
        std::fill(table + free_slot, table + free_slot + size, invalid);
        table[prefix] = FastEntry(static_cast<std::uint32_t>(free_slot), kFastSubTable, sub_bits, bits);
        free_slot += size;
    }
    for (std::uint32_t v = 0; v < n; ++v) {
        const unsigned len = lengths[v];
        if (len <= bits || len > kMaxDeflateLength) continue;
        const std::size_t prefix = reversed[v] & (first - 1);
        if (longest[prefix] == 0) continue;
        const std::uint32_t entry = FastSymbol(v, len, s, bases, extras);
        const unsigned sub_bits = longest[prefix] - bits;
        std::uint32_t* sub = table + sub_start[prefix];
        for (std::size_t i = reversed[v] >> bits; i < (std::size_t{1} << sub_bits); i += std::size_t{1} << (len - bits))
            sub[i] = entry;
    }
}

}  // namespace unzip
