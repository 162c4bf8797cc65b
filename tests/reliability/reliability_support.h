// Helpers of the reliability tests: a one-entry ZIP around any bytes, a
// program run that measures what it delivered and how much memory it took
// instead of keeping its output, the names a central directory holds, and a
// guard for the byte file's fault hook.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_writer.h"

extern char** environ;

namespace reliability {

using test_support::kSanitized;

// The page viewer's stream limit and zipcat's default one.
inline constexpr std::size_t kPageLimit = std::size_t{64} << 20;
inline constexpr std::size_t kZipcatLimit = std::size_t{1} << 30;

using test_support::Crc32;

// One entry with the given method and flags: local header (30 bytes + name),
// the data, one central header (46 bytes + name) and the end record (22
// bytes). The sizes and the CRC are whatever the caller declares, so that they
// can lie.
struct EntryFields {
    std::string name = "raw";
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    std::string data;
    std::uint32_t compressed_size = 0xFFFFFFFF;  // 0xFFFFFFFF: the data's length
    std::uint32_t uncompressed_size = 0;
    std::uint32_t crc = 0;
};

inline std::string OneEntryZip(const EntryFields& entry) {
    test_support::ZipEntryFields fields;
    fields.name = entry.name;
    fields.data = entry.data;
    fields.method = entry.method;
    fields.flags = entry.flags;
    fields.crc = entry.crc;
    fields.uncompressed_size = entry.uncompressed_size;
    if (entry.compressed_size != 0xFFFFFFFF) fields.compressed_size = entry.compressed_size;
    return test_support::OneEntryZip(fields);
}

// The stored names of every central-directory header found anywhere in the
// bytes (signature 50 4B 01 02, name length at offset 28, name at 46), in file
// order, each once. A name cut off by the end of the file is taken as far as
// it goes.
inline std::vector<std::string> CentralNames(std::string_view bytes) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::size_t k = 0; k + 46 <= bytes.size(); ++k) {
        if (bytes.compare(k, 4, "PK\x01\x02") != 0) continue;
        const std::size_t length = static_cast<unsigned char>(bytes[k + 28]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(bytes[k + 29])) << 8;
        std::string name(bytes.substr(k + 46, length));
        if (seen.insert(name).second) names.push_back(name);
    }
    return names;
}

// Bytes as table text: printable ASCII as it is, the rest, the backslash and
// the tab as \xNN.
inline std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out.empty() ? std::string("\"\"") : out;
}

struct Measured {
    bool ran = false;
    bool timed_out = false;
    int exit_code = -1;    // when the program exited
    int signal = 0;        // when a signal ended it
    std::size_t out_bytes = 0;
    std::uint32_t out_crc = 0;
    std::string out_head;  // the first kHeadBytes of standard output
    std::string err;       // standard error, at most kErrBytes of it
    long max_rss_kb = 0;

    static constexpr std::size_t kHeadBytes = 4096;
    static constexpr std::size_t kErrBytes = 1 << 20;
};

// Runs argv (no shell) with standard input closed; standard output is counted
// and folded into a CRC-32, never kept whole, so that a bomb cannot fill the
// test's memory. Kills the program after timeout_seconds.
inline Measured RunMeasured(const std::vector<std::string>& argv, int timeout_seconds,
                            const std::vector<std::string>& extra_environment = {}) {
    Measured result;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment_text;
    for (char** e = environ; *e; ++e) environment_text.emplace_back(*e);
    for (const std::string& e : extra_environment) environment_text.push_back(e);
    std::vector<char*> environment;
    for (std::string& e : environment_text) environment.push_back(e.data());
    environment.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    result.ran = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    uLong crc = crc32(0, nullptr, 0);
    bool out_open = true;
    bool err_open = true;
    std::vector<char> block(1 << 16);
    while (out_open || err_open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000))) < 0) continue;
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = read(out_pipe[0], block.data(), block.size());
            if (got <= 0) {
                out_open = false;
            } else {
                crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(got));
                if (result.out_head.size() < Measured::kHeadBytes)
                    result.out_head.append(block.data(),
                                           std::min<std::size_t>(static_cast<std::size_t>(got),
                                                                 Measured::kHeadBytes - result.out_head.size()));
                result.out_bytes += static_cast<std::size_t>(got);
            }
        }
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = read(err_pipe[0], block.data(), block.size());
            if (got <= 0) {
                err_open = false;
            } else if (result.err.size() < Measured::kErrBytes) {
                result.err.append(block.data(), static_cast<std::size_t>(got));
            }
        }
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.out_crc = static_cast<std::uint32_t>(crc);
    result.max_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Installs a byte-file fault hook for one scope.
class HookGuard {
public:
    explicit HookGuard(platform::ByteFileHook hook) : previous_(platform::SetByteFileHook(std::move(hook))) {}
    ~HookGuard() { platform::SetByteFileHook(std::move(previous_)); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    platform::ByteFileHook previous_;
};

}  // namespace reliability
