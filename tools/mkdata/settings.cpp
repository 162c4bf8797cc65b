#include "tools/mkdata/settings.h"

#include "dictionary/settings.h"
#include "tools/mkdata/mkdata_error.h"

#include <fstream>
#include <sstream>

namespace mkdata {

std::string ArchivePasswordFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MkdataError(path.string() + ": cannot open the settings file");
    std::ostringstream text;
    text << in.rdbuf();
    std::string problem;
    auto password = dictionary::ArchivePasswordFromIni(text.str(), &problem);
    if (!problem.empty()) {
        // "line N: ..." becomes "FILE:N: ...", the form of every other mkdata error.
        throw MkdataError(path.string() + ":" + problem.substr(5));
    }
    return password.value_or(dictionary::kDefaultArchivePassword);
}

}  // namespace mkdata
