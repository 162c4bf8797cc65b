// The start-up load of the five index files: order, splash-bar advances and
// the stop at the first file that fails.
#include "dictionary/index_loader.h"

#include "platform/byte_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dictionary::TermTable;
using dictionary::WordTable;

const char* const kFiles[] = {dictionary::kTermFile, dictionary::kArticleNumberFile, dictionary::kHeadwordFile,
                              dictionary::kCrosswordFile, dictionary::kPageCodeFile};

std::string FileCell(int k) { return std::string{'F', static_cast<char>('0' + k)}; }

// Writes the five files of a data folder; file k holds the cell "F<k>" on
// its only line, so a snapshot of the tables shows which files are in.
void WriteDataFolder(const test_support::TempDir& dir) {
    for (int k = 0; k < 5; ++k) test_support::WriteFile(dir / kFiles[k], FileCell(k) + "\r\n");
}

// Which of the five files are in the tables: one letter per file, "-" when not.
std::string Snapshot(const TermTable& terms, const WordTable& words) {
    const std::string_view cells[] = {terms.CellAt(0, 0), terms.CellAt(0, 1), words.CellAt(0, 0), words.CellAt(0, 1),
                                      words.CellAt(0, 2)};
    std::string out;
    for (int k = 0; k < 5; ++k) out += cells[k] == FileCell(k) ? static_cast<char>('0' + k) : '-';
    return out;
}

TEST(LoadIndexTables, AdvancesTheSplashBarAsTheFilesComeIn) {
    test_support::TempDir dir;
    WriteDataFolder(dir);
    TermTable terms;
    WordTable words;
    // The splash bar: a one-byte position, step 10, starting at 0.
    std::uint8_t position = 0;
    std::vector<std::string> seen;
    dictionary::LoadIndexTables(dir.Path().string(), terms, words, [&] {
        position = static_cast<std::uint8_t>(position + 10);
        std::string entry = std::to_string(position);
        entry += ' ';
        entry += Snapshot(terms, words);
        seen.push_back(entry);
    });
    const std::vector<std::string> expected = {
        "10 -----", "20 -----",  // lb.bs opened
        "30 0----", "40 0----",  // lb.bs closed
        "50 01---", "60 01---",  // lb_1.bs closed
        "70 01---",              // text.cd opened
        "80 012--",              // text.cd closed
        "90 0123-",              // cross.cd closed
        "100 01234",             // page.cd closed
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Snapshot(terms, words), "01234");
}

TEST(LoadIndexTables, WorksWithoutCallbackAndWithATrailingSeparator) {
    test_support::TempDir dir;
    WriteDataFolder(dir);
    TermTable terms;
    WordTable words;
    dictionary::LoadIndexTables(dir.Path().string() + "/", terms, words);
    EXPECT_EQ(Snapshot(terms, words), "01234");
}

TEST(LoadIndexTables, StopsAtTheFirstFileThatFails) {
    struct FailureCase {
        int file;              // index into kFiles of the file that fails
        bool folder;           // a folder in place of the file, else the file is missing
        int advances;          // splash-bar steps taken before the failure
        const char* snapshot;  // files in the tables afterwards
    };
    const std::vector<FailureCase> cases = {
        {0, false, 0, "-----"}, {0, true, 0, "-----"}, {1, false, 4, "0----"}, {1, true, 4, "0----"},
        {2, false, 6, "01---"}, {2, true, 6, "01---"}, {3, false, 8, "012--"}, {3, true, 8, "012--"},
        {4, false, 9, "0123-"}, {4, true, 9, "0123-"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << kFiles[c.file] << (c.folder ? " is a folder" : " is missing"));
        test_support::TempDir dir;
        WriteDataFolder(dir);
        const std::filesystem::path failing = dir / kFiles[c.file];
        std::filesystem::remove(failing);
        if (c.folder) std::filesystem::create_directory(failing);
        TermTable terms;
        WordTable words;
        int advances = 0;
        try {
            dictionary::LoadIndexTables(dir.Path().string(), terms, words, [&] { ++advances; });
            ADD_FAILURE() << "no failure";
        } catch (const platform::EInOutError& error) {
            EXPECT_NE(std::string(error.what()).find(failing.string()), std::string::npos) << error.what();
        }
        EXPECT_EQ(advances, c.advances);
        EXPECT_EQ(Snapshot(terms, words), c.snapshot);
    }
}

}  // namespace
