// Sweeps over real archives of every method the reader decodes: every prefix
// of the file, and a thousand single-byte corruptions of it, each through
// detection and one page-viewer extraction in process. Whatever the bytes,
// the extraction ends by itself, raises nothing, fires OnDeactivate once
// when the archive was opened (OnActivate at most as often), leaves the
// stream rewound and within its limit, and reads the archive a bounded number
// of times. (A sanitizer build adds: no read out of bounds, no undefined
// behaviour, no leak.)
//
// Archives: stored, deflated and encrypted ones made here by Info-ZIP zip;
// shrunk, reduced and imploded ones from ../shared/fixtures (zip-legacy, and
// the legacy samples of zip2 and commons-compress in malformed/).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/extraction.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using reliability::Extract;
using reliability::ExtractOptions;

// The page archives' default password.
constexpr const char* kPagePassword = "73064918250462839157";
constexpr int kCorruptions = 1000;
constexpr std::size_t kLimit = std::size_t{8} << 20;

struct SweepArchive {
    const char* name;
    // Made by a shell command in a scratch folder holding text.txt, or taken
    // from the fixtures (made empty).
    const char* command;
    const char* fixture;
    const char* entry;  // the entry the second extraction names
};

const SweepArchive kArchives[] = {
    {"stored", "zip -q -0 out.zip text.txt", nullptr, "text.txt"},
    {"deflated", "zip -q -9 out.zip text.txt", nullptr, "text.txt"},
    {"encrypted deflated", "zip -q -9 -P 73064918250462839157 out.zip text.txt", nullptr, "text.txt"},
    {"encrypted stored", "zip -q -0 -P 73064918250462839157 out.zip text.txt", nullptr, "text.txt"},
    {"shrunk (zip-legacy)", nullptr, "zip-legacy/example-s.zip", "*.*"},
    {"reduced (zip-legacy)", nullptr, "zip-legacy/example-r.zip", "*.*"},
    {"imploded (zip-legacy)", nullptr, "zip-legacy/example-i.zip", "*.*"},
    {"shrunk (zip2)", nullptr, "malformed/zip2/legacy-shrink.zip", "FIRST.TXT"},
    {"reduced (zip2)", nullptr, "malformed/zip2/legacy-reduce.zip", "first.txt"},
    {"imploded (zip2)", nullptr, "malformed/zip2/legacy-implode.zip", "first.txt"},
    {"imploded 8K 3 trees (commons-compress)", nullptr, "malformed/commons-compress/imploding-8Kdict-3trees.zip",
     "LICENSE.TXT"},
};

void PrintTo(const SweepArchive& archive, std::ostream* out) { *out << archive.name; }

class Sweep : public testing::TestWithParam<SweepArchive> {
protected:
    // The archive's bytes, or empty when it cannot be had here.
    std::string Archive() {
        const SweepArchive& a = GetParam();
        if (a.fixture) {
            if (test_support::FixturesDir().empty()) return {};
            return test_support::ReadFile(test_support::FixturesDir() / a.fixture);
        }
        std::string text;
        for (int line = 0; line < 60; ++line)
            text += "Line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
        test_support::WriteFile(dir_ / "text.txt", text);
        test_support::Shell(a.command, dir_.Path());
        return test_support::ReadFile(dir_ / "out.zip");
    }

    // One extraction of bytes, and the checks that hold whatever they are.
    void Check(const std::string& bytes, const char* entry, const std::string& what) {
        const fs::path path = dir_ / "swept.zip";
        test_support::WriteFile(path, bytes);
        ExtractOptions options;
        options.entry = entry;
        options.limit = kLimit;
        options.passwords = {kPagePassword};
        const auto got = Extract(path.string(), options);
        ASSERT_FALSE(got.escaped) << what << ": " << got.escaped_text;
        // OnDeactivate once whenever the archive was opened, OnActivate only
        // when its end record and first central header were found as well.
        ASSERT_LE(got.activated, got.deactivated) << what;
        ASSERT_LE(got.deactivated, 1) << what;
        ASSERT_LE(got.stream_size, kLimit) << what;
        ASSERT_EQ(got.stream_position, 0u) << what;
        // The end record search, the central directory entry by entry, the
        // local header and the data: a handful of reads per entry and a read
        // per refill, never a loop over the end of the file.
        ASSERT_LE(got.reads, 64 + bytes.size() / 16) << what;
    }

    test_support::TempDir dir_;
};

TEST_P(Sweep, IntactArchiveIsRead) {
    const SweepArchive& a = GetParam();
    if (a.fixture) REQUIRE_FIXTURES();
    if (a.command) REQUIRE_COMMAND("zip");
    const std::string bytes = Archive();
    ASSERT_FALSE(bytes.empty());
    test_support::WriteFile(dir_ / "intact.zip", bytes);
    ExtractOptions options;
    options.passwords = {kPagePassword};
    options.entry = a.entry;
    const auto got = Extract((dir_ / "intact.zip").string(), options);
    EXPECT_TRUE(got.codes.empty());
    EXPECT_TRUE(got.crc_pass);
    EXPECT_GT(got.stream_size, 0u);
    EXPECT_EQ(got.deactivated, 1);
}

TEST_P(Sweep, EveryPrefixEndsCleanly) {
    const SweepArchive& a = GetParam();
    if (a.fixture) REQUIRE_FIXTURES();
    if (a.command) REQUIRE_COMMAND("zip");
    const std::string bytes = Archive();
    ASSERT_FALSE(bytes.empty());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Check(bytes.substr(0, length), "*.*", "prefix of " + std::to_string(length) + " bytes");
        if (HasFatalFailure()) return;
    }
}

TEST_P(Sweep, SingleByteCorruptionsEndCleanly) {
    const SweepArchive& a = GetParam();
    if (a.fixture) REQUIRE_FIXTURES();
    if (a.command) REQUIRE_COMMAND("zip");
    const std::string bytes = Archive();
    ASSERT_FALSE(bytes.empty());
    // A fixed seed: the same corruptions on every run, so a failure repeats.
    std::mt19937 random(0x5eed0000u + static_cast<unsigned>(bytes.size()));
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(1, 255);
    for (int i = 0; i < kCorruptions; ++i) {
        std::string corrupt = bytes;
        const std::size_t at = position(random);
        // Mostly a flipped pattern; every fourth time a byte that sizes and
        // counts like to lie with (00, FF).
        const int how = value(random);
        if (i % 4 == 3) corrupt[at] = static_cast<char>(how & 1 ? 0xFF : 0x00);
        else corrupt[at] = static_cast<char>(corrupt[at] ^ how);
        Check(corrupt, i % 2 ? a.entry : "*.*",
              "byte " + std::to_string(at) + " set to " + std::to_string(static_cast<unsigned char>(corrupt[at])));
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, Sweep, testing::ValuesIn(kArchives),
                         [](const testing::TestParamInfo<SweepArchive>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
