// The two in-memory index tables of the dictionary and the reading of the
// index files that fill them.
//
// Index file format (lb.bs, lb_1.bs, text.cd, cross.cd, page.cd; main.cfg uses
// the same character rules):
//   - 8-bit bytes stored as they are (Russian text in code page 1251); no
//     header, no trailer, no field separators: one line is one cell.
//   - A line ends at CR (13). An LF (10) directly after that CR belongs to the
//     line end and is skipped; an LF anywhere else is an ordinary character.
//   - The data ends at the end of the file or at the first byte 26 (Ctrl+Z),
//     whichever comes first; nothing after a byte 26 is read.
//   - The last line needs no line end; a line end at the very end of the data
//     makes no extra empty line. An empty line is an empty cell that still
//     takes its row.
//   - Nothing is trimmed, converted or upper-cased.
//   - Line i (from 0) fills row i of the column; lines after the 80000th are
//     ignored.
//
// A table is two blocks of 40000 rows each (block 1 holds lines 0..39999,
// block 2 lines 40000..79999); it is kept here as one array of rows in line
// order, which is the order the searches visit. The cells of a column lie
// in line order in one byte buffer (a loaded column keeps its file's line
// ends between them), so that a scan runs forward over contiguous memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dictionary {

inline constexpr std::size_t kBlockRows = 40000;
inline constexpr int kBlockCount = 2;
inline constexpr std::size_t kMaxRows = kBlockRows * kBlockCount;  // 80000

// Byte values of the index file format.
inline constexpr char kLineEnd = '\r';        // CR ends a line
inline constexpr char kLineFeed = '\n';       // skipped only directly after CR
inline constexpr char kEndOfData = '\x1a';    // Ctrl+Z: nothing after it is read

// A table of 8-bit text cells with a fixed number of columns and at most
// kMaxRows rows. Every cell starts empty; rows no line reached stay empty.
class IndexTable {
public:
    explicit IndexTable(int columns);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    // One past the last row that any load reached (0 for an empty table).
    // Rows from here to kMaxRows are empty in every column.
    std::size_t RowCount() const { return row_count_; }

    // The cell lookup: block 1 or 2, row 0..39999 within the block, column
    // from 0. Empty text for an empty cell and for any position outside the
    // table. The view stays valid until the column is loaded again.
    std::string_view Cell(int block, std::size_t row, int column) const;
    // The same cell by line number (0..79999) in line order.
    std::string_view CellAt(std::size_t line, int column) const;

    // Replaces the cell of one line; lines from kMaxRows on and unknown
    // columns are ignored. Raises std::length_error when the column's cells
    // would pass kMaxColumnBytes.
    void SetCell(std::size_t line, int column, std::string_view text);
    // Empties every cell.
    void Clear();

    // Position of a cell in its column's byte buffer.
    // 32 bits each: a column's bytes are kept below 4 GiB (kMaxColumnBytes),
    // which halves the memory the spans take beside the cells.
    struct CellSpan {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    // A column as the searches read it: spans[i] is line i's cell inside bytes.
    // spans.size() may be below RowCount(); missing rows are empty.
    //
    // Beside the spans each row has a scan key, so that a scan can reject
    // most rows from two dense arrays without touching the cells:
    //   keys[i]: the cell's first 4 bytes, byte k in bits 8k..8k+7, zero
    //            bytes past the cell's end;
    //   lengths[i]: the cell's length, kLengthSaturated for any length from
    //            kLengthSaturated up (then the span holds the true length).
    // keys and lengths always have spans.size() entries.
    static constexpr std::uint16_t kLengthSaturated = 0xffff;
    static constexpr std::size_t kMaxColumnBytes = 0xffffffff;
    static constexpr std::size_t kKeyBytes = 4;
    struct Column {
        std::string bytes;
        std::vector<CellSpan> spans;
        std::vector<std::uint32_t> keys;
        std::vector<std::uint16_t> lengths;
        std::size_t garbage = 0;  // bytes of replaced cells still in the buffer

        std::string_view CellText(std::size_t line) const {
            if (line >= spans.size()) return {};
            // Spans lie inside bytes by construction.
            return std::string_view(bytes.data() + spans[line].offset, spans[line].length);
        }
    };
    // A column by number; an empty column for a number the table lacks.
    const Column& ColumnData(int column) const;

    // Replaces lines 0..staged.spans.size()-1 of a column with the staged
    // cells, keeping the column's rows beyond them. Used by LoadIndexFile.
    // Raises std::length_error when the kept rows and the staged cells
    // together would pass kMaxColumnBytes.
    void MergeColumn(int column, Column&& staged);

private:
    // Rewrites a column without the bytes of replaced cells.
    static void Compact(Column& target);

    std::vector<Column> columns_;
    std::size_t row_count_ = 0;
};

// Terms of the dictionary search: column 0 the term (lb.bs), column 1 the
// article number (lb_1.bs), which names the article file term/<n>.txt.
class TermTable : public IndexTable {
public:
    enum ColumnIndex : int { kTerm = 0, kArticleNumber = 1 };
    TermTable() : IndexTable(2) {}
};

// Headwords: column 0 the headword (text.cd), column 1 its crossword form
// (cross.cd), column 2 the page code (page.cd), which names page/<code>.cd.
class WordTable : public IndexTable {
public:
    enum ColumnIndex : int { kHeadword = 0, kCrosswordForm = 1, kPageCode = 2 };
    WordTable() : IndexTable(3) {}
};

// Reads an index file into one column: line i into row i. The table is not
// cleared first; rows beyond the file's last line keep what they held.
// after_open, when given, runs once the file is open, before its first byte
// is read. Raises platform::EInOutError (its text names the system's error
// and the path) when the file cannot be opened or read, and with EFBIG when
// its data reaches 4 GiB (kMaxColumnBytes) before its 80000th line ends; the
// lines read until then stay in the table. The file is closed in every case.
void LoadIndexFile(const std::string& path, IndexTable& table, int column,
                   const std::function<void()>& after_open = {});

// The same line rules applied to a whole byte string (what LoadIndexFile does
// with the bytes of a file); bytes from kMaxColumnBytes on are ignored.
void LoadIndexBytes(std::string_view bytes, IndexTable& table, int column);

// The title: every line of the file joined without separator (line ends
// removed, a lone LF kept, nothing after a byte 26). Raises
// platform::EInOutError as LoadIndexFile does (EFBIG past 4 GiB).
std::string ReadTitle(const std::string& path);

}  // namespace dictionary
