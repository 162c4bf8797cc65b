#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

void MemoryStream::Write(const void* data, std::size_t count) {
    if (count == 0) return;
    if (position_ > limit_ || count > limit_ - position_) throw EStreamWriteError();
    const std::size_t end = position_ + count;
    if (end > bytes_.size()) {
        try {
            if (end > bytes_.capacity()) {
                // Grow geometrically, but never reserve past the owner's limit.
                const std::size_t doubled = bytes_.capacity() > limit_ / 2 ? limit_ : bytes_.capacity() * 2;
                bytes_.reserve(std::max(end, std::min(doubled, limit_)));
            }
            bytes_.resize(end);
        } catch (const std::bad_alloc&) {
            throw EStreamWriteError();
        } catch (const std::length_error&) {
            throw EStreamWriteError();
        }
    }
    std::memcpy(bytes_.data() + position_, data, count);
    position_ = end;
}

void MemoryStream::Reserve(std::size_t capacity) {
    capacity = std::min(capacity, limit_);
    if (capacity <= bytes_.capacity()) return;
    try {
        bytes_.reserve(capacity);
    } catch (const std::exception&) {
        // The writes will grow the stream as they go, or fail as they would have.
    }
}

std::size_t MemoryStream::Read(void* data, std::size_t count) {
    if (position_ >= bytes_.size()) return 0;
    const std::size_t available = std::min(count, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, available);
    position_ += available;
    return available;
}

void MemoryStream::Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
}

}  // namespace platform
