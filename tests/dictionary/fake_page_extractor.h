// Stands in for the archive reader in the tests of dictionary/.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dictionary/page_viewer.h"
#include "platform/memory_stream.h"

namespace test_support {

// Stands in for the archive reader: every archive path maps to the bytes of its
// one entry; a missing archive leaves the stream empty, as the reader does.
class FakeExtractor : public dictionary::PageExtractor {
public:
    std::map<std::string, std::string> pages;  // archive path -> entry bytes
    std::vector<std::string> archives;         // every SetArchiveFile, in order
    std::vector<std::string> entries;          // every ExtractToStream, in order
    std::function<void()> during_extraction;   // a handler run by the message pump
    std::size_t last_limit = 0;
    int depth = 0, deepest = 0;

    void SetArchiveFile(const std::string& path) override {
        archives.push_back(path);
        current_ = path;
    }
    void ExtractToStream(const std::string& entry_name, platform::MemoryStream* stream) override {
        ++depth;
        deepest = std::max(deepest, depth);
        entries.push_back(entry_name);
        last_limit = stream->Limit();
        if (during_extraction) during_extraction();
        const auto it = pages.find(current_);
        if (it != pages.end() && EntryNameOf(current_) == entry_name) stream->Write(it->second.data(), it->second.size());
        stream->SetPosition(0);
        --depth;
    }

private:
    static std::string EntryNameOf(const std::string& path) {
        const std::string file = path.substr(path.rfind('/') + 1);
        return file.substr(0, file.size() - 3) + ".rtf";
    }
    std::string current_;
};

}  // namespace test_support
