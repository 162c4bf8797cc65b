// Shared helpers of the GoogleTest programs: where the sources, the built
// tools and the shared fixtures are, scratch folders, and running real tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Sanitizer builds take far more memory per byte and keep freed memory in
// quarantine; limits that count resident memory allow for that.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// A program of tools/ as built beside the test ("zipcat", "dictlookup", "mkdata").
std::filesystem::path ToolPath(const std::string& name);
// ../shared/fixtures from the repository root; empty when it is absent.
std::filesystem::path FixturesDir();

// Folder names a user's files really live under: one row a script or an
// encoding. The bytes are the system's, handed to it as they stand.
struct FolderName {
    const char* description;
    std::string bytes;
    std::string shown;  // how a message shows it: UTF-8, other bytes as \xNN
};
const std::vector<FolderName>& UnusualFolderNames();

// A complete data folder compiled by mkdata --sample (made once a program,
// shared read-only by its tests); copy it where a test needs it.
const std::filesystem::path& SampleDataFolder();

// Skips the running test with a clear message when the shared fixtures are absent.
#define REQUIRE_FIXTURES()                                                              \
    do {                                                                                \
        if (::test_support::FixturesDir().empty())                                      \
            GTEST_SKIP() << "../shared/fixtures is absent beside the repository";      \
    } while (0)

// Skips the running test when a program it needs is not installed.
#define REQUIRE_COMMAND(name)                                                           \
    do {                                                                                \
        if (!::test_support::HaveCommand(name))                                         \
            GTEST_SKIP() << "the program " << (name) << " is not installed";           \
    } while (0)

bool HaveCommand(const std::string& name);

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

struct CommandResult {
    int exit_code = -1;  // -1 when the program could not run or was killed
    std::string out;
    std::string err;
    std::uint64_t peak_memory_bytes = 0;  // the program's largest resident size
};

// Runs a program with arguments (no shell), optional standard input, in a
// working folder; waits at most timeout_seconds, then kills it.
CommandResult Run(const std::vector<std::string>& argv, const std::string& input = {},
                  const std::filesystem::path& working_dir = {}, int timeout_seconds = 120);

// Runs a shell command line (for real tools fed through pipes); fails the
// running test when the command exits non-zero.
std::string Shell(const std::string& command_line, const std::filesystem::path& working_dir = {});

// The files of the installed Debian package whose paths end in the given
// suffixes, in the suffixes' order; nullopt when dpkg, the package or any of
// the files is missing.
std::optional<std::vector<std::string>> PackageFiles(const std::string& package,
                                                     const std::vector<std::string>& suffixes);

// A number in dictd's base64 (digits A-Z a-z 0-9 + /, most significant first),
// as a dictd index writes offsets and lengths.
std::string DictdNumber(std::size_t value);

struct MuellerSource {
    std::filesystem::path index;  // mueller7.index
    std::filesystem::path dict;   // mueller7.dict.dz
};
// Debian's mueller7-dict, found through dpkg, or named by DICT_MUELLER7_INDEX
// and DICT_MUELLER7_DICT.
std::optional<MuellerSource> FindMueller();

}  // namespace test_support
