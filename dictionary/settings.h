// The one setting of the dictionary: the password of the page archives. It is
// read, never written, from an optional dictionary.ini beside the program:
//
//   [archive]
//   password=73064918250462839157
//
// Section and key names are compared without regard to letter case, blanks
// around names and values are trimmed, lines beginning with ";" or "#" are
// comments, and the last value wins. A UTF-8 byte-order mark at the start and
// CR LF line ends are read like a plain file; a section, a key or a line that
// is not understood is a problem to tell, never passed over in silence. The value is taken as the bytes the file
// holds, so the compiler that encrypts the pages and the program that reads
// them always agree. The password is never shown, printed or logged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dictionary {

inline constexpr const char* kDefaultArchivePassword = "73064918250462839157";
inline constexpr const char* kSettingsFileName = "dictionary.ini";

// The password an ini text sets, or nothing when it sets none. A section line
// without its "]", an unknown section or key, a key before any section, a
// line that is no section, key or comment, or an empty password value is a
// problem: the first is described in *problem ("line 3: the archive password
// is empty") when problem is given; the rest of the file is read all the same
// (an empty value sets nothing). No message ever holds a value.
std::optional<std::string> ArchivePasswordFromIni(std::string_view text, std::string* problem = nullptr);

// A settings file is a few lines; a larger file is refused before it is read.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;  // 1 MiB

// The text of a settings file, under the byte file's rules: a regular file
// only (a folder, a FIFO, a device such as a link to /dev/zero is refused
// without waiting and without reading), at most kMaxSettingsBytes. Raises
// platform::EInOutError whose text names the file and says why
// ("PATH: not a regular file (a FIFO, a device or a socket)").
std::string ReadSettingsFile(const std::string& path);

// The password of folder/dictionary.ini (folder: the system's bytes, with or
// without a trailing "/"), or the default when that file is missing or sets
// none. A file that is there but cannot be read gives the default as well,
// and its failure ("PATH: larger than 1 MiB") in *problem when problem is
// given: a damaged settings file never keeps the program from starting. A
// file read whose lines are not all understood gives what it sets, and its
// first problem ("PATH:3: unknown key 'pasword' in [archive] ...").
std::string ArchivePasswordBeside(const std::string& folder, std::string* problem = nullptr);

}  // namespace dictionary
