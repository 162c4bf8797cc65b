// A page archive: a ZIP file holding the one entry "<code>.rtf", deflated and
// enciphered with the traditional PKWARE cipher under the archive password.
#pragma once

#include <filesystem>
#include <string>

namespace mkdata {

void WritePageArchive(const std::filesystem::path& path, const std::string& entry_name, const std::string& bytes,
                      const std::string& password);

}  // namespace mkdata
