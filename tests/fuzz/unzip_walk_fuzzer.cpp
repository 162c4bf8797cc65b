// Detection and ExtractToStream on arbitrary bytes. The bytes reach the
// reader as a file (an in-memory file opened by its /proc path), so the
// whole road of a page runs: the ArchiveFile setter, detection, the walk,
// the password rounds, the cipher and the decoders.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/memory_stream.h"
#include "unzip/UnZIP.h"

namespace {

// The page viewer's stream limit.
constexpr std::size_t kStreamLimit = 64u << 20;

const std::string& InputPath() {
    static const std::string path = [] {
        const int fd = memfd_create("unzip_walk_input", 0);
        if (fd < 0) std::terminate();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

int InputFd() { return std::stoi(InputPath().substr(InputPath().rfind('/') + 1)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = InputFd();
    if (ftruncate(fd, 0) != 0) return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) return 0;
        written += static_cast<std::size_t>(n);
    }

    unzip::TUnZIP component;
    component.SetZipCmntBufSize(2000);
    component.SetPasswords({"pw", "73064918250462839157"});
    // Every other input also runs the password rounds: one wrong answer,
    // then the right one of the seeds, then a refusal.
    int round = 0;
    if (size > 0 && (data[0] & 1))
        component.SetOnGetPassword([&round](unzip::TZipCommon&, const std::string&, std::string& password,
                                            bool& try_again) {
            ++round;
            if (round == 1) password = "nope";
            else if (round == 2) password = "secret";
            else try_again = false;
        });
    component.SetOnError([](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                            std::int32_t) {});
    try {
        component.SetArchiveFile(InputPath());
    } catch (const std::exception&) {
        return 0;  // detection raises for failed reads and closes; both are reported
    }
    platform::MemoryStream stream(kStreamLimit);
    component.ExtractToStream("", &stream);
    if (stream.Position() != 0) std::terminate();
    // A second walk of the same component, by a wildcard.
    platform::MemoryStream again(kStreamLimit);
    component.ExtractToStream("*.rtf", &again);
    return 0;
}
