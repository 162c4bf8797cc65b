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
#include "tests/support/zip_writer.h"
#include "unzip/UnZIP.h"

namespace legacy_fuzz {

inline constexpr std::size_t kStreamLimit = 1 << 20;

// Local header, data, central header and end record of one stored name
// "F"; version needed 1.0, time and date zero; the CRC is left 0 (the check
// fails, harmlessly).
inline std::string OneEntryArchive(std::uint16_t method, std::uint16_t flags, std::uint32_t size,
                                   const std::string& data) {
    test_support::ZipEntryFields fields;
    fields.name = "F";
    fields.data = data;
    fields.method = method;
    fields.flags = flags;
    fields.version_needed = fields.version_made_by = 10;
    fields.date = 0;
    fields.uncompressed_size = size;
    return test_support::OneEntryZip(fields);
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
