#include "platform/memory_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kMaxBufferBytes = static_cast<std::size_t>(PTRDIFF_MAX);

}  // namespace

MemoryStream::~MemoryStream() { std::free(bytes_); }

MemoryStream::MemoryStream(const MemoryStream& other) : position_(other.position_), limit_(other.limit_) {
    if (other.size_ == 0) return;
    bytes_ = static_cast<unsigned char*>(std::malloc(other.size_));
    if (!bytes_) throw std::bad_alloc();
    std::memcpy(bytes_, other.bytes_, other.size_);
    size_ = capacity_ = other.size_;
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
    if (this != &other) {
        MemoryStream copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      position_(std::exchange(other.position_, 0)),
      limit_(other.limit_) {}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        std::free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        position_ = std::exchange(other.position_, 0);
        limit_ = other.limit_;
    }
    return *this;
}

bool MemoryStream::Grow(std::size_t end) {
    // Geometrically, but never reserving past the owner's limit.
    const std::size_t doubled = capacity_ > limit_ / 2 ? limit_ : capacity_ * 2;
    const std::size_t capacity = std::max({end, std::min(doubled, limit_), std::size_t{256}});
    // No object may be larger than the largest pointer difference: such a
    // request fails here instead of reaching the allocator.
    if (capacity > kMaxBufferBytes) return false;
    void* grown = std::realloc(bytes_, capacity);
    if (!grown) return false;  // the old buffer is untouched
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
    return true;
}

void MemoryStream::Write(const void* data, std::size_t count) {
    if (count == 0) return;
    if (position_ > limit_ || count > limit_ - position_) throw EStreamWriteError();
    const std::size_t end = position_ + count;
    if (end > capacity_ && !Grow(end)) throw EStreamWriteError();
    // A write past the end fills the gap with zero bytes.
    if (position_ > size_) std::memset(bytes_ + size_, 0, position_ - size_);
    std::memcpy(bytes_ + position_, data, count);
    size_ = std::max(size_, end);
    position_ = end;
}

void MemoryStream::Reserve(std::size_t capacity) {
    capacity = std::min({capacity, limit_, kMaxBufferBytes});
    if (capacity <= capacity_) return;
    void* grown = std::realloc(bytes_, capacity);
    // Without it the writes grow the stream as they go, or fail as they would have.
    if (!grown) return;
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
}

unsigned char* MemoryStream::Room(std::size_t count) {
    if (position_ != size_ || position_ > limit_ || count > limit_ - position_) return nullptr;
    const std::size_t end = position_ + count;
    // realloc keeps the whole old buffer, bytes past the end included.
    if (end > capacity_ && !Grow(end)) return nullptr;
    return bytes_ + position_;
}

void MemoryStream::WrittenInPlace(std::size_t count) {
    size_ += count;
    position_ = size_;
}

std::size_t MemoryStream::Read(void* data, std::size_t count) {
    if (position_ >= size_) return 0;
    const std::size_t available = std::min(count, size_ - position_);
    std::memcpy(data, bytes_ + position_, available);
    position_ += available;
    return available;
}

void MemoryStream::Clear() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
    position_ = 0;
}

}  // namespace platform
