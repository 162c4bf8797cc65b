#include "dictionary/index_tables.h"

#include "platform/byte_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace dictionary {
namespace {

// Reads are made in blocks of this size: large enough that the system call
// cost vanishes against the scanning, small enough to stay in the cache.
constexpr std::size_t kReadBlock = 1 << 20;

// Splits a byte stream into lines by the index file rules. It is fed blocks
// in order; a CR at the end of one block may be followed by its LF at the
// start of the next, so whether that LF is still to be skipped is carried
// over. Sink receives the bytes of the current line (Text) and each line end
// (LineEnd, which returns false once no more lines are wanted); a last line
// without line end is the sink's pending text when Feed reports the end.
template <typename Sink>
class LineSplitter {
public:
    explicit LineSplitter(Sink& sink) : sink_(sink) {}

    // Feeds one block; returns false once the data has ended (byte 26) or the
    // sink wants no more lines, after which nothing more may be fed.
    bool Feed(const char* data, std::size_t size) {
        if (size == 0) return true;
        std::size_t end = size;
        bool data_ends = false;
        if (const void* stop = std::memchr(data, kEndOfData, size)) {
            end = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
            data_ends = true;
        }
        std::size_t position = 0;
        if (skip_line_feed_ && position < end && data[position] == kLineFeed) ++position;
        skip_line_feed_ = false;
        while (position < end) {
            const void* found = std::memchr(data + position, kLineEnd, end - position);
            if (!found) {
                sink_.Text(data + position, end - position);
                position = end;
                break;
            }
            const std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            sink_.Text(data + position, line_end - position);
            if (!sink_.LineEnd()) return false;
            position = line_end + 1;
            if (position < end) {
                if (data[position] == kLineFeed) ++position;
            } else if (position == size) {
                // The CR was the block's last byte: its LF, if any, opens the next block.
                skip_line_feed_ = true;
            }
        }
        return !data_ends;
    }

private:
    Sink& sink_;
    bool skip_line_feed_ = false;
};

// Collects the lines of a file as cells of a staged column, stopping at the
// table's row limit.
class ColumnSink {
public:
    explicit ColumnSink(IndexTable::Column& column) : column_(column) {}

    void Text(const char* data, std::size_t size) { column_.bytes.append(data, size); }
    bool LineEnd() {
        column_.spans.push_back({line_start_, column_.bytes.size() - line_start_});
        line_start_ = column_.bytes.size();
        return column_.spans.size() < kMaxRows;
    }
    // The last line counts when it holds at least one byte; an empty one
    // after a final line end is no line.
    void Finish() {
        if (column_.bytes.size() > line_start_ && column_.spans.size() < kMaxRows) LineEnd();
        DropPartialLine();
    }
    // Forgets the bytes of a line whose end was never reached.
    void DropPartialLine() { column_.bytes.resize(line_start_); }

private:
    IndexTable::Column& column_;
    std::size_t line_start_ = 0;
};

// Joins every line of the file into one text.
class TitleSink {
public:
    void Text(const char* data, std::size_t size) { title.append(data, size); }
    bool LineEnd() { return true; }
    std::string title;
};

// Runs the splitter over a whole open file in blocks.
template <typename Sink>
void SplitFile(platform::ByteFile& file, Sink& sink) {
    const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock);
    LineSplitter<Sink> splitter(sink);
    for (;;) {
        const std::size_t got = file.Read(block.get(), kReadBlock);
        if (got == 0) break;
        if (!splitter.Feed(block.get(), got)) break;
    }
}

// Fills the scan keys of lines from first on.
void BuildScanKeys(IndexTable::Column& column, std::size_t first) {
    const std::size_t rows = column.spans.size();
    column.keys.resize(rows);
    column.lengths.resize(rows);
    for (std::size_t line = first; line < rows; ++line) {
        const IndexTable::CellSpan span = column.spans[line];
        const auto* cell = reinterpret_cast<const unsigned char*>(column.bytes.data() + span.offset);
        std::uint32_t key = 0;
        for (std::size_t k = 0; k < IndexTable::kKeyBytes && k < span.length; ++k)
            key |= static_cast<std::uint32_t>(cell[k]) << (8 * k);
        column.keys[line] = key;
        column.lengths[line] = span.length >= IndexTable::kLengthSaturated
                                   ? IndexTable::kLengthSaturated
                                   : static_cast<std::uint16_t>(span.length);
    }
}

}  // namespace

IndexTable::IndexTable(int columns) : columns_(static_cast<std::size_t>(std::max(columns, 0))) {}

std::string_view IndexTable::Cell(int block, std::size_t row, int column) const {
    if (block < 1 || block > kBlockCount || row >= kBlockRows) return {};
    return CellAt(static_cast<std::size_t>(block - 1) * kBlockRows + row, column);
}

std::string_view IndexTable::CellAt(std::size_t line, int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    return columns_[static_cast<std::size_t>(column)].CellText(line);
}

void IndexTable::SetCell(std::size_t line, int column, std::string_view text) {
    if (column < 0 || column >= ColumnCount() || line >= kMaxRows) return;
    Column& target = columns_[static_cast<std::size_t>(column)];
    const std::size_t old_rows = target.spans.size();
    if (old_rows <= line) target.spans.resize(line + 1);
    target.garbage += target.spans[line].length;
    target.spans[line] = {target.bytes.size(), text.size()};
    target.bytes.append(text);
    row_count_ = std::max(row_count_, line + 1);
    BuildScanKeys(target, std::min(old_rows, line));
    // Replaced cells stay in the buffer until they outweigh the live ones;
    // then the column is rewritten, so repeated writes cannot grow it
    // without bound.
    if (target.garbage > 4096 && target.garbage > target.bytes.size() / 2) {
        Column compact;
        compact.spans.reserve(target.spans.size());
        compact.bytes.reserve(target.bytes.size() - target.garbage);
        for (const CellSpan& span : target.spans) {
            compact.spans.push_back({compact.bytes.size(), span.length});
            compact.bytes.append(target.bytes, span.offset, span.length);
        }
        compact.keys = std::move(target.keys);
        compact.lengths = std::move(target.lengths);
        target = std::move(compact);
    }
}

void IndexTable::Clear() {
    for (Column& column : columns_) column = Column();
    row_count_ = 0;
}

void IndexTable::MergeColumn(int column, Column&& staged) {
    if (column < 0 || column >= ColumnCount()) return;
    if (staged.spans.size() > kMaxRows) staged.spans.resize(kMaxRows);
    Column& target = columns_[static_cast<std::size_t>(column)];
    row_count_ = std::max(row_count_, staged.spans.size());
    if (target.spans.size() <= staged.spans.size()) {
        // Every row the column held is replaced: the staged column is the column.
        target = std::move(staged);
        BuildScanKeys(target, 0);
        return;
    }
    // The column held more rows than the file has lines: those rows stay.
    for (std::size_t line = staged.spans.size(); line < target.spans.size(); ++line) {
        const CellSpan old = target.spans[line];
        staged.spans.push_back({staged.bytes.size(), old.length});
        staged.bytes.append(target.bytes, old.offset, old.length);
    }
    target = std::move(staged);
    BuildScanKeys(target, 0);
}

void LoadIndexFile(const std::string& path, IndexTable& table, int column,
                   const std::function<void()>& after_open) {
    platform::ByteFile file;
    file.Open(path);
    if (after_open) after_open();
    IndexTable::Column staged;
    ColumnSink sink(staged);
    try {
        SplitFile(file, sink);
    } catch (...) {
        // A failed read keeps the lines completed before it.
        sink.DropPartialLine();
        table.MergeColumn(column, std::move(staged));
        throw;
    }
    file.Close();
    sink.Finish();
    table.MergeColumn(column, std::move(staged));
}

void LoadIndexBytes(std::string_view bytes, IndexTable& table, int column) {
    IndexTable::Column staged;
    ColumnSink sink(staged);
    LineSplitter<ColumnSink> splitter(sink);
    splitter.Feed(bytes.data(), bytes.size());
    sink.Finish();
    table.MergeColumn(column, std::move(staged));
}

std::string ReadTitle(const std::string& path) {
    platform::ByteFile file;
    file.Open(path);
    TitleSink sink;
    SplitFile(file, sink);
    file.Close();
    return std::move(sink.title);
}

}  // namespace dictionary
