// Inflate, differentially: the input is raw Deflate data, stored as the one
// deflated entry of an archive and extracted through ExtractToStream.
//  - Wherever zlib decodes the input without error, our output is the same
//    bytes, passes its CRC check and nothing is reported.
//  - Wherever it does not, ours ends with an error or a CRC failure (the
//    archive then claims a CRC that no output of ours is made to match).
//  - Either way the fast ways and the careful way show an observer the same
//    events in the same order and the same bytes; some inputs also set
//    Cancel from a progress report.
// Crashes, reads out of bounds, hangs and unbounded memory are caught by the
// sanitizers and libFuzzer's limits.
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/unzip/inflate_zip_builder.h"
#include "unzip/Inflat.h"
#include "unzip/UnZIP.h"

namespace {

// Output beyond this is not compared (and our stream refuses it).
constexpr std::size_t kOutputLimit = 1 << 20;

struct ZlibResult {
    bool ok = false;
    std::string out;
};

ZlibResult ZlibInflate(const std::uint8_t* data, std::size_t size) {
    ZlibResult result;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return result;
    // The buffer grows as zlib fills it, up to one byte past the limit: most
    // inputs decode to little, and a megabyte cleared per run would dominate.
    std::string out(std::min<std::size_t>(kOutputLimit + 1, 4 * size + 1024), '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    int rc;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_FINISH);
        if (rc != Z_BUF_ERROR || z.avail_out != 0 || out.size() > kOutputLimit) break;
        out.resize(std::min<std::size_t>(kOutputLimit + 1, out.size() * 2));
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    result.ok = rc == Z_STREAM_END && out.size() <= kOutputLimit;
    result.out = std::move(out);
    return result;
}

struct Observed {
    std::string out;
    std::string log;
    bool crc_pass = false;
    bool reported = false;
};

Observed Extract(const std::string& path, bool fast, int cancel_at) {
    unzip::SetInflateFastPath(fast);
    Observed seen;
    platform::MemoryStream stream(kOutputLimit);
    unzip::TUnZIP zip;
    zip.SetProgressNotify(unzip::Five);
    int reports = 0;
    zip.SetOnProgress([&](unzip::TZipCommon& sender, const std::string&, std::uint8_t percent) {
        seen.log += "p" + std::to_string(percent) + "@" + std::to_string(stream.Size()) + " ";
        if (++reports == cancel_at) sender.SetCancel(true);
    });
    zip.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                       std::int32_t code) {
        seen.reported = true;
        seen.log += "e" + std::to_string(code) + "@" + std::to_string(stream.Size()) + " ";
    });
    zip.SetOnEnd([&](unzip::TZipCommon&, const std::string&, bool pass) { seen.crc_pass = pass; });
    zip.SetArchiveFile(path);
    zip.ExtractToStream("*.*", &stream);
    unzip::SetInflateFastPath(true);
    seen.out.assign(stream.View());
    return seen;
}

const std::string& ArchivePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("inflate_fuzz_" + std::to_string(::getpid()) + ".zip")).string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string stream(reinterpret_cast<const char*>(data), size);
    const ZlibResult oracle = ZlibInflate(data, size);
    // A CRC that no output of ours is made to match when zlib refuses the data.
    const std::string claimed = oracle.ok ? oracle.out : oracle.out + "\x01 not this";
    {
        std::ofstream file(ArchivePath(), std::ios::binary | std::ios::trunc);
        file << inflate_test::DeflatedZip(stream, claimed);
    }
    const int cancel_at = static_cast<int>(inflate_test::Crc32(stream) % 7) - 3;  // mostly never
    const Observed fast = Extract(ArchivePath(), true, cancel_at);
    const Observed careful = Extract(ArchivePath(), false, cancel_at);
    if (fast.log != careful.log || fast.out != careful.out || fast.crc_pass != careful.crc_pass) std::abort();
    if (cancel_at <= 0) {
        if (oracle.ok) {
            if (fast.out != oracle.out || !fast.crc_pass || fast.reported) std::abort();
        } else {
            if (fast.crc_pass && !fast.reported) std::abort();
        }
    }
    return 0;
}
