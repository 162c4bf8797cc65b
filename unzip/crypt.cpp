// Traditional PKWARE encryption: the key schedule, decryption and the header check.
#include "unzip/crypt.h"

#include "unzip/AwkGbls.h"
#include "unzip/crc32.h"

namespace unzip {
namespace {

// Initial key values of the application note.
constexpr std::uint32_t kInitialKey0 = 0x12345678;
constexpr std::uint32_t kInitialKey1 = 0x23456789;
constexpr std::uint32_t kInitialKey2 = 0x34567890;
// Multiplier of the key 1 update (modulo 2^32).
constexpr std::uint32_t kKey1Multiplier = 134775813;

inline void Update(std::uint32_t& key0, std::uint32_t& key1, std::uint32_t& key2, std::uint8_t c) {
    key0 = Crc32Byte(c, key0);
    key1 = (key1 + (key0 & 0xFF)) * kKey1Multiplier + 1;
    key2 = Crc32Byte(static_cast<std::uint8_t>(key1 >> 24), key2);
}

inline std::uint8_t StreamByte(std::uint32_t key2) {
    const std::uint32_t t = (key2 & 0xFFFF) | 2;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

}  // namespace

void InitKeys(const std::string& password) {
    AwkGlobals.Key0 = kInitialKey0;
    AwkGlobals.Key1 = kInitialKey1;
    AwkGlobals.Key2 = kInitialKey2;
    // Every character is folded in, however long the password: a password of
    // 256 characters must not behave like an empty one.
    for (const char c : password) UpdateKeys(static_cast<std::uint8_t>(c));
}

void UpdateKeys(std::uint8_t c) { Update(AwkGlobals.Key0, AwkGlobals.Key1, AwkGlobals.Key2, c); }

std::uint8_t DecryptByte() { return StreamByte(AwkGlobals.Key2); }

void DecryptBuffer(std::uint8_t* buffer, std::int32_t count) {
    // The keys live in registers for the whole block.
    std::uint32_t key0 = AwkGlobals.Key0, key1 = AwkGlobals.Key1, key2 = AwkGlobals.Key2;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t plain = static_cast<std::uint8_t>(buffer[i] ^ StreamByte(key2));
        buffer[i] = plain;
        Update(key0, key1, key2, plain);
    }
    AwkGlobals.Key0 = key0;
    AwkGlobals.Key1 = key1;
    AwkGlobals.Key2 = key2;
}

bool CheckEncryptionHeader(std::uint8_t* work, std::uint8_t n, std::uint16_t flags, std::uint32_t crc,
                           std::uint16_t time, const std::string& password) {
    if (password.empty() || n == 0) return false;
    InitKeys(password);
    for (std::uint8_t i = 0; i < n; ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(work[n + i] ^ DecryptByte());
        UpdateKeys(c);
        work[i] = c;
    }
    const std::uint8_t check = work[n - 1];
    // With a data descriptor the CRC is not known when the header is written,
    // so the writer puts the high byte of the time there instead.
    if (flags & 0x0008) return check == static_cast<std::uint8_t>(time >> 8);
    return check == static_cast<std::uint8_t>(crc >> 24);
}

}  // namespace unzip
