// Every hostile file of ../shared/fixtures/malformed through zipcat, as the
// page viewer would read it (64 MB stream limit): each archive for "*.*" and
// for every name its central directory holds (with and without the password
// its INDEX.md names), every raw stream wrapped as the single entry of a
// stored-header archive for each decoder. Each run must end on its own within
// the time bound, by exit status 0 or 1, with no sanitizer report, no more
// than the limit delivered and memory within bounds; and its outcome (exit
// status, the OnError codes in order, the CRC verdict, the bytes delivered and
// their CRC-32) must be the one recorded in malformed_outcomes.tsv, so that
// any change of behaviour shows as a changed row.
//
// To see the rows a build produces (after a deliberate change), run the test
// with RELIABILITY_OUTCOMES_OUT=<file>; it writes the table there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/test_support.h"
#include "unzip/file_helpers.h"

namespace {

namespace fs = std::filesystem;
using reliability::Escaped;

constexpr int kSecondsPerRun = 120;

// Passwords INDEX.md gives for its encrypted samples.
const std::map<std::string, std::string> kKnownPasswords = {
    {"libzip/broken.zip", "crypt"},
    {"libzip/encrypt.zip", "foo"},
    {"libzip/encrypt-1234.zip", "1234"},
    {"libzip/hmac-error.zip", "1234"},
    {"recursiveextractor/TestDataEncryptedAES.zip", "TestData"},
    {"recursiveextractor/TestDataEncryptedZipCrypto.zip", "TestData"},
};

// Raw streams: bare DEFLATE data (go-flate, zlib) and the two bare legacy
// streams of zip2, whose true lengths INDEX.md gives.
bool IsRawStream(const std::string& relative) {
    return relative.ends_with(".deflate") || relative == "zip2/implode_hamlet_256.bin" ||
           relative == "zip2/reduce_hamlet_2048.bin";
}

std::uint32_t DeclaredLength(const std::string& relative) {
    if (relative == "zip2/implode_hamlet_256.bin") return 256;
    if (relative == "zip2/reduce_hamlet_2048.bin") return 2048;
    return 65536;
}

// The decoders a raw stream goes through: method and general-purpose flags
// (implode: bit 1 the 8 KB window, bit 2 the literal tree).
struct Wrapper {
    const char* label;
    std::uint16_t method;
    std::uint16_t flags;
};
constexpr Wrapper kWrappers[] = {
    {"deflated", 8, 0},    {"imploded 4K 2 trees", 6, 0}, {"imploded 8K 3 trees", 6, 6},
    {"shrunk", 1, 0},      {"reduced factor 4", 5, 0},
};

struct Case {
    std::string file;   // relative to the malformed folder
    std::string label;  // which run of that file
    fs::path archive;
    std::vector<std::string> arguments;  // zipcat's arguments after the archive options
};

std::string Row(const Case& c, const reliability::Measured& m) {
    // The OnError codes in order, and the CRC verdict of OnEnd.
    std::string codes;
    std::string crc = "-";
    std::istringstream lines(m.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("OnError\t")) {
            if (!codes.empty()) codes += ',';
            codes += line.substr(line.rfind('\t') + 1);
        } else if (line.starts_with("OnEnd\t")) {
            crc = line.substr(line.rfind('\t') + 1);
        }
    }
    char digest[16];
    std::snprintf(digest, sizeof digest, "%08x", m.out_crc);
    return c.file + '\t' + c.label + '\t' + std::to_string(m.exit_code) + '\t' + (codes.empty() ? "-" : codes) +
           '\t' + crc + '\t' + std::to_string(m.out_bytes) + '\t' + digest;
}

std::vector<Case> Cases(const fs::path& folder, const fs::path& scratch) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        if (relative.ends_with(".md")) continue;
        files.push_back(relative);
    }
    std::sort(files.begin(), files.end());

    std::vector<Case> cases;
    int wrapped = 0;
    for (const std::string& relative : files) {
        fs::path archive = folder / relative;
        if (IsRawStream(relative)) {
            const std::string stream = test_support::ReadFile(archive);
            for (const Wrapper& w : kWrappers) {
                reliability::EntryFields fields;
                fields.method = w.method;
                fields.flags = w.flags;
                fields.data = stream;
                fields.uncompressed_size = DeclaredLength(relative);
                const fs::path made = scratch / ("wrapped-" + std::to_string(wrapped++) + ".zip");
                test_support::WriteFile(made, reliability::OneEntryZip(fields));
                cases.push_back({relative, w.label, made, {"raw"}});
            }
            continue;
        }
        std::string label_prefix;
        if (relative.ends_with(".bz2")) {
            // 10GB.zip.bz2: the bomb itself is the archive inside.
            const fs::path unpacked = scratch / fs::path(relative).stem();
            test_support::Shell("python3 -c \"import bz2,shutil,sys; shutil.copyfileobj(bz2.open(sys.argv[1]), "
                                "open(sys.argv[2], 'wb'))\" '" + archive.string() + "' '" + unpacked.string() + "'");
            archive = unpacked;
            label_prefix = "bunzip2 ";
        }
        std::vector<std::string> names = reliability::CentralNames(test_support::ReadFile(archive));
        // The overlap bomb has 250 names; the first ones and the last ones stand
        // for all (each one inflates tens of megabytes).
        if (relative == "recursiveextractor/zbsm.zip" && names.size() > 8)
            names.erase(names.begin() + 4, names.end() - 4);
        std::vector<std::string> passwords = {""};
        if (const auto known = kKnownPasswords.find(relative); known != kKnownPasswords.end())
            passwords.push_back(known->second);
        for (const std::string& password : passwords) {
            std::vector<std::string> options;
            std::string prefix = label_prefix;
            if (!password.empty()) {
                options = {"-P", password};
                prefix += "-P " + password + " ";
            }
            auto with = [&](std::vector<std::string> tail) {
                std::vector<std::string> all = options;
                all.insert(all.end(), tail.begin(), tail.end());
                return all;
            };
            cases.push_back({relative, prefix + "*.*", archive, with({"*.*"})});
            for (const std::string& name : names) {
                // The reader matches the stored name after its OEM conversion;
                // zipcat takes its arguments in UTF-8.
                const std::string argument = platform::Cp1251ToUtf8(unzip::OemToAnsiPath(name));
                cases.push_back({relative, prefix + "entry " + Escaped(name), archive, with({argument})});
            }
        }
    }
    return cases;
}

std::vector<std::string> ReadTable(const fs::path& path) {
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(line);
    }
    return rows;
}

TEST(MalformedOutcomes, EveryFileEndsCleanlyWithItsRecordedOutcome) {
    REQUIRE_FIXTURES();
    const fs::path folder = test_support::FixturesDir() / "malformed";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    test_support::TempDir scratch;
    const std::vector<Case> cases = Cases(folder, scratch.Path());
    ASSERT_FALSE(cases.empty());

    // Resident memory allowed: the stream limit, its one doubling step and the
    // program itself; a sanitizer build keeps shadow and quarantine as well.
    const long rss_limit_kb =
        static_cast<long>(reliability::kPageLimit / 1024) * (reliability::kSanitized ? 6 : 3) + 256 * 1024;

    std::vector<std::string> rows;
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test_support::ToolPath("zipcat").string(), "--events", "--max-size",
                                         std::to_string(reliability::kPageLimit)};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end() - 1);
        argv.push_back("--");
        argv.push_back(c.archive.string());
        argv.push_back(c.arguments.back());
        const reliability::Measured m = reliability::RunMeasured(argv, kSecondsPerRun);
        const std::string where = c.file + " [" + c.label + "]";
        ASSERT_TRUE(m.ran) << where;
        EXPECT_FALSE(m.timed_out) << where << ": no end within " << kSecondsPerRun << " s";
        EXPECT_EQ(m.signal, 0) << where << "\n" << m.err.substr(0, 4000);
        EXPECT_TRUE(m.exit_code == 0 || m.exit_code == 1) << where << " exit " << m.exit_code;
        EXPECT_EQ(m.err.find("AddressSanitizer"), std::string::npos) << where << "\n" << m.err.substr(0, 4000);
        EXPECT_EQ(m.err.find("runtime error:"), std::string::npos) << where << "\n" << m.err.substr(0, 4000);
        EXPECT_EQ(m.err.find("LeakSanitizer"), std::string::npos) << where;
        EXPECT_LE(m.out_bytes, reliability::kPageLimit) << where;
        EXPECT_LE(m.max_rss_kb, rss_limit_kb) << where;
        rows.push_back(Row(c, m));
    }

    if (const char* out = std::getenv("RELIABILITY_OUTCOMES_OUT")) {
        std::ofstream table(out);
        table << "# file\trun\texit\tOnError codes\tCRC\tbytes delivered\tCRC-32 of the bytes\n";
        for (const std::string& row : rows) table << row << '\n';
    }

    const fs::path table_path = test_support::SourceDir() / "tests/reliability/malformed_outcomes.tsv";
    const std::vector<std::string> expected = ReadTable(table_path);
    ASSERT_FALSE(expected.empty()) << table_path << " is missing or empty";
    // Row by row, so that a failure names each changed outcome.
    std::map<std::string, std::string> expected_by_run;
    for (const std::string& row : expected) {
        const std::size_t second_tab = row.find('\t', row.find('\t') + 1);
        expected_by_run[row.substr(0, second_tab)] = row;
    }
    for (const std::string& row : rows) {
        const std::size_t second_tab = row.find('\t', row.find('\t') + 1);
        const auto found = expected_by_run.find(row.substr(0, second_tab));
        if (found == expected_by_run.end()) {
            ADD_FAILURE() << "no recorded outcome for: " << row;
            continue;
        }
        EXPECT_EQ(row, found->second);
        expected_by_run.erase(found);
    }
    for (const auto& [run, row] : expected_by_run) ADD_FAILURE() << "recorded run not made: " << row;
}

}  // namespace
