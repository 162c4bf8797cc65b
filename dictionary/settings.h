// The one setting of the dictionary: the password of the page archives. It is
// read, never written, from an optional dictionary.ini beside the program:
//
//   [archive]
//   password=73064918250462839157
//
// Section and key names are compared without regard to letter case, blanks
// around names and values are trimmed, lines beginning with ";" or "#" are
// comments, and the last value wins. The value is taken as the bytes the file
// holds, so the compiler that encrypts the pages and the program that reads
// them always agree. The password is never shown, printed or logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dictionary {

inline constexpr const char* kDefaultArchivePassword = "73064918250462839157";
inline constexpr const char* kSettingsFileName = "dictionary.ini";

// The password an ini text sets, or nothing when it sets none. A section line
// without its "]" or an empty password value is a problem: it is described in
// *problem ("line 3: the archive password is empty") when problem is given,
// and otherwise passed over (an empty value sets nothing).
std::optional<std::string> ArchivePasswordFromIni(std::string_view text, std::string* problem = nullptr);

// The password of folder/dictionary.ini, or the default when that file is
// missing, cannot be read or sets none. For the program and the tools that
// read pages: a damaged settings file never keeps them from starting.
std::string ArchivePasswordBeside(const std::filesystem::path& folder);

}  // namespace dictionary
