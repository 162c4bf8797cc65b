// The one setting of the program: the password of the page archives, read
// (never written) from an optional dictionary.ini beside the executable:
//
//   [archive]
//   password=73064918250462839157
//
// The password is never shown or logged.
#pragma once

#include <string>

namespace app {

inline constexpr const char* kDefaultArchivePassword = "73064918250462839157";

// The password from <folder>/dictionary.ini, or the default when the file or
// the key is missing or empty.
std::string ArchivePassword(const std::string& folder);

}  // namespace app
