/*
 * Reads digits left to right into a running total, giving up at the first other character.
 */
#include "platform/size_text.h"

namespace platform {

std::optional<std::size_t> ParseSize(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "407" takes value through 4, 40 and 407; leading zeros add nothing.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace platform
