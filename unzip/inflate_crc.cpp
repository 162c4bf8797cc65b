/*
 * Folds a buffer into a running CRC register using tables computed at compile time. Blocks of
 * sixteen bytes go through all the slices at once, and a byte-wise loop finishes the rest, so a
 * buffer may be split across calls at any point.
 */
#include "unzip/inflate_crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace unzip {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;

// Slice t of the table advances the register over a byte followed by t zero
// bytes; slice 0 is the byte-wise table of the format. Built by the compiler.
constexpr std::array<std::array<std::uint32_t, 256>, 16> MakeSlices() {
    std::array<std::array<std::uint32_t, 256>, 16> slices{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // The low bit leaves first: n = 128 shifts down to 1 in seven steps, and the eighth gives
        // kPolynomial itself.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        slices[0][n] = c;
    }
    // Needs slice 0 complete, because the low byte of an earlier slice can index any of its
    // entries.
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int t = 1; t < 16; ++t) slices[t][n] = (slices[t - 1][n] >> 8) ^ slices[0][slices[t - 1][n] & 0xFF];
    return slices;
}

constexpr auto kSlices = MakeSlices();

}  // namespace

void UpdateCrc32Sliced(const std::uint8_t* buffer, std::size_t length, std::uint32_t& crc) {
    std::uint32_t c = crc;
    // The shifts below take the low byte of a word as the earliest in the buffer; other byte
    // orders use the byte-wise loop throughout.
    if constexpr (std::endian::native == std::endian::little) {
        while (length >= 16) {
            std::uint32_t word[4];
            std::memcpy(word, buffer, 16);
            // The register spans four bytes, so it overlaps only the first word.
            word[0] ^= c;
            c = kSlices[15][word[0] & 0xFF] ^ kSlices[14][(word[0] >> 8) & 0xFF] ^
                kSlices[13][(word[0] >> 16) & 0xFF] ^ kSlices[12][word[0] >> 24] ^ kSlices[11][word[1] & 0xFF] ^
                kSlices[10][(word[1] >> 8) & 0xFF] ^ kSlices[9][(word[1] >> 16) & 0xFF] ^ kSlices[8][word[1] >> 24] ^
                kSlices[7][word[2] & 0xFF] ^ kSlices[6][(word[2] >> 8) & 0xFF] ^ kSlices[5][(word[2] >> 16) & 0xFF] ^
                kSlices[4][word[2] >> 24] ^ kSlices[3][word[3] & 0xFF] ^ kSlices[2][(word[3] >> 8) & 0xFF] ^
                kSlices[1][(word[3] >> 16) & 0xFF] ^ kSlices[0][word[3] >> 24];
            buffer += 16;
            length -= 16;
        }
    }
    while (length > 0) {
        c = kSlices[0][(c ^ *buffer++) & 0xFF] ^ (c >> 8);
        --length;
    }
    crc = c;
}

}  // namespace unzip
