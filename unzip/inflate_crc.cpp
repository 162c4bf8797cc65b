#include "unzip/inflate_crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace unzip {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;

// Slice t of the table advances the register over a byte followed by t zero
// bytes; slice 0 is the byte-wise table of the format. Built by the compiler.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeSlices() {
    std::array<std::array<std::uint32_t, 256>, 8> slices{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        slices[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int t = 1; t < 8; ++t) slices[t][n] = (slices[t - 1][n] >> 8) ^ slices[0][slices[t - 1][n] & 0xFF];
    return slices;
}

constexpr auto kSlices = MakeSlices();

}  // namespace

void UpdateCrc32Sliced(const std::uint8_t* buffer, std::size_t length, std::uint32_t& crc) {
    std::uint32_t c = crc;
    if constexpr (std::endian::native == std::endian::little) {
        while (length >= 8) {
            std::uint32_t lo;
            std::uint32_t hi;
            std::memcpy(&lo, buffer, 4);
            std::memcpy(&hi, buffer + 4, 4);
            lo ^= c;
            c = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF] ^
                kSlices[4][lo >> 24] ^ kSlices[3][hi & 0xFF] ^ kSlices[2][(hi >> 8) & 0xFF] ^
                kSlices[1][(hi >> 16) & 0xFF] ^ kSlices[0][hi >> 24];
            buffer += 8;
            length -= 8;
        }
    }
    while (length > 0) {
        c = kSlices[0][(c ^ *buffer++) & 0xFF] ^ (c >> 8);
        --length;
    }
    crc = c;
}

}  // namespace unzip
