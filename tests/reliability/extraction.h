// One page-viewer extraction in process: the component loaded as the main
// window loads it (FileSpec "*.*", ZipCmntBufSize 2000, the given password
// list), ArchiveFile assigned, ExtractToStream into a fresh stream with the
// given limit; every event that tells the outcome is recorded, and the bytes
// the byte file read are counted.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/memory_stream.h"
#include "tests/reliability/reliability_support.h"
#include "unzip/UnZIP.h"

namespace reliability {

struct Extraction {
    std::vector<std::int32_t> codes;  // OnError, in order
    int activated = 0;
    int deactivated = 0;
    int ended = 0;
    bool crc_pass = false;
    bool escaped = false;  // an exception left ExtractToStream or the setter
    std::string escaped_text;
    std::size_t stream_size = 0;
    std::size_t stream_position = 0;
    std::string head;            // the first bytes delivered
    std::uint64_t bytes_read = 0;  // by ByteFile, detection and walk together
    std::uint64_t reads = 0;
};

struct ExtractOptions {
    std::string entry = "*.*";
    std::vector<std::string> passwords;
    std::size_t limit = kPageLimit;
    bool with_on_end = true;  // without OnEnd the walk reports a CRC mismatch as 25151
    // Called between the ArchiveFile setter (detection) and the walk.
    std::function<void()> between;
    // Installed around the whole extraction after the byte counter; may fail operations.
    platform::ByteFileHook faults;
};

inline Extraction Extract(const std::string& archive, const ExtractOptions& options = {}) {
    Extraction result;
    platform::ByteFileHook counting = [&](platform::ByteFileOp op, const std::string& path,
                                          std::size_t& count) -> int {
        if (options.faults) {
            if (const int error_code = options.faults(op, path, count)) return error_code;
        }
        if (op == platform::ByteFileOp::kRead) {
            ++result.reads;
            result.bytes_read += count;  // an upper bound: what was asked, after any shortening
        }
        return 0;
    };
    HookGuard guard(counting);
    unzip::TUnZIP component;
    component.SetFileSpec("*.*");
    component.SetZipCmntBufSize(2000);
    component.SetPasswords(options.passwords);
    component.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                             std::int32_t code) { result.codes.push_back(code); });
    component.SetOnActivate([&](unzip::TZipCommon&) { ++result.activated; });
    component.SetOnDeactivate([&](unzip::TZipCommon&) { ++result.deactivated; });
    if (options.with_on_end) {
        component.SetOnEnd([&](unzip::TZipCommon&, const std::string&, bool pass) {
            ++result.ended;
            result.crc_pass = pass;
        });
    }
    platform::MemoryStream stream(options.limit);
    try {
        component.SetArchiveFile(archive);
        if (options.between) options.between();
        component.ExtractToStream(options.entry, &stream);
    } catch (const std::exception& error) {
        result.escaped = true;
        result.escaped_text = error.what();
    }
    result.stream_size = stream.Size();
    result.stream_position = stream.Position();
    result.head = std::string(stream.View().substr(0, 4096));
    return result;
}

}  // namespace reliability
