/*
 * Gives the tests their paths, scratch folders, file access and child processes. Run is the
 * centre: it forks a program, feeds and drains its pipes in one poll loop, and returns exit code,
 * output and peak memory. Shell, PackageFiles and SampleDataFolder go through it, and FindMueller
 * reaches it through PackageFiles. Failures surface in different ways: some helpers record a
 * GoogleTest failure and carry on, others return an empty value or nullopt, and SampleDataFolder
 * throws.
 */
#include "tests/support/test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

fs::path SourceDir() { return DICT_SOURCE_DIR; }
fs::path BinaryDir() { return DICT_BINARY_DIR; }
fs::path ToolPath(const std::string& name) { return fs::path(DICT_TOOLS_DIR) / name; }

fs::path FixturesDir() {
    const fs::path dir = fs::path(DICT_SHARED_DIR) / "fixtures";
    std::error_code error;
    // With the error_code overload, a folder that is absent gives false instead of an exception,
    // so callers get an empty path to test for.
    return fs::is_directory(dir, error) ? fs::weakly_canonical(dir) : fs::path();
}

bool HaveCommand(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry is skipped, so the current folder is not searched on its account.
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        path_ = fs::temp_directory_path() / ("dict-test-" + std::to_string(random()));
        std::error_code error;
        // create_directory returns false for a name that already exists, so the loop draws another
        // number and the folder is one this object made itself.
        if (fs::create_directory(path_, error)) break;
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code error;
    fs::remove_all(path_, error);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

CommandResult Run(const std::vector<std::string>& argv, const std::string& input,
                  const fs::path& working_dir, int timeout_seconds) {
    CommandResult result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec matters here: a child that kept the write end of its own input pipe would
    // never see end of file. The copies dup2 makes on 0, 1 and 2 don't carry the flag, so they
    // survive the exec.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC)) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        // A failed chdir ends the child with 127, as a failed execvp does. _exit leaves out the
        // exit handlers and stream flushing inherited from the test process.
        if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Writing to a program that has closed its input must fail with an error rather than kill the
    // tests. The setting is process-wide and stays after Run returns.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    if (input.empty()) ::close(in_pipe[1]);
    ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool out_open = true, err_open = true, in_open = !input.empty();
    // Both outputs are drained together with the feeding of input; reading them in turn could
    // deadlock once the child blocks on a full pipe. Input left unwritten does not keep the loop
    // going.
    while (out_open || err_open) {
        pollfd fds[3];
        int count = 0;
        if (out_open) fds[count++] = {out_pipe[0], POLLIN, 0};
        if (err_open) fds[count++] = {err_pipe[0], POLLIN, 0};
        if (in_open) fds[count++] = {in_pipe[1], POLLOUT, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << argv[0] << " did not end within " << timeout_seconds << " s";
            break;
        }
        // The 200 ms limit brings a silent child back to the deadline check. After EINTR the
        // revents fields still hold the 0 set above, so the pass below does nothing.
        if (::poll(fds, static_cast<nfds_t>(count), 200) < 0 && errno != EINTR) break;
        for (int i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_pipe[1]) {
                const ssize_t n = ::write(in_pipe[1], input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // Closing the write end is what tells the child its input is over. A failed write,
                // as when the child stopped reading, ends the feeding too.
                if (n < 0 || written == input.size()) {
                    ::close(in_pipe[1]);
                    in_open = false;
                }
                continue;
            }
            char block[65536];
            const ssize_t n = ::read(fds[i].fd, block, sizeof block);
            std::string& sink = fds[i].fd == out_pipe[0] ? result.out : result.err;
            if (n > 0) {
                sink.append(block, static_cast<std::size_t>(n));
            } else {
                (fds[i].fd == out_pipe[0] ? out_open : err_open) = false;
            }
        }
    }
    if (in_open) ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    // wait4 reports the usage of this one child, so earlier runs don't affect its peak.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peak_memory_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
    return result;
}

std::string Shell(const std::string& command_line, const fs::path& working_dir) {
    const auto result = Run({"/bin/sh", "-c", command_line}, {}, working_dir);
    // The failure is recorded without stopping the test, and whatever was printed is still
    // returned.
    if (result.exit_code != 0)
        ADD_FAILURE() << "command failed (" << result.exit_code << "): " << command_line << "\n" << result.err;
    return result.out;
}

const std::vector<FolderName>& UnusualFolderNames() {
    static const std::string long_name = [] {
        std::string name;
        for (int i = 0; i < 100; ++i) name += "\xd0\xb4";  // д, two bytes each
        return name;
    }();
    static const std::vector<FolderName> names = {
        {"Cyrillic (a Russian desktop's Downloads)", "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8",
         "Загрузки"},
        {"Greek", "\xce\x9b\xce\xb5\xce\xbe\xce\xb9\xce\xba\xcf\x8c", "Λεξικό"},
        {"Japanese", "\xe8\xbe\x9e\xe6\x9b\xb8", "辞書"},
        {"bytes 0xFF 0xFE, not UTF-8", "dict-\xff\xfe-folder", "dict-\\xFF\\xFE-folder"},
        {"Cyrillic in code page 1251, not UTF-8", "\xc7\xe0\xe3\xf0\xf3\xe7\xea\xe8",
         "\\xC7\\xE0\\xE3\\xF0\\xF3\\xE7\\xEA\\xE8"},
        {"spaces", " my  dictionary folder ", " my  dictionary folder "},
        {"a backslash, an ordinary byte of a name here", "back\\slash", "back\\slash"},
        {"a name of 200 bytes", long_name, long_name},
    };
    return names;
}

const std::filesystem::path& SampleDataFolder() {
    static const TempDir dir;
    // The static initialiser runs mkdata on the first call only. If it throws, data stays
    // uninitialised and the next call tries again.
    static const std::filesystem::path data = [] {
        const std::filesystem::path folder = dir / "data";
        const CommandResult made = Run({ToolPath("mkdata").string(), "--sample", "--out", folder.string()});
        if (made.exit_code != 0) throw std::runtime_error("mkdata --sample failed: " + made.err);
        return folder;
    }();
    return data;
}

std::optional<std::vector<std::string>> PackageFiles(const std::string& package,
                                                     const std::vector<std::string>& suffixes) {
    if (!HaveCommand("dpkg")) return std::nullopt;
    const CommandResult listing = Run({"dpkg", "-L", package});
    if (listing.exit_code != 0) return std::nullopt;
    // Slot k belongs to suffix k whatever order dpkg lists the files in; a later match replaces an
    // earlier one, and a slot left empty means no match.
    std::vector<std::string> found(suffixes.size());
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);)
        for (std::size_t k = 0; k < suffixes.size(); ++k)
            if (line.ends_with(suffixes[k])) found[k] = line;
    for (const std::string& path : found)
        if (path.empty() || !std::filesystem::exists(path)) return std::nullopt;
    return found;
}

std::string DictdNumber(std::size_t value) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Digits come out least significant first, so each goes in front: 1000 gives 40 ('o'), then 15
    // ('P'), hence "Po". Testing at the end makes 0 come out as "A".
    do {
        text.insert(text.begin(), digits[value % 64]);
        value /= 64;
    } while (value > 0);
    return text;
}

std::optional<MuellerSource> FindMueller() {
    const char* index = std::getenv("DICT_MUELLER7_INDEX");
    const char* dict = std::getenv("DICT_MUELLER7_DICT");
    // The variables count only as a pair; with just one set, the lookup goes on to dpkg.
    if (index && dict) return MuellerSource{index, dict};
    const auto files = PackageFiles("mueller7-dict", {"/mueller7.index", "/mueller7.dict.dz"});
    if (!files) return std::nullopt;
    return MuellerSource{(*files)[0], (*files)[1]};
}

}  // namespace test_support
