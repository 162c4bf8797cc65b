// How the title line is set in the splash and about pictures.
#pragma once

#include <string>
#include <string_view>

namespace mkdata {

// The title with a no-break space (U+00A0) after each initial (a capital
// letter standing alone and followed by a period), so that word wrapping keeps
// "В. К. Мюллера" on one line instead of leaving "В." at the end of the line
// above. UTF-8 in and out; text that is not UTF-8 is returned unchanged.
std::string KeepInitialsTogether(std::string_view title);

}  // namespace mkdata
