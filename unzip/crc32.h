// CRC-32 of the ZIP format (PKWARE application note; the same CRC as ISO 3309
// and ITU-T V.42): reflected polynomial 0xEDB88320, register started with all
// bits set by its user, complemented by its user at the end. The functions
// here work on the register itself, never complement it.
//
// Users: the output side of an entry (entry_io.h) folds every block it
// writes into RunningCrc; the traditional cipher (crypt.h) uses one step,
// Crc32Byte, to mix its keys.
#pragma once

#include <cstdint>

namespace unzip {

// Entry n is the register after the byte n, starting from 0.
extern const std::uint32_t Crc32Table[256];

// One byte into the register.
inline std::uint32_t Crc32Byte(std::uint8_t b, std::uint32_t crc) {
    return Crc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// Applies Crc32Byte to length bytes in order; length <= 0 changes nothing.
// The form is chosen once at start-up from what the processor offers:
// carry-less multiplication in 512-bit registers (x86 VPCLMULQDQ with
// AVX-512) or in 128-bit ones (PCLMULQDQ) where it exists, else the portable
// form below.
void UpdateCrc32(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc);
// The portable form: slicing by sixteen over the table, then byte steps.
void UpdateCrc32Portable(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc);
// The form UpdateCrc32 uses: "vpclmul", "clmul" or "portable".
const char* Crc32FormName();

}  // namespace unzip
