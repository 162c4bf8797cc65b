// Traditional PKWARE encryption (the byte-oriented stream cipher of the ZIP
// application note) and the password check on an entry's 12-byte
// encryption header. The three keys are reader-wide (AwkGlobals): the check
// that passes leaves them in the state in which the entry's data begins.
#pragma once

#include <cstdint>
#include <string>

namespace unzip {

// Length of the encryption header that precedes an encrypted entry's data.
inline constexpr std::uint8_t kEncryptionHeaderSize = 12;

// Starts the key stream for a password: every character is folded into the
// keys, however long the password.
void InitKeys(const std::string& password);
// Advances the keys by one plain byte.
void UpdateKeys(std::uint8_t c);
// The next key-stream byte; the keys do not change.
std::uint8_t DecryptByte();
// Deciphers count bytes in place, first to last, continuing the key stream.
// Each byte's keys depend on the plain byte before, so this runs at the
// latency of that chain (bench/crypt_bench.cpp compares it with a plain loop).
void DecryptBuffer(std::uint8_t* buffer, std::int32_t count);

// work holds 2 * n bytes: the enciphered header in bytes n .. 2n-1, kept as
// read; bytes 0 .. n-1 receive the deciphered header. An empty password fails
// at once without touching the keys. With flag bit 3 the check byte (the last
// deciphered byte) must equal the high byte of time, otherwise the high byte
// of crc.
bool CheckEncryptionHeader(std::uint8_t* work, std::uint8_t n, std::uint16_t flags, std::uint32_t crc,
                           std::uint16_t time, const std::string& password);

}  // namespace unzip
