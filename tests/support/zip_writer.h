// ZIP archives written byte by byte for the tests, the fuzz targets and the
// benchmarks, and the CRC-32 they declare. Header-only and without GoogleTest,
// so that every one of those programs may use it. The CRC here is the plain
// bitwise one, independent of the reader's table and carry-less forms.
//
// Record layouts (PKWARE application note 4.3.7, 4.3.12, 4.3.16), all fields
// little-endian:
//   local header    "PK\3\4", version needed, flags, method, time, date, CRC-32,
//                   compressed size, uncompressed size, name length, extra
//                   length (30 bytes), then the name and the data;
//   central header  "PK\1\2", version made by, then the local header's fields
//                   from version needed to extra length, comment length,
//                   disk, internal attributes, external attributes, local
//                   header offset (46 bytes), then the name;
//   end record      "PK\5\6", disk, disk of the directory, entries on this
//                   disk, entries, directory size, directory offset, comment
//                   length (22 bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One step of the reflected CRC-32 (polynomial 0xEDB88320), as the
// traditional cipher's key update also uses it.
inline std::uint32_t Crc32Byte(std::uint32_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
}

// The CRC-32 a ZIP header declares for these bytes.
inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) crc = Crc32Byte(crc, b);
    return ~crc;
}

inline void PutLittleEndian16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void PutLittleEndian32(std::string& out, std::uint32_t value) {
    PutLittleEndian16(out, value & 0xFFFF);
    PutLittleEndian16(out, value >> 16);
}

// What the headers of one entry say. The sizes and the CRC are what the
// caller declares, so that a test can make them lie.
struct ZipEntryFields {
    std::string name = "entry.bin";
    std::string data;  // the bytes as stored: compressed, and not yet encrypted
    std::uint16_t method = 0;
    std::uint16_t flags = 0;  // bit 0 is set when a password is given
    std::uint16_t version_needed = 20;
    std::uint16_t version_made_by = 20;
    std::uint16_t time = 0;
    std::uint16_t date = 0x0021;  // 1980-01-01
    std::uint32_t crc = 0;
    std::uint32_t uncompressed_size = 0;
    // Unset: the length of what is stored (the data, with the 12-byte
    // encryption header when there is a password).
    std::optional<std::uint32_t> compressed_size;
    std::uint32_t external_attributes = 0;
    // Not empty: the data is stored with the traditional encryption, after a
    // 12-byte header whose last byte is the check byte, the CRC's high byte.
    std::string password;
};

namespace detail {
// The traditional cipher's three keys (application note 6.1).
struct ZipKeys {
    std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    void Update(std::uint8_t c) {
        k0 = Crc32Byte(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = Crc32Byte(k2, static_cast<std::uint8_t>(k1 >> 24));
    }
    std::uint8_t Encrypt(std::uint8_t plain) {
        const std::uint32_t t = (k2 | 2) & 0xFFFF;
        const auto c = static_cast<std::uint8_t>(plain ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8));
        Update(plain);
        return c;
    }
};
}  // namespace detail

// Entries in the order added, each local header followed by its data, then
// the central directory and the end record.
class ZipWriter {
public:
    ZipWriter& Add(const ZipEntryFields& entry) {
        std::string stored = entry.data;
        std::uint16_t flags = entry.flags;
        if (!entry.password.empty()) {
            flags |= 1;
            detail::ZipKeys keys;
            for (const unsigned char c : entry.password) keys.Update(c);
            stored.clear();
            for (int i = 0; i < 12; ++i) {
                const auto plain = static_cast<std::uint8_t>(i == 11 ? entry.crc >> 24 : 0x5A + 17 * i);
                stored.push_back(static_cast<char>(keys.Encrypt(plain)));
            }
            for (const unsigned char c : entry.data) stored.push_back(static_cast<char>(keys.Encrypt(c)));
        }
        const std::uint32_t compressed = entry.compressed_size.value_or(static_cast<std::uint32_t>(stored.size()));
        const auto offset = static_cast<std::uint32_t>(local_.size());
        auto common = [&](std::string& out) {  // version needed .. extra length
            PutLittleEndian16(out, entry.version_needed);
            PutLittleEndian16(out, flags);
            PutLittleEndian16(out, entry.method);
            PutLittleEndian16(out, entry.time);
            PutLittleEndian16(out, entry.date);
            PutLittleEndian32(out, entry.crc);
            PutLittleEndian32(out, compressed);
            PutLittleEndian32(out, entry.uncompressed_size);
            PutLittleEndian16(out, static_cast<std::uint32_t>(entry.name.size()));
            PutLittleEndian16(out, 0);
        };
        PutLittleEndian32(local_, 0x04034B50);
        common(local_);
        local_ += entry.name;
        local_ += stored;
        PutLittleEndian32(central_, 0x02014B50);
        PutLittleEndian16(central_, entry.version_made_by);
        common(central_);
        PutLittleEndian16(central_, 0);  // comment length
        PutLittleEndian16(central_, 0);  // disk
        PutLittleEndian16(central_, 0);  // internal attributes
        PutLittleEndian32(central_, entry.external_attributes);
        PutLittleEndian32(central_, offset);
        central_ += entry.name;
        ++entries_;
        return *this;
    }

    // The whole archive. The end record counts the entries, unless told a
    // count to declare.
    std::string Archive(std::optional<std::uint16_t> declared_entries = std::nullopt) const {
        const std::uint16_t count = declared_entries.value_or(static_cast<std::uint16_t>(entries_));
        std::string zip = local_ + central_;
        PutLittleEndian32(zip, 0x06054B50);
        PutLittleEndian16(zip, 0);
        PutLittleEndian16(zip, 0);
        PutLittleEndian16(zip, count);
        PutLittleEndian16(zip, count);
        PutLittleEndian32(zip, static_cast<std::uint32_t>(central_.size()));
        PutLittleEndian32(zip, static_cast<std::uint32_t>(local_.size()));
        PutLittleEndian16(zip, 0);
        return zip;
    }

private:
    std::string local_, central_;
    std::size_t entries_ = 0;
};

// An archive of one entry.
inline std::string OneEntryZip(const ZipEntryFields& entry) { return ZipWriter().Add(entry).Archive(); }

}  // namespace test_support
