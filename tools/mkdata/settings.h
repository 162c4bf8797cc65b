// The archive password for the compiler: read from a settings file with the
// same rules as the program (dictionary/settings.h), but strictly, so that a
// damaged file stops the build with its line instead of encrypting the pages
// with a password the user did not mean. The password is never printed.
#pragma once

#include <filesystem>
#include <string>

namespace mkdata {

// The password of a settings file, or the default when the file sets none.
// A file that cannot be read, a section line without its "]" or an empty
// password value is an error naming the file and the line.
std::string ArchivePasswordFromFile(const std::filesystem::path& path);

}  // namespace mkdata
