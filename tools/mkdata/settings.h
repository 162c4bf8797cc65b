// The archive password: the one setting of the program, read from the
// optional dictionary.ini beside its executable ("[archive]" section, key
// "password"), and by the compiler from the same file so that the archives it
// writes open in the program. The password is never printed.
#pragma once

#include <filesystem>
#include <string>

namespace mkdata {

constexpr const char* kDefaultArchivePassword = "73064918250462839157";

// The password of an ini text: the value of "password" in the section
// "[archive]" (names without regard to case, blanks around names and values
// trimmed, lines starting with ";" or "#" ignored), or the default when the
// file does not set it. An empty value is an error: an empty password never
// opens an archive.
std::string ArchivePasswordFromIni(const std::string& text, const std::string& file_name);

// Reads the file; a file that cannot be read is an error.
std::string ArchivePasswordFromFile(const std::filesystem::path& path);

}  // namespace mkdata
