#include "tools/mkdata/page_archive.h"

#include "tools/mkdata/mkdata_error.h"
#include "unzip/crypt.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>

namespace mkdata {
namespace {

// ZIP record signatures and fields (PKWARE's application note, 4.3).
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;    // "PK\3\4"
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;  // "PK\1\2"
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;      // "PK\5\6"
constexpr std::uint16_t kVersionNeeded = 20;                   // 2.0: deflate, traditional encryption
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;        // Unix, 2.0: the attributes are a mode
constexpr std::uint16_t kFlagEncrypted = 0x0001;               // bit 0; bit 3 clear: no data descriptor
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint32_t kRegularFileMode = 0100644;            // high 16 bits of the external attributes
constexpr std::size_t kEncryptionHeaderSize = 12;

// Without SOURCE_DATE_EPOCH: 2000-01-01 00:00 UTC, fixed, so that even then
// one source gives the same archives from build to build.
constexpr std::int64_t kDefaultEntryTime = 946684800;

void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// SipHash-2-4 (Aumasson and Bernstein): a keyed hash of 64 bits.
std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

std::uint64_t SipHash24(std::uint64_t k0, std::uint64_t k1, std::string_view message) {
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1;
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
    const auto round = [&] {
        v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
        v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
    };
    const std::size_t whole = message.size() / 8 * 8;
    const auto word = [&](std::size_t at, std::size_t count) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < count; ++i) m |= std::uint64_t{static_cast<unsigned char>(message[at + i])} << (8 * i);
        return m;
    };
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = word(at, 8);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    const std::uint64_t last = word(whole, message.size() - whole) | (std::uint64_t{message.size() & 0xFF} << 56);
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The eleven free bytes of the encryption header. The format wants them
// unpredictable to whoever lacks the password, so that two archives never
// share a key stream; a keyed hash of the password, the entry's name and its
// bytes gives that and the same bytes every build. The key is itself hashed
// from the password, so the password never enters the header as it stands.
std::string HeaderBytes(const std::string& password, const std::string& entry_name, const std::string& bytes) {
    const std::uint64_t k0 = SipHash24(0x6d6b646174612d31ULL, 0x6b65792d30000000ULL, password);
    const std::uint64_t k1 = SipHash24(0x6d6b646174612d31ULL, 0x6b65792d31000000ULL, password);
    std::string message = entry_name;
    message += '\0';
    message += bytes;
    const std::uint64_t first = SipHash24(k0, k1, std::string(1, '\1') + message);
    const std::uint64_t second = SipHash24(k0, k1, std::string(1, '\2') + message);
    std::string header;
    for (int i = 0; i < 8; ++i) header += static_cast<char>((first >> (8 * i)) & 0xFF);
    for (int i = 0; i < 3; ++i) header += static_cast<char>((second >> (8 * i)) & 0xFF);
    return header;
}

std::string RawDeflate(const std::string& bytes, const std::string& where) {
    z_stream stream{};
    // Level 6 (zlib's default), a 32 KiB window (-15: raw, no zlib
    // wrapper), the default memory level and strategy: zlib's output for
    // given settings is the same on every run.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw MkdataError(where + ": cannot start the compressor");
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw MkdataError(where + ": cannot compress the page");
    return out;
}

}  // namespace

std::int64_t EntryTimeFromEnvironment() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return kDefaultEntryTime;
    // A decimal count of seconds since 1970-01-01 00:00 UTC; anything else is
    // an error rather than a guess (the rule of reproducible builds).
    std::int64_t seconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || seconds > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            throw MkdataError("SOURCE_DATE_EPOCH: not a count of seconds");
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds;
}

std::uint32_t DosTimeDate(std::int64_t seconds) {
    // The MS-DOS form counts from 1980 to 2107 in two-second steps; times
    // outside are held at its ends.
    constexpr std::int64_t kFirst = 315532800;   // 1980-01-01 00:00:00 UTC
    constexpr std::int64_t kLast = 4354819198;   // 2107-12-31 23:59:58 UTC
    if (seconds < kFirst) seconds = kFirst;
    if (seconds > kLast) seconds = kLast;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    const std::uint32_t time = (static_cast<std::uint32_t>(utc.tm_hour) << 11) |
                               (static_cast<std::uint32_t>(utc.tm_min) << 5) |
                               (static_cast<std::uint32_t>(utc.tm_sec) / 2);
    const std::uint32_t date = (static_cast<std::uint32_t>(utc.tm_year - 80) << 9) |
                               (static_cast<std::uint32_t>(utc.tm_mon + 1) << 5) |
                               static_cast<std::uint32_t>(utc.tm_mday);
    return (date << 16) | time;
}

std::string PageArchiveBytes(const std::string& entry_name, const std::string& bytes, const std::string& password,
                             std::uint32_t dos_time_date) {
    const std::string where = entry_name;
    if (entry_name.size() > 0xFFFF) throw MkdataError(where + ": the entry name is too long");
    // The ZIP format counts in 32 bits; a page never comes near.
    if (bytes.size() > 0xFFFF0000u) throw MkdataError(where + ": the page is too large for a ZIP archive");
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const std::string deflated = RawDeflate(bytes, where);

    // The header's last byte is the check byte: the CRC-32's high byte, since
    // flag bit 3 is clear. Header and data are enciphered as one stream.
    std::string data = HeaderBytes(password, entry_name, bytes);
    data += static_cast<char>(crc >> 24);
    data += deflated;
    unzip::InitKeys(password);
    for (char& byte : data) {
        const auto plain = static_cast<std::uint8_t>(byte);
        byte = static_cast<char>(plain ^ unzip::DecryptByte());
        unzip::UpdateKeys(plain);
    }
    if (data.size() > 0xFFFF0000u) throw MkdataError(where + ": the page is too large for a ZIP archive");
    const auto compressed = static_cast<std::uint32_t>(data.size());
    const auto uncompressed = static_cast<std::uint32_t>(bytes.size());
    const auto name_length = static_cast<std::uint32_t>(entry_name.size());

    std::string out;
    // Local file header, 30 bytes, then the name (no extra field).
    Put32(out, kLocalHeaderSignature);
    Put16(out, kVersionNeeded);
    Put16(out, kFlagEncrypted);
    Put16(out, kMethodDeflated);
    Put32(out, dos_time_date);
    Put32(out, crc);
    Put32(out, compressed);
    Put32(out, uncompressed);
    Put16(out, name_length);
    Put16(out, 0);
    out += entry_name;
    out += data;

    // Central directory: one file header, 46 bytes, then the name.
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    Put32(out, kCentralHeaderSignature);
    Put16(out, kVersionMadeBy);
    Put16(out, kVersionNeeded);
    Put16(out, kFlagEncrypted);
    Put16(out, kMethodDeflated);
    Put32(out, dos_time_date);
    Put32(out, crc);
    Put32(out, compressed);
    Put32(out, uncompressed);
    Put16(out, name_length);
    Put16(out, 0);  // extra field length
    Put16(out, 0);  // comment length
    Put16(out, 0);  // disk number start
    Put16(out, 0);  // internal attributes
    Put32(out, kRegularFileMode << 16);
    Put32(out, 0);  // offset of the local header
    out += entry_name;
    const auto central_size = static_cast<std::uint32_t>(out.size()) - central_offset;

    // End of central directory record, 22 bytes, no comment.
    Put32(out, kEndRecordSignature);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // disk of the central directory
    Put16(out, 1);  // entries on this disk
    Put16(out, 1);  // entries in all
    Put32(out, central_size);
    Put32(out, central_offset);
    Put16(out, 0);
    return out;
}

void WritePageArchive(const std::filesystem::path& path, const std::string& entry_name, const std::string& bytes,
                      const std::string& password) {
    const std::string archive = PageArchiveBytes(entry_name, bytes, password, DosTimeDate(EntryTimeFromEnvironment()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) throw MkdataError(path.string() + ": cannot write the page archive");
}

}  // namespace mkdata
