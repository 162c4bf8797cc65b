#include "dictionary/index_tables.h"

#include "platform/byte_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dictionary {
namespace {

// Reads are made in blocks of this size: large enough that the system call
// cost vanishes against the scanning, small enough to stay in the cache.
constexpr std::size_t kReadBlock = 1 << 16;

// A column is sized from its file once, so that it never has to be moved
// while it grows; the reservation is only address space until written, and
// it is capped so that a huge file does not claim it all up front.
constexpr std::size_t kReserveCap = std::size_t{1} << 28;

// The failure of a file whose data would pass kMaxColumnBytes, in the form
// of the platform's other file failures ("<system text>: <path>").
[[noreturn]] void TooLarge(const std::string& path) {
    std::string text = platform::SystemErrorText(EFBIG);
    text += ": ";
    text += path;
    throw platform::EInOutError(EFBIG, text);
}

// The scan key and the saturated length of one cell (see IndexTable::Column).
std::uint32_t ScanKey(const char* cell, std::size_t length) {
    std::uint32_t key = 0;
    if (std::endian::native == std::endian::little && length >= IndexTable::kKeyBytes) {
        std::memcpy(&key, cell, sizeof key);
    } else {
        for (std::size_t k = 0; k < IndexTable::kKeyBytes && k < length; ++k)
            key |= static_cast<std::uint32_t>(static_cast<unsigned char>(cell[k])) << (8 * k);
    }
    return key;
}

std::uint16_t ScanLength(std::size_t length) {
    return length >= IndexTable::kLengthSaturated ? IndexTable::kLengthSaturated : static_cast<std::uint16_t>(length);
}

void SetScanKey(IndexTable::Column& column, std::size_t line) {
    const IndexTable::CellSpan span = column.spans[line];
    column.keys[line] = ScanKey(column.bytes.data() + span.offset, span.length);
    column.lengths[line] = ScanLength(span.length);
}

// Fills the scan keys of lines from first on.
void BuildScanKeys(IndexTable::Column& column, std::size_t first) {
    const std::size_t rows = column.spans.size();
    column.keys.resize(rows);
    column.lengths.resize(rows);
    for (std::size_t line = first; line < rows; ++line) SetScanKey(column, line);
}

// Offset of the first CR or byte 26 in data[from, end), or end.
std::size_t FindLineEndOrStop(const char* data, std::size_t from, std::size_t end) {
    std::size_t position = from;
#if defined(__SSE2__)
    const __m128i line_end = _mm_set1_epi8(kLineEnd);
    const __m128i stop = _mm_set1_epi8(kEndOfData);
    for (; position + 16 <= end; position += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, line_end), _mm_cmpeq_epi8(bytes, stop)));
        if (found != 0) return position + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
#endif
    for (; position < end; ++position)
        if (data[position] == kLineEnd || data[position] == kEndOfData) return position;
    return end;
}

// Bits 0..count-1 set (count below 64).
inline std::uint64_t LowBits(int count) { return (std::uint64_t{1} << count) - 1; }

// Bit k of line_ends is set when data[k] is a CR, of stops when it is a
// byte 26, for k below size (at most 64).
inline void ChunkMasks(const char* data, std::size_t size, std::uint64_t& line_ends, std::uint64_t& stops) {
#if defined(__SSE2__)
    if (size == 64) {
        const __m128i line_end = _mm_set1_epi8(kLineEnd);
        const __m128i stop = _mm_set1_epi8(kEndOfData);
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)));
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, stop)));
            line_ends |= static_cast<std::uint64_t>(crs) << (16 * part);
            stops |= static_cast<std::uint64_t>(ends) << (16 * part);
        }
        return;
    }
#endif
    for (std::size_t k = 0; k < size; ++k) {
        line_ends |= static_cast<std::uint64_t>(data[k] == kLineEnd) << k;
        stops |= static_cast<std::uint64_t>(data[k] == kEndOfData) << k;
    }
}

// Splits the bytes of a column into lines where they lie: the file's bytes
// are appended to column.bytes as they are read, and each line becomes the
// span of its text, the line ends staying behind as unused bytes between
// the cells. Nothing is copied twice, and a line split across two reads
// needs nothing extra, only a CR whose LF is still to come.
class InPlaceLines {
public:
    // rows: how many lines to make room for at once (more are made room for
    // as they come).
    InPlaceLines(IndexTable::Column& column, std::size_t rows) : column_(column) {
        column_.spans.reserve(rows);
        column_.keys.reserve(rows);
        column_.lengths.reserve(rows);
        Grow();
    }

    // Splits the bytes appended since the last call. Returns false once the
    // data has ended (byte 26) or the row limit is reached; column.bytes then
    // ends where the data does, and nothing more may be appended but Finish
    // must still run.
    bool Scan() {
        std::string& bytes = column_.bytes;
        const char* const data = bytes.data();
        const std::size_t end = bytes.size();
        std::size_t position = scanned_;
        if (skip_line_feed_ && position < end) {
            skip_line_feed_ = false;
            if (data[position] == kLineFeed) line_start_ = ++position;
        }
        // 64 bytes at a time: one mask of the CRs and one of the bytes 26 in
        // them, then every CR of the mask in turn. Branching per chunk, not
        // per byte or per line, keeps short lines cheap. The state lives in
        // locals inside the loop so that it stays in registers.
        std::size_t line_start = line_start_;
        std::size_t count = count_;
        bool more = true;
        std::size_t data_end = end;
        for (; position < end; position += 64) {
            const std::size_t chunk = std::min<std::size_t>(64, end - position);
            std::uint64_t line_ends = 0, stops = 0;
            ChunkMasks(data + position, chunk, line_ends, stops);
            if (stops != 0) line_ends &= LowBits(std::countr_zero(stops));
            while (line_ends != 0) {
                const std::size_t found = position + static_cast<std::size_t>(std::countr_zero(line_ends));
                line_ends &= line_ends - 1;
                if (count == capacity_) {
                    count_ = count;
                    Grow();
                }
                const std::size_t length = found - line_start;
                spans_[count] = {static_cast<std::uint32_t>(line_start), static_cast<std::uint32_t>(length)};
                keys_[count] = ScanKey(data + line_start, length);
                lengths_[count] = ScanLength(length);
                ++count;
                if (count == kMaxRows) {
                    // Lines after the 80000th are ignored: nothing more is read.
                    line_start = data_end = found;
                    more = false;
                    break;
                }
                line_start = found + 1;
                if (line_start == end) {
                    skip_line_feed_ = true;  // the LF, if any, comes with the next read
                } else if (data[line_start] == kLineFeed) {
                    ++line_start;
                }
            }
            if (!more) break;
            if (stops != 0) {
                data_end = position + static_cast<std::size_t>(std::countr_zero(stops));
                more = false;
                break;
            }
        }
        line_start_ = line_start;
        count_ = count;
        if (!more) {
            bytes.resize(data_end);
            scanned_ = data_end;
            return false;
        }
        scanned_ = end;
        return true;
    }

    // At the end of the data: the last line counts when it holds at least
    // one byte; an empty one after a final line end is no line.
    void Finish() {
        if (column_.bytes.size() > line_start_ && count_ < kMaxRows) AddLine(column_.bytes.size());
        Settle();
    }

    // Cuts the column's rows to the lines completed (also after a failure).
    void Settle() {
        column_.spans.resize(count_);
        column_.keys.resize(count_);
        column_.lengths.resize(count_);
    }

private:
    // The caller keeps the column's bytes within kMaxColumnBytes, so every
    // offset fits in a span. The rows are written through plain pointers
    // into arrays sized ahead, which keeps the per-line cost to a few stores.
    void AddLine(std::size_t line_end) {
        if (count_ == capacity_) Grow();
        const std::size_t length = line_end - line_start_;
        spans_[count_] = {static_cast<std::uint32_t>(line_start_), static_cast<std::uint32_t>(length)};
        keys_[count_] = ScanKey(column_.bytes.data() + line_start_, length);
        lengths_[count_] = ScanLength(length);
        ++count_;
    }

    // Makes room for kGrowRows more rows, within the room reserved where it
    // suffices: the rows are cleared a few at a time, just before they are
    // written, while they are in the cache.
    static constexpr std::size_t kGrowRows = 4096;
    void Grow() {
        capacity_ = std::min(capacity_ + kGrowRows, kMaxRows);
        column_.spans.resize(capacity_);
        column_.keys.resize(capacity_);
        column_.lengths.resize(capacity_);
        spans_ = column_.spans.data();
        keys_ = column_.keys.data();
        lengths_ = column_.lengths.data();
    }

    IndexTable::Column& column_;
    IndexTable::CellSpan* spans_ = nullptr;
    std::uint32_t* keys_ = nullptr;
    std::uint16_t* lengths_ = nullptr;
    std::size_t count_ = 0;       // lines completed
    std::size_t capacity_ = 0;    // rows the arrays hold
    std::size_t scanned_ = 0;     // bytes before this are split
    std::size_t line_start_ = 0;  // where the line being read starts
    bool skip_line_feed_ = false;
};

// Joins every line of a file into one text (the title): the same rules,
// streamed in blocks, the line ends dropped. Like a column, the text stays
// below kMaxColumnBytes: a device that never ends cannot fill the memory.
std::string JoinLines(platform::ByteFile& file) {
    std::string text;
    const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock);
    bool skip_line_feed = false;
    for (;;) {
        const std::size_t got = file.Read(block.get(), kReadBlock);
        if (got == 0) break;
        if (text.size() + got > IndexTable::kMaxColumnBytes)
            TooLarge(file.Path());
        const char* data = block.get();
        std::size_t position = 0;
        if (skip_line_feed && data[0] == kLineFeed) position = 1;
        skip_line_feed = false;
        for (;;) {
            const std::size_t found = FindLineEndOrStop(data, position, got);
            text.append(data + position, found - position);
            if (found == got) break;
            if (data[found] == kEndOfData) return text;
            position = found + 1;
            if (position == got) {
                skip_line_feed = true;
            } else if (data[position] == kLineFeed) {
                ++position;
            }
        }
    }
    return text;
}

}  // namespace

IndexTable::IndexTable(int columns) : columns_(static_cast<std::size_t>(std::max(columns, 0))) {}

std::string_view IndexTable::Cell(int block, std::size_t row, int column) const {
    if (block < 1 || block > kBlockCount || row >= kBlockRows) return {};
    return CellAt(static_cast<std::size_t>(block - 1) * kBlockRows + row, column);
}

const IndexTable::Column& IndexTable::ColumnData(int column) const {
    static const Column empty;
    if (column < 0 || column >= ColumnCount()) return empty;
    return columns_[static_cast<std::size_t>(column)];
}

std::string_view IndexTable::CellAt(std::size_t line, int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    return columns_[static_cast<std::size_t>(column)].CellText(line);
}

void IndexTable::SetCell(std::size_t line, int column, std::string_view text) {
    if (column < 0 || column >= ColumnCount() || line >= kMaxRows) return;
    Column& target = columns_[static_cast<std::size_t>(column)];
    if (text.size() > kMaxColumnBytes - (target.bytes.size() - target.garbage))
        throw std::length_error("index table column too large");
    if (text.size() > kMaxColumnBytes - target.bytes.size()) Compact(target);
    const std::size_t old_rows = target.spans.size();
    if (old_rows <= line) target.spans.resize(line + 1);
    target.garbage += target.spans[line].length;
    target.spans[line] = {static_cast<std::uint32_t>(target.bytes.size()), static_cast<std::uint32_t>(text.size())};
    target.bytes.append(text);
    row_count_ = std::max(row_count_, line + 1);
    BuildScanKeys(target, std::min(old_rows, line));
    // Replaced cells stay in the buffer until they outweigh the live ones;
    // then the column is rewritten, so repeated writes cannot grow it
    // without bound.
    if (target.garbage > 4096 && target.garbage > target.bytes.size() / 2) Compact(target);
}

void IndexTable::Compact(Column& target) {
    Column compact;
    compact.spans.reserve(target.spans.size());
    compact.bytes.reserve(target.bytes.size() - target.garbage);
    for (const CellSpan& span : target.spans) {
        compact.spans.push_back({static_cast<std::uint32_t>(compact.bytes.size()), span.length});
        compact.bytes.append(target.bytes, span.offset, span.length);
    }
    compact.keys = std::move(target.keys);
    compact.lengths = std::move(target.lengths);
    target = std::move(compact);
}

void IndexTable::Clear() {
    for (Column& column : columns_) column = Column();
    row_count_ = 0;
}

void IndexTable::MergeColumn(int column, Column&& staged) {
    if (column < 0 || column >= ColumnCount()) return;
    if (staged.spans.size() > kMaxRows) staged.spans.resize(kMaxRows);
    const std::size_t keyed = std::min({staged.keys.size(), staged.lengths.size(), staged.spans.size()});
    Column& target = columns_[static_cast<std::size_t>(column)];
    row_count_ = std::max(row_count_, staged.spans.size());
    if (target.spans.size() > staged.spans.size()) {
        // The column held more rows than the file has lines: those rows stay.
        std::size_t kept = 0;
        for (std::size_t line = staged.spans.size(); line < target.spans.size(); ++line)
            kept += target.spans[line].length;
        if (kept > kMaxColumnBytes - staged.bytes.size()) throw std::length_error("index table column too large");
        for (std::size_t line = staged.spans.size(); line < target.spans.size(); ++line) {
            const CellSpan old = target.spans[line];
            staged.spans.push_back({static_cast<std::uint32_t>(staged.bytes.size()), old.length});
            staged.bytes.append(target.bytes, old.offset, old.length);
        }
    }
    target = std::move(staged);
    BuildScanKeys(target, keyed);
}

void LoadIndexFile(const std::string& path, IndexTable& table, int column,
                   const std::function<void()>& after_open) {
    platform::ByteFile file;
    file.Open(path);
    if (after_open) after_open();
    IndexTable::Column staged;
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0));
    // Room for the whole file and the one block read past its end that
    // finds the end of file.
    staged.bytes.reserve(std::min(size, kReserveCap) + kReadBlock);
    InPlaceLines lines(staged, std::min(size + 1, kMaxRows));
    try {
        for (;;) {
            const std::size_t old_size = staged.bytes.size();
            if (old_size + kReadBlock > IndexTable::kMaxColumnBytes) TooLarge(path);
            staged.bytes.resize(old_size + kReadBlock);
            const std::size_t got = file.Read(staged.bytes.data() + old_size, kReadBlock);
            staged.bytes.resize(old_size + got);
            if (got == 0 || !lines.Scan()) break;
        }
        lines.Finish();
    } catch (const platform::EInOutError&) {
        // A failed read keeps the lines completed before it.
        lines.Settle();
        table.MergeColumn(column, std::move(staged));
        throw;
    }
    file.Close();
    table.MergeColumn(column, std::move(staged));
}

void LoadIndexBytes(std::string_view bytes, IndexTable& table, int column) {
    IndexTable::Column staged;
    staged.bytes.assign(bytes.substr(0, IndexTable::kMaxColumnBytes));
    InPlaceLines lines(staged, std::min(staged.bytes.size() + 1, kMaxRows));
    lines.Scan();
    lines.Finish();
    table.MergeColumn(column, std::move(staged));
}

std::string ReadTitle(const std::string& path) {
    platform::ByteFile file;
    file.Open(path);
    std::string title = JoinLines(file);
    file.Close();
    return title;
}

}  // namespace dictionary
