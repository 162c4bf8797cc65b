#include "tools/mkdata/settings.h"

#include "dictionary/settings.h"
#include "tools/mkdata/mkdata_error.h"

#include "platform/byte_file.h"

namespace mkdata {

std::string ArchivePasswordFromFile(const std::filesystem::path& path) {
    std::string text;
    try {
        text = dictionary::ReadSettingsFile(path.string());
    } catch (const platform::EInOutError& error) {
        // Why, in words: missing, a FIFO, a device, a folder, too large.
        throw MkdataError(path.string() + ": cannot open the settings file (" +
                          platform::ReadFailureText(error.ErrorCode(), dictionary::kMaxSettingsBytes) + ")");
    }
    std::string problem;
    auto password = dictionary::ArchivePasswordFromIni(text, &problem);
    if (!problem.empty()) {
        // "line N: ..." becomes "FILE:N: ...", the form of every other mkdata error.
        throw MkdataError(path.string() + ":" + problem.substr(5));
    }
    return password.value_or(dictionary::kDefaultArchivePassword);
}

}  // namespace mkdata
