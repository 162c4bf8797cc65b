// Shared by the explode, unshrink and unreduce fuzz targets: the input
// becomes the data of the one entry of a ZIP archive, which is extracted as
// the page viewer does, into a stream of limited size. Whatever the bytes, the extraction must end
// without reading or writing past a table; the uncompressed size (at most
// 65535 here), the exhausted input and the stream limit bound the work.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "unzip/UnZIP.h"

namespace legacy_fuzz {

inline constexpr std::size_t kStreamLimit = 1 << 20;

inline std::string LittleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Local header, data, central header and end record of one stored name
// "F"; version needed 1.0; the CRC is left 0 (the check fails, harmlessly).
inline std::string OneEntryArchive(std::uint16_t method, std::uint16_t flags, std::uint32_t size,
                                   const std::string& data) {
    const auto u16 = [](std::uint32_t v) { return LittleEndian(v, 2); };
    const auto u32 = [](std::uint32_t v) { return LittleEndian(v, 4); };
    const auto data_size = static_cast<std::uint32_t>(data.size());
    std::string out = u32(0x04034B50) + u16(10) + u16(flags) + u16(method) + u32(0) + u32(0) +
                      u32(data_size) + u32(size) + u16(1) + u16(0) + "F" + data;
    const auto central = static_cast<std::uint32_t>(out.size());
    out += u32(0x02014B50) + u16(10) + u16(10) + u16(flags) + u16(method) + u32(0) + u32(0) +
           u32(data_size) + u32(size) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + u32(0) + u32(0) + "F";
    const auto central_size = static_cast<std::uint32_t>(out.size()) - central;
    out += u32(0x06054B50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(central_size) + u32(central) + u16(0);
    return out;
}

// What one extraction gave: the stream's bytes and the codes OnError received.
struct Outcome {
    std::string out;
    std::vector<std::int32_t> codes;
    bool operator==(const Outcome&) const = default;
};

inline Outcome Extract(std::uint16_t method, std::uint16_t flags, std::uint32_t size, const std::string& data) {
    // The archive lives in an anonymous memory file, opened by the reader
    // through its /proc name: nothing is left on disk when libFuzzer ends
    // the process without running destructors.
    static const int fd = ::memfd_create("legacy-fuzz.zip", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string archive = OneEntryArchive(method, flags, size, data);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, archive.data(), archive.size(), 0) != static_cast<ssize_t>(archive.size()))
        std::abort();
    Outcome outcome;
    unzip::TUnZIP component;
    component.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                             std::int32_t code) { outcome.codes.push_back(code); });
    component.SetArchiveFile(path);
    platform::MemoryStream stream(kStreamLimit);
    component.ExtractToStream("F", &stream);
    outcome.out.assign(stream.View());
    return outcome;
}

}  // namespace legacy_fuzz
