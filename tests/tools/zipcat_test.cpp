// zipcat from the outside: output, exit status, error lines, events, --kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"

namespace {

namespace fs = std::filesystem;
using test_support::Shell;
using test_support::TempDir;
using test_support::WriteFile;

// Runs the zipcat program on small archives made with zip in a temporary folder, and compares
// standard output, exit status and error text. SetUp packs the same two stored entries, a.bin with
// 70000 bytes and b.txt with one line, into plain.zip and into the encrypted enc.zip, or skips the
// test if zip is not installed. The tests then add damaged, padded or foreign files of their own.
// A new wrong password tried on enc.zip must join the list in SetUp or be filtered by the test, or
// it will now and then pass the header check.
class Zipcat : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
        data_ = zip_test::RandomBytes(70000, 21);
        WriteFile(dir_ / "a.bin", data_);
        WriteFile(dir_ / "b.txt", "second entry\n");
        Shell("zip -q -0 plain.zip a.bin b.txt", dir_.Path());
        // The encryption headers are random and a wrong password passes the
        // one-byte check once in 256 tries: make the archive until the wrong
        // passwords used below fail on both entries.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // zip updates an archive that already exists, so the old one is removed to start each
            // attempt from nothing.
            fs::remove(dir_ / "enc.zip");
            Shell("zip -q -0 -P secretword enc.zip a.bin b.txt", dir_.Path());
            const std::string bytes = test_support::ReadFile(dir_ / "enc.zip");
            // Three words against two entries make six checks, so an attempt succeeds with a
            // chance of about (255/256)^6, or 98 in 100. A hundred attempts in a row practically
            // never fail.
            bool clean = true;
            // Visits each local header by its signature and steps over the four signature bytes
            // before searching on.
            for (std::size_t at = bytes.find(zip_test::kLocalSig); at != std::string::npos;
                 at = bytes.find(zip_test::kLocalSig, at + 4))
                for (const char* wrong : {"nope", "first", "hiddenword"})
                    clean = clean && !zip_test::HeaderCheckPasses(bytes, at, wrong);
            if (clean) return;
        }
        FAIL() << "no archive on which the wrong passwords fail";
    }
    // Runs zipcat, not zip. The working folder is the temporary one, so tests can pass bare file
    // names.
    test_support::CommandResult Zip(std::vector<std::string> args) {
        args.insert(args.begin(), test_support::ToolPath("zipcat").string());
        return test_support::Run(args, {}, dir_.Path());
    }
    // The full path, as the messages show it even when the test passed a bare name.
    std::string Path(const std::string& name) { return (dir_ / name).string(); }

    TempDir dir_;
    std::string data_;
};

// Without an entry name the first entry, a.bin, is delivered. Names match whatever their case, and
// several passwords are tried until one fits. A limit equal to the entry's size, 70000, is not
// exceeded.
TEST_F(Zipcat, DeliversStoredEntries) {
    struct Row {
        std::vector<std::string> args;
        std::string expected;
    };
    // CRLF line ends: the carriage return must not become part of the password, or secretword
    // would fail.
    WriteFile(dir_ / "pw.txt", "first\r\nsecretword\r\n");
    const Row rows[] = {
        {{"plain.zip"}, data_},
        {{"plain.zip", "b.txt"}, "second entry\n"},
        {{"plain.zip", "B.TXT"}, "second entry\n"},
        {{"-P", "nope", "-P", "secretword", "enc.zip", "a.bin"}, data_},
        {{"--password-file", "pw.txt", "enc.zip", "b.txt"}, "second entry\n"},
        {{"--max-size", "70000", "plain.zip"}, data_},
    };
    for (const Row& row : rows) {
        const auto r = Zip(row.args);
        EXPECT_EQ(r.exit_code, 0) << row.args.back() << "\n" << r.err;
        EXPECT_TRUE(zip_test::SameBytes(r.out, row.expected)) << row.args.back();
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Zipcat, PasswordFilesOfAnyLengthAreTriedToTheirLastLine) {
    const std::string bytes = test_support::ReadFile(dir_ / "enc.zip");
    // Wrong lines that fail the header check of both entries.
    std::vector<std::string> wrong;
    for (int i = 0; wrong.size() < 300; ++i) {
        const std::string candidate = "line" + std::to_string(i);
        bool fails = true;
        for (std::size_t at = bytes.find(zip_test::kLocalSig); at != std::string::npos;
             at = bytes.find(zip_test::kLocalSig, at + 4))
            fails = fails && !zip_test::HeaderCheckPasses(bytes, at, candidate);
        if (fails) wrong.push_back(candidate);
    }
    for (const std::size_t length : {255u, 256u, 257u, 300u}) {
        for (const bool right_last : {true, false}) {
            std::string file;
            for (std::size_t i = 0; i + (right_last ? 1 : 0) < length; ++i) file += wrong[i] + "\n";
            if (right_last) file += "secretword\n";
            WriteFile(dir_ / "list.txt", file);
            const auto r = Zip({"--password-file", "list.txt", "enc.zip", "b.txt"});
            if (right_last) {
                EXPECT_EQ(r.exit_code, 0) << length << "\n" << r.err;
                EXPECT_EQ(r.out, "second entry\n") << length;
                EXPECT_EQ(r.err, "") << length;
            } else {
                EXPECT_EQ(r.exit_code, 1) << length;
                EXPECT_EQ(r.out, "") << length;
                EXPECT_EQ(r.err, "zipcat: enc.zip: b.txt: Password failed (26522)\n") << length;
            }
        }
    }
}

TEST_F(Zipcat, FailuresExitOneWithTheReadersText) {
    std::string bad_crc = test_support::ReadFile(dir_ / "plain.zip");
    zip_test::Patch(bad_crc, zip_test::Find(bad_crc, zip_test::kCentralSig) + 16, 0xDEADBEEF, 4);
    WriteFile(dir_ / "crc.zip", bad_crc);
    WriteFile(dir_ / "text.zip", "this is no archive at all");
    struct Row {
        std::vector<std::string> args;
        std::string error;  // the whole of standard error
        bool output_is_the_entry;
    };
    const Row rows[] = {
        // The archive as given, then the entry.
        {{"enc.zip"}, "zipcat: enc.zip: a.bin: Password failed (26522)\n", false},
        {{Path("enc.zip")}, "zipcat: " + Path("enc.zip") + ": a.bin: Password failed (26522)\n", false},
        {{"plain.zip", "c.txt"}, "zipcat: plain.zip: no entry matches c.txt\n", false},
        // A bound cuts the entry: said once, with the bound, and the cut
        // entry is not reported as damaged (no CRC or code-set report).
        {{"--max-size", "1000", "plain.zip"},
         "zipcat: plain.zip: a.bin: Error writing to file (25136)\n"
         "zipcat: plain.zip: a.bin: the entry is larger than the bound of --max-size, 1000 bytes; the first 0 "
         "bytes were written\n", false},
        {{"crc.zip"}, "zipcat: crc.zip: a.bin: File fails CRC check (25151)\n", true},
        {{"text.zip"}, "zipcat: text.zip: Invalid or unsupported archive type for this operation (25242)\n", false},
        {{"missing.zip"}, "zipcat: missing.zip: Invalid or unsupported archive type for this operation (25242)\n",
         false},
    };
    for (const Row& row : rows) {
        const auto r = Zip(row.args);
        EXPECT_EQ(r.exit_code, 1) << row.args.back();
        EXPECT_EQ(r.err, row.error) << row.args.back();
        if (row.output_is_the_entry)
            EXPECT_TRUE(zip_test::SameBytes(r.out, data_));
        else
            EXPECT_EQ(r.out.size(), 0u) << row.args.back();
    }
}

// A deflated entry past --max-size: the whole windows that fit are written,
// and the one report is the bound's.
TEST_F(Zipcat, DeflatedEntryPastItsBoundIsReportedOnceAsTheBound) {
    WriteFile(dir_ / "zeros.txt", std::string(200000, '\0'));
    Shell("zip -q -9 zeros.zip zeros.txt", dir_.Path());
    const auto r = Zip({"--max-size", "100000", "zeros.zip"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zipcat: zeros.zip: zeros.txt: Error writing to file (25136)\n"
                     "zipcat: zeros.zip: zeros.txt: the entry is larger than the bound of --max-size, 100000 "
                     "bytes; the first 98304 bytes were written\n");
    EXPECT_EQ(r.out, std::string(98304, '\0'));
    const auto whole = Zip({"--max-size", "200000", "zeros.zip"});
    EXPECT_EQ(whole.exit_code, 0) << whole.err;
    EXPECT_EQ(whole.out.size(), 200000u);
}

// Compares the full list of events, so an added, lost or reordered one fails. The right password
// is given at once, so OnGetPassword must not be among them; it is expected only in the run with
// the wrong one.
TEST_F(Zipcat, EventsInFiringOrderAndNoPasswordShown) {
    const auto r = Zip({"--events", "-P", "secretword", "enc.zip", "b.txt"});
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> names;
    std::string line;
    // Cuts standard error into lines and keeps the part before the first tab, which is the event's
    // name; a line without a tab is kept whole.
    for (const char ch : r.err) {
        if (ch != '\n') {
            line.push_back(ch);
            continue;
        }
        names.push_back(line.substr(0, line.find('\t')));
        line.clear();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"OnActivate", "OnBegin", "OnProgress", "OnEnd", "OnElapsedTime",
                                               "OnDeactivate"}));
    EXPECT_NE(r.err.find("OnBegin\tb.txt\t1\n"), std::string::npos) << r.err;
    // Uses one of the words SetUp has made sure will fail, so this run cannot get past the header
    // check by luck.
    const auto wrong = Zip({"--events", "-P", "hiddenword", "enc.zip"});
    EXPECT_EQ(wrong.exit_code, 1);
    // Both runs are searched for both words, so neither a password that fits nor one that fails
    // may show up in the events.
    for (const auto* run : {&r, &wrong}) {
        EXPECT_EQ(run->err.find("secretword"), std::string::npos);
        EXPECT_EQ(run->err.find("hiddenword"), std::string::npos);
        EXPECT_EQ(run->out.find("hiddenword"), std::string::npos);
    }
    EXPECT_NE(wrong.err.find("OnGetPassword\t"), std::string::npos);
}

// --kind exits 0 even for a missing or foreign file, because the answer is in the output.
TEST_F(Zipcat, Kind) {
    WriteFile(dir_ / "text.dat", "this is no archive at all");
    // 7612 zero bytes before the archive turn the kind into ZIP SFX, and the second field then
    // gives the length of what comes before it.
    const std::string padded = std::string(7612, '\0') + test_support::ReadFile(dir_ / "plain.zip");
    WriteFile(dir_ / "padded.bin", padded);
    struct Row {
        std::string archive;
        std::string expected;
    };
    const Row rows[] = {
        {"plain.zip", "ZIP\t1\t0\n"},
        {"text.dat", "Unknown\t1\t0\n"},
        {"padded.bin", "ZIP SFX\t7612\t0\n"},
        {"missing.zip", "File Error\t0\t0\n"},
    };
    for (const Row& row : rows) {
        const auto r = Zip({"--kind", row.archive});
        EXPECT_EQ(r.exit_code, 0) << row.archive;
        EXPECT_EQ(r.out, row.expected) << row.archive;
    }
}

// A call that cannot be carried out as written exits 2 and prints nothing on standard output. An
// unreadable password list counts as such a call, while a missing archive exits 1.
TEST_F(Zipcat, WrongCallsExitTwo) {
    const std::vector<std::vector<std::string>> calls = {
        {}, {"--bogus", "plain.zip"}, {"--max-size", "ten", "plain.zip"}, {"--kind"}, {"--kind", "a", "b"},
        {"a.zip", "b", "c"}, {"-P"}, {"--password-file", "no-such-file", "plain.zip"},
    };
    for (const auto& call : calls) {
        const auto r = Zip(call);
        // The first call has no arguments, so call[0] may not be touched for it.
        EXPECT_EQ(r.exit_code, 2) << (call.empty() ? "(none)" : call[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zipcat: "), std::string::npos);
    }
}

// A pattern may be as long as the longest stored name, 65535 bytes, and no
// longer: a longer one is a wrong call, refused before the archive is read.
TEST_F(Zipcat, EntryNamesLongerThanAStoredNameAreRefused) {
    const auto longest = Zip({"plain.zip", std::string(65534, '*') + "x"});
    EXPECT_EQ(longest.exit_code, 1);
    EXPECT_NE(longest.err.find(": no entry matches "), std::string::npos) << longest.err.substr(0, 200);
    const auto too_long = Zip({"plain.zip", std::string(65536, 'a')});
    EXPECT_EQ(too_long.exit_code, 2);
    EXPECT_EQ(too_long.out, "");
    EXPECT_EQ(too_long.err, "zipcat: the entry name is 65536 bytes long; a ZIP archive stores names of at most 65535 bytes\n");
}

// Accepts either outcome but nothing in between: status 0 demands the exact text, any other status
// an error line from zipcat.
TEST_F(Zipcat, DeflatedEntriesFailVisiblyOrComeOutExact) {
    std::string text;
    // Only 50 different rows, repeated, so the text shrinks well and zip deflates it instead of
    // storing it.
    for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i % 50) + "\n";
    WriteFile(dir_ / "t.txt", text);
    Shell("zip -q -9 d.zip t.txt", dir_.Path());
    const auto r = Zip({"d.zip"});
    if (r.exit_code == 0)
        EXPECT_TRUE(zip_test::SameBytes(r.out, text));
    else
        EXPECT_NE(r.err.find("zipcat: "), std::string::npos);
}

}  // namespace

namespace {

TEST(ZipcatPasswords, AWrongPasswordThatPassesTheCheckDoesNotHideTheRightOne) {
    // A real page archive as mkdata writes it, and wrong passwords that pass
    // its one-byte header check (about one candidate in 256 does).
    const fs::path page = test_support::SampleDataFolder() / "page" / "010.cd";
    const std::string archive = test_support::ReadFile(page);
    std::vector<std::string> passing;
    for (int i = 0; passing.size() < 2; ++i) {
        const std::string candidate = "w" + std::to_string(i);
        if (zip_test::HeaderCheckPasses(archive, 0, candidate)) passing.push_back(candidate);
    }
    const std::string right = "73064918250462839157";
    const auto zipcat = [&](std::vector<std::string> args) {
        args.insert(args.begin(), test_support::ToolPath("zipcat").string());
        args.push_back(page.string());
        args.push_back("010.rtf");
        auto result = test_support::Run(args);
        // The elapsed time is the one event that differs from run to run.
        std::string kept, line;
        std::istringstream lines(result.err);
        while (std::getline(lines, line))
            if (line.rfind("OnElapsedTime", 0) != 0) kept += line + "\n";
        result.err = kept;
        return result;
    };
    const auto alone = zipcat({"--events", "-P", right});
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    ASSERT_EQ(alone.out.rfind("{\\rtf", 0), 0u);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--events", "-P", passing[0], "-P", right},
          std::vector<std::string>{"--events", "-P", passing[0], "-P", passing[1], "-P", right}}) {
        const auto r = zipcat(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, alone.out);
        EXPECT_EQ(r.err, alone.err);  // the events of the right password alone
    }
    // The wrong one alone still fails as it always did.
    const auto wrong = zipcat({"-P", passing[0]});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_NE(wrong.err.find("zipcat: "), std::string::npos);
}

}  // namespace
