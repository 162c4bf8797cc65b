// The page viewer's archive reader: the main window's TUnZIP component, set
// up as the window loads it (FileSpec "*.*", comment buffer 2000,
// one password: the archive password setting), with no event handlers, so
// every failure of an extraction stays silent and shows as an empty page.
#pragma once

#include <string>

#include "dictionary/page_viewer.h"
#include "unzip/UnZIP.h"

namespace dictionary {

inline constexpr int kPageReaderCommentBufferSize = 2000;

class UnZipPageExtractor : public PageExtractor {
public:
    explicit UnZipPageExtractor(const std::string& password);

    void SetArchiveFile(const std::string& path) override { UnZIP1.SetArchiveFile(path); }
    void ExtractToStream(const std::string& entry_name, platform::MemoryStream* stream) override {
        UnZIP1.ExtractToStream(entry_name, stream);
    }

    unzip::TUnZIP UnZIP1;
};

}  // namespace dictionary
