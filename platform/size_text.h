// A size given on a tool's command line: decimal digits only.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// The number of bytes a text of 1 to 19 decimal digits gives (19 digits
// always fit 64 bits); nothing for an empty text, a sign, a blank, any other
// character or a longer text.
std::optional<std::size_t> ParseSize(std::string_view text);

}  // namespace platform
