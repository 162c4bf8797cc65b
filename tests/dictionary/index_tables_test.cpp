// Index files into tables: line ends, the end-of-data byte, the row blocks
// and their limit, failures, and the title file.
#include "dictionary/index_tables.h"

#include "platform/byte_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using dictionary::IndexTable;
using dictionary::kBlockRows;
using dictionary::kMaxRows;
using dictionary::LoadIndexFile;
using dictionary::ReadTitle;
using dictionary::WordTable;
using namespace std::string_literals;

// The line rules written out the plainest way, byte by byte, as an
// independent model of what a load must give.
std::vector<std::string> ModelLines(const std::string& bytes) {
    // Both ways out of the inner loop meet at the push: a CR, or the end of the data. "AB\r"
    // therefore gives one row, as the outer loop sees the end straight after the CR and opens no
    // empty line behind it.
    std::vector<std::string> lines;
    std::size_t position = 0;
    // Byte 26 is tested but not stepped over, so once it is reached this stays true and both loops
    // stop for good, whatever follows it.
    auto ended = [&] { return position >= bytes.size() || bytes[position] == '\x1a'; };
    // The row limit is checked before a line is opened, so the model drops surplus lines whole and
    // does not cut one short.
    while (!ended() && lines.size() < kMaxRows) {
        std::string line;
        while (!ended() && bytes[position] != '\r') line += bytes[position++];
        // The inner loop may also have stopped at byte 26 or at the end, so the CR has to be
        // checked for again before it is skipped.
        if (position < bytes.size() && bytes[position] == '\r') {
            ++position;
            // One LF at most belongs to a CR. In "A\r\n\n" the second LF is left for the next
            // round and becomes the row "\n"; in "A\r\x1a\nB" the byte after the CR is 26, so
            // nothing is skipped and the data ends there.
            if (position < bytes.size() && bytes[position] == '\n') ++position;
        }
        lines.push_back(line);
    }
    return lines;
}

// RowCount belongs to the whole table, not to one column, so a column with fewer lines than
// another comes back padded with empty strings. The cells are copied into strings, so the result
// outlives the table.
std::vector<std::string> Rows(const IndexTable& table, int column) {
    std::vector<std::string> rows;
    for (std::size_t line = 0; line < table.RowCount(); ++line) rows.emplace_back(table.CellAt(line, column));
    return rows;
}

// Goes through a real file so that the block-wise reader is exercised along with the line rules.
std::vector<std::string> LoadThroughFile(const std::string& bytes) {
    test_support::TempDir dir;
    test_support::WriteFile(dir / "text.cd", bytes);
    WordTable table;
    LoadIndexFile((dir / "text.cd").string(), table, WordTable::kHeadword);
    return Rows(table, WordTable::kHeadword);
}

struct LineCase {
    const char* description;
    std::string bytes;
    std::vector<std::string> rows;
};

// Literals such as "\x1a" "CD" are split because a hex escape takes in every hex digit that
// follows, and C and D are hex digits. The NUL case needs the s suffix, since a plain literal
// converted to a string would stop at its first NUL.
const std::vector<LineCase> kLineCases = {
    {"three lines ending with CR LF", "ONE\r\nTWO\r\nTHREE\r\n", {"ONE", "TWO", "THREE"}},
    {"the same without the final CR LF", "ONE\r\nTWO\r\nTHREE", {"ONE", "TWO", "THREE"}},
    {"a line then an empty line", "ABC\r\n\r\n", {"ABC", ""}},
    {"LF-only line ends make one line", "A\nB\nC\n", {"A\nB\nC\n"}},
    {"a lone LF is kept inside a line", "A\nB\r\nC", {"A\nB", "C"}},
    {"a CR as the very last byte", "AB\r", {"AB"}},
    {"CR CR gives an empty second line", "AB\r\r", {"AB", ""}},
    {"CR CR LF: the LF belongs to the second CR", "A\r\r\nB", {"A", "", "B"}},
    {"CR LF LF: the second LF opens a line", "A\r\n\n", {"A", "\n"}},
    {"LF before CR stays in the line", "A\n\r\nB", {"A\n", "B"}},
    {"a lone CR is one empty line", "\r", {""}},
    {"a lone CR LF is one empty line", "\r\n", {""}},
    {"a lone LF is one line", "\n", {"\n"}},
    {"an empty file has no line", "", {}},
    {"byte 26 in the middle ends the line and the data", "AB\x1a" "CD\r\nEF", {"AB"}},
    {"byte 26 at the start of a line", "A\r\nB\r\n\x1a" "C", {"A", "B"}},
    {"byte 26 first: no line", "\x1a" "ABC\r\n", {}},
    {"byte 26 between CR and LF", "A\r\x1a\nB", {"A"}},
    {"NUL bytes are ordinary characters", "A\0B\r\n\0\r\n\0"s, {"A\0B"s, "\0"s, "\0"s}},
    {"spaces, tabs and case stay", " ab \t\r\nCd ", {" ab \t", "Cd "}},
    {"1251 bytes stay as stored", "\xc0\xc1\xe0\xb8\r\n\xff", {"\xc0\xc1\xe0\xb8", "\xff"}},
};

// Each case is checked three ways: through a file, against the model and from memory. The model is
// pinned to the hand-written rows here because the tests below rely on it alone.
TEST(LoadIndexFile, LineEndRules) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(LoadThroughFile(c.bytes), c.rows);
        EXPECT_EQ(ModelLines(c.bytes), c.rows) << "the model disagrees with the case";
        WordTable table;
        dictionary::LoadIndexBytes(c.bytes, table, WordTable::kHeadword);
        EXPECT_EQ(Rows(table, WordTable::kHeadword), c.rows);
    }
}

// Line ends, byte 26 and the skipped LF placed around the boundaries of the
// reader's blocks (1 MiB), where a CR and its LF can fall into two reads.
TEST(LoadIndexFile, LineEndsAcrossReadBlocks) {
    const std::size_t block = std::size_t{1} << 20;
    struct Place {
        std::size_t offset;
        std::string bytes;
    };
    // The offset is the number of filler bytes in front, so it is also the index of the first
    // special byte. With block - 1 = 1048575, the CR of "\r\nX" is the last byte of the first
    // block and its LF, at 1048576, the first byte of the second: the reader has to remember the
    // CR from one read to the next.
    const std::vector<Place> places = {
        {block - 1, "\r\nX"},  {block - 2, "\r\nX"}, {block, "\r\nX"},     {block - 1, "\r\r\nX"},
        {block - 1, "\r\n\nX"}, {block - 1, "\x1a\r\nX"}, {block, "\x1a" "X"}, {block - 1, "\r\x1a\n"},
        {block - 1, "\r"},      {2 * block - 1, "\r\nZ"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(testing::Message() << "offset " << place.offset << " bytes " << testing::PrintToString(place.bytes));
        std::string bytes(place.offset, 'A');
        // Breaks the filler into rows of about 1000 bytes, so rows are already stored when the
        // boundary comes. The CRs sit at 100, 1100, 2100 and so on, and each has an 'A' after it,
        // so none of them touches the bytes under test.
        for (std::size_t i = 100; i < place.offset; i += 1000) bytes[i] = '\r';
        bytes += place.bytes;
        EXPECT_EQ(LoadThroughFile(bytes), ModelLines(bytes));
    }
}

// Random mixtures of the bytes that matter, small and large, against the model.
TEST(LoadIndexFile, AgreesWithTheModelOnRandomBytes) {
    // The fixed seed makes each run produce the same bytes, so the round number in a failure
    // message is enough to find the input again.
    std::mt19937 random(20261218);
    const char alphabet[] = {'A', '\xe0', '\r', '\n', '\0', '\x1a'};
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = round < 250 ? random() % 40 : random() % 3'000'000;
        std::string bytes(length, 'A');
        // Byte 26 is rare so that most rounds read to the end.
        for (char& byte : bytes) {
            const unsigned pick = random() % 100;
            // Only pick 0 gives byte 26. Picks 1 to 99 go through pick % 5, which stays within 0
            // to 4 and so spreads the other five bytes almost evenly.
            byte = pick < 1 ? alphabet[5] : alphabet[pick % 5];
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " length " << length);
        // ASSERT rather than EXPECT: the first mismatch ends the test instead of printing many
        // more.
        ASSERT_EQ(LoadThroughFile(bytes), ModelLines(bytes));
    }
}

// Line i holds "L" and its own number, so the text of a cell shows which line of the file ended up
// there.
std::string NumberedLines(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += 'L';
        bytes += std::to_string(i);
        bytes += "\r\n";
    }
    return bytes;
}

TEST(LoadIndexFile, BlocksAndRowLimit) {
    // The counts sit around the edges of the two blocks of 40000 rows: one row into the second
    // block, exactly full, one line too many, and far too many.
    for (const std::size_t lines : {std::size_t{40001}, std::size_t{80000}, std::size_t{80001}, std::size_t{200000}}) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        test_support::TempDir dir;
        test_support::WriteFile(dir / "text.cd", NumberedLines(lines));
        WordTable table;
        LoadIndexFile((dir / "text.cd").string(), table, WordTable::kHeadword);
        EXPECT_EQ(table.RowCount(), std::min(lines, kMaxRows));
        EXPECT_EQ(table.Cell(1, 0, 0), "L0");
        EXPECT_EQ(table.Cell(1, 39999, 0), "L39999");
        EXPECT_EQ(table.Cell(2, 0, 0), "L40000");  // line 40000 is block 2, row 0
        EXPECT_EQ(table.CellAt(40000, 0), "L40000");
        EXPECT_EQ(table.Cell(2, 39999, 0), lines >= 80000 ? "L79999" : "");
        EXPECT_EQ(table.CellAt(80000, 0), "");  // lines after the 80000th are ignored
        EXPECT_EQ(table.Cell(1, 0, 1), "");     // other columns untouched
    }
}

// An LF and a NUL inside the line must neither end it nor cut it. The line is exactly 1 MiB long,
// so in the second load its CR is the first byte of the second read block.
TEST(LoadIndexFile, OneLineOfOneMegabyte) {
    std::string line(1 << 20, 'W');
    line[12345] = '\n';
    line[54321] = '\0';
    EXPECT_EQ(LoadThroughFile(line), std::vector<std::string>{line});
    EXPECT_EQ(LoadThroughFile(line + "\r\nB\r\n"), (std::vector<std::string>{line, "B"}));
}

TEST(LoadIndexFile, DoesNotClearTheTable) {
    test_support::TempDir dir;
    test_support::WriteFile(dir / "long", "A\r\nB\r\nC\r\n");
    test_support::WriteFile(dir / "short", "X\r\n\r\n");
    test_support::WriteFile(dir / "pages", "010\r\n020\r\n");
    WordTable table;
    LoadIndexFile((dir / "long").string(), table, WordTable::kHeadword);
    LoadIndexFile((dir / "pages").string(), table, WordTable::kPageCode);
    LoadIndexFile((dir / "short").string(), table, WordTable::kHeadword);
    // The short file rewrites rows 0 and 1, the second with an empty string, and "C" stays from
    // the first load. A caller that wants no leftovers has to clear the table itself.
    EXPECT_EQ(Rows(table, WordTable::kHeadword), (std::vector<std::string>{"X", "", "C"}));
    // Two page codes were loaded, but the table has three rows because of the headword column, so
    // the third code reads as empty.
    EXPECT_EQ(Rows(table, WordTable::kPageCode), (std::vector<std::string>{"010", "020", ""}));
    EXPECT_EQ(Rows(table, WordTable::kCrosswordForm), (std::vector<std::string>{"", "", ""}));
}

TEST(LoadIndexFile, AfterOpenRunsBeforeReading) {
    test_support::TempDir dir;
    test_support::WriteFile(dir / "text.cd", "A\r\nB");
    WordTable table;
    // Starts at a value the empty table cannot give, so the 0 expected below also proves that the
    // callback ran.
    std::size_t rows_when_open = 99;
    LoadIndexFile((dir / "text.cd").string(), table, 0, [&] { rows_when_open = table.RowCount(); });
    EXPECT_EQ(rows_when_open, 0u);
    EXPECT_EQ(table.RowCount(), 2u);
}

TEST(LoadIndexFile, FailuresNameThePathAndKeepTheRows) {
    test_support::TempDir dir;
    std::filesystem::create_directory(dir / "folder.cd");
    struct FailureCase {
        std::string path;
        const char* description;
        int error_code;
    };
    // A missing folder on the way to the file gives the same error code as a missing file, so the
    // path in the message is what tells the two apart.
    const std::vector<FailureCase> cases = {
        {(dir / "missing.cd").string(), "a missing file", ENOENT},
        {(dir / "folder.cd").string(), "a folder in place of the file", EISDIR},
        {(dir / "missing" / "text.cd").string(), "a missing folder", ENOENT},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.description);
        WordTable table;
        // Rows put in beforehand show that a failed load changes nothing that the table already
        // holds.
        dictionary::LoadIndexBytes("KEEP\r\nME", table, WordTable::kHeadword);
        bool opened = false;
        try {
            LoadIndexFile(c.path, table, WordTable::kHeadword, [&] { opened = true; });
            ADD_FAILURE() << "no failure";
        } catch (const platform::EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), c.error_code);
            const std::string text = error.what();
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
            EXPECT_NE(text.find(platform::SystemErrorText(c.error_code)), std::string::npos) << text;
        }
        // The callback stands for a successful open, so a folder has to be refused before it is
        // called, not at the first read.
        EXPECT_FALSE(opened);
        EXPECT_EQ(Rows(table, WordTable::kHeadword), (std::vector<std::string>{"KEEP", "ME"}));
    }
}

// /proc/self/mem opens but cannot be read at offset 0: a failure while reading.
TEST(LoadIndexFile, ReadFailure) {
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    WordTable table;
    EXPECT_THROW(LoadIndexFile("/proc/self/mem", table, 0), platform::EInOutError);
    EXPECT_EQ(table.RowCount(), 0u);
}

TEST(IndexTable, CellLookupOutsideTheTableIsEmpty) {
    WordTable table;
    dictionary::LoadIndexBytes("A\r\nB", table, WordTable::kHeadword);
    EXPECT_EQ(table.Cell(1, 1, 0), "B");
    EXPECT_EQ(table.Cell(0, 0, 0), "");
    EXPECT_EQ(table.Cell(3, 0, 0), "");
    EXPECT_EQ(table.Cell(1, kBlockRows, 0), "");  // row 40000 of block 1 does not exist
    EXPECT_EQ(table.Cell(1, 0, -1), "");
    EXPECT_EQ(table.Cell(1, 0, 3), "");
    EXPECT_EQ(table.CellAt(kMaxRows + 5, 0), "");
    EXPECT_TRUE(table.ColumnData(3).spans.empty());
    EXPECT_TRUE(table.ColumnData(-1).bytes.empty());
    // The column limit depends on the table type: column 2 exists in a WordTable, which has three
    // columns, but is outside a TermTable, which has two.
    dictionary::TermTable terms;
    EXPECT_EQ(terms.ColumnCount(), 2);
    EXPECT_EQ(terms.Cell(1, 0, 2), "");
}

// 50000 writes over 1000 lines rewrite a cell about 50 times on average, with lengths from 0 to
// 29, so cells both grow and shrink. A rewrite that spilled into a neighbour or left an old tail
// would show in the comparison.
TEST(IndexTable, RewrittenCellsStayRight) {
    WordTable table;
    std::vector<std::string> expected(1000);
    std::mt19937 random(7);
    for (int round = 0; round < 50000; ++round) {
        const std::size_t line = random() % expected.size();
        expected[line] = std::string(random() % 30, static_cast<char>('A' + round % 26));
        table.SetCell(line, 2, expected[line]);
    }
    for (std::size_t line = 0; line < expected.size(); ++line) ASSERT_EQ(table.CellAt(line, 2), expected[line]);
    // The first line past the limit is dropped without an error, and it must not raise the row
    // count either.
    table.SetCell(kMaxRows, 2, "IGNORED");
    EXPECT_EQ(table.RowCount(), expected.size());
    table.Clear();
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_EQ(table.CellAt(0, 2), "");
}

TEST(ReadTitle, JoinsTheLines) {
    // The lines are joined with nothing between them, so an empty line leaves no trace. In the
    // long case the CR has index 65535 and its LF 65536; B and 65534 letters C fill up to 131071,
    // which puts the lone LF at 131072, the start of the third block, where it must be kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"TITLE\r\n", "TITLE"},
        {"AB\r\nCD", "ABCD"},
        {"AB\r\nCD\r\n", "ABCD"},
        {"A\nB\r\n", "A\nB"},
        {"A\r\r\nB", "AB"},
        {"AB\x1a" "CD", "AB"},
        {"\xd1\xeb\xee\xe2\xe0\xf0\xfc\r\n", "\xd1\xeb\xee\xe2\xe0\xf0\xfc"},
        // A CR as the last byte of the reader's first 64 KiB block, its LF
        // the first of the next; then a lone LF opening the third block.
        {std::string(65535, 'T') + "\r\nB" + std::string(65534, 'C') + "\nD",
         std::string(65535, 'T') + "B" + std::string(65534, 'C') + "\nD"},
    };
    test_support::TempDir dir;
    for (const auto& [bytes, title] : cases) {
        // Cut to 40 bytes so that the long case does not flood the failure message.
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 40)));
        test_support::WriteFile(dir / "main.cfg", bytes);
        EXPECT_EQ(ReadTitle((dir / "main.cfg").string()), title);
    }
    EXPECT_THROW(ReadTitle((dir / "absent.cfg").string()), platform::EInOutError);
}

}  // namespace
