// A growable in-memory byte stream with a position, like the platform stream
// the archive reader writes pages into. Its owner sets a size limit; a write
// that would grow it past the limit, or an allocation that fails, raises
// EStreamWriteError and leaves the stream as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EStreamWriteError : public std::runtime_error {
public:
    EStreamWriteError() : std::runtime_error("Stream write error") {}
};

class MemoryStream {
public:
    static constexpr std::size_t kUnlimited = SIZE_MAX;

    explicit MemoryStream(std::size_t limit = kUnlimited) : limit_(limit) {}
    ~MemoryStream();
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(MemoryStream&& other) noexcept;

    // Writes count bytes at the position, growing the stream as needed; the
    // position moves past them. Raises EStreamWriteError past the limit.
    void Write(const void* data, std::size_t count);
    // Makes room for capacity bytes in all (never past the limit) without
    // changing the stream, so that writes up to there do not grow it step by
    // step. A reservation that cannot be made is simply not made.
    void Reserve(std::size_t capacity);
    // In-place writing, for a writer that produces its bytes where they will
    // lie: Room gives count writable bytes at the position when the position
    // is the stream's end and count more bytes stay within the limit (growing
    // the buffer as Write would), else nullptr. The stream does not change:
    // what the writer puts there is not part of it until WrittenInPlace
    // (count no more than the last Room's), which then does what Write of
    // those bytes would. A later Room may move the buffer; the bytes written
    // past the end move with it.
    unsigned char* Room(std::size_t count);
    void WrittenInPlace(std::size_t count);
    // Reads up to count bytes from the position; returns the number read.
    std::size_t Read(void* data, std::size_t count);

    std::size_t Size() const { return size_; }
    std::size_t Position() const { return position_; }
    // Any position is allowed, as on the platform's stream; a read there
    // yields nothing and a write fills the gap with zero bytes.
    void SetPosition(std::size_t position) { position_ = position; }
    void Clear();
    // Drops every byte from size on (a larger size changes nothing); the
    // position stays where it is.
    void Truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }
    // Size and position 0, the buffer kept for the writes to come.
    void Empty() { size_ = position_ = 0; }

    std::size_t Limit() const { return limit_; }
    void SetLimit(std::size_t limit) { limit_ = limit; }

    const unsigned char* Data() const { return bytes_; }
    std::string_view View() const {
        return size_ == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(bytes_), size_);
    }

private:
    // Grows the buffer to hold at least end bytes; false when it cannot.
    bool Grow(std::size_t end);

    // A buffer of the C allocator, grown with realloc: a large one is moved
    // by remapping its pages, not copied into fresh memory, so a page of a
    // megabyte is written once, not once per doubling.
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0;
    std::size_t limit_;
};

}  // namespace platform
