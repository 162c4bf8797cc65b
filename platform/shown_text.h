// Showing the system's bytes. A path is the system's bytes, not text: a
// folder name may be in any script, or hold bytes that are not UTF-8 at all.
// Such a path is opened as it stands and converted only where it is shown
// (a message box, a line on the terminal), and a byte that cannot be shown is
// shown escaped, never refused.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes as UTF-8 for showing: every well-formed UTF-8 sequence passes
// unchanged; a byte that is not part of one, and every control byte (0x00 to
// 0x1F and 0x7F, which would break the line of a message), becomes the four
// characters \xNN (upper-case hex). The result is always valid UTF-8.
std::string ShownText(std::string_view bytes);

}  // namespace platform
