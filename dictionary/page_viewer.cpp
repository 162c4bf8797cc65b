#include "dictionary/page_viewer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/byte_file.h"
#include "platform/memory_stream.h"

namespace dictionary {

namespace {

// Only a to z are folded, as the listing and the page comparison do it; other
// bytes compare as they are.
std::string AsciiUpper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::size_t CurrentIndex(const std::vector<std::string>& listing, const std::string& current) {
    const std::string wanted = AsciiUpper(current);
    std::size_t index = 0;
    for (std::size_t k = 0; k < listing.size(); ++k) {
        if (AsciiUpper(listing[k]) == wanted) index = k;  // the last equal item wins
    }
    return index;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string EntryNameOf(const std::string& file) {
    const std::size_t keep = file.size() >= 3 ? file.size() - 3 : 0;
    return file.substr(0, keep) + ".rtf";
}

std::vector<std::string> ListPageFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    if (error) throw platform::EInOutError(error.value(), error.message() + ": " + folder);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : it) {
        std::error_code status_error;
        if (!entry.is_regular_file(status_error)) continue;  // folders, devices, broken links
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files
        names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AsciiUpper(a) < AsciiUpper(b);
    });
    return names;
}

std::size_t PreviousPageIndex(const std::vector<std::string>& listing, const std::string& current) {
    const std::size_t i = CurrentIndex(listing, current);
    return i < 2 ? 0 : i - 1;
}

std::size_t NextPageIndex(const std::vector<std::string>& listing, const std::string& current) {
    const std::size_t i = CurrentIndex(listing, current);
    const std::size_t count = listing.size();
    // i + 1 > count - 2 means i + 1 is at or past the last item.
    return i + 1 + 2 > count ? count - 1 : i + 1;
}

PageViewer::PageViewer(PageExtractor& extractor, RichTextView& view, std::string data_folder)
    : extractor_(extractor), view_(view), data_folder_(std::move(data_folder)) {}

void PageViewer::ListPages() {
    listing_.clear();
    listing_ = ListPageFolder(PageFolder());
}

bool PageViewer::ShowPage(const std::string& file) {
    if (extracting_) return false;
    current_page_ = file;  // set first, so that after a failure it names the failed page
    const std::string entry = EntryNameOf(file);

    struct ExtractingFlag {
        bool& flag;
        explicit ExtractingFlag(bool& f) : flag(f) { flag = true; }
        ~ExtractingFlag() { flag = false; }
    };
    // The stream lives for this one page and is released on every way out.
    platform::MemoryStream stream(kPageStreamLimit);
    // A name that is not a plain file name names no page archive: an empty page.
    if (IsPlainFileName(file)) {
        ExtractingFlag guard(extracting_);
        // Assigned before every extraction, also for the same archive, so that
        // every walk starts from a fresh detection.
        extractor_.SetArchiveFile(PageFolder() + file);
        extractor_.ExtractToStream(entry, &stream);
    }
    view_.LoadFromBytes(stream.View());
    return true;
}

bool PageViewer::ShowPageOfCode(const std::string& code) {
    if (extracting_) return false;
    const std::string file = code + ".cd";
    if (file == current_page_) return false;
    return ShowPage(file);
}

bool PageViewer::PreviousPage() {
    if (listing_.empty() || extracting_) return false;
    return ShowPage(listing_[PreviousPageIndex(listing_, current_page_)]);
}

bool PageViewer::NextPage() {
    if (listing_.empty() || extracting_) return false;
    return ShowPage(listing_[NextPageIndex(listing_, current_page_)]);
}

}  // namespace dictionary
