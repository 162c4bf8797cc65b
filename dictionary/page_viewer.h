// The page viewer: one dictionary page at a time in the page view. A page is
// the single entry <code>.rtf of the archive data/page/<code>.cd, extracted
// into a fresh memory stream on every request (nothing is cached).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dictionary/rich_text_view.h"

namespace platform {
class MemoryStream;
}

namespace dictionary {

// What the viewer needs of the archive reader: assigning the archive runs a
// fresh kind detection; the extraction appends the entry's bytes to the stream
// and rewinds it, absorbing every failure of the archive.
class PageExtractor {
public:
    virtual ~PageExtractor() = default;
    virtual void SetArchiveFile(const std::string& path) = 0;
    virtual void ExtractToStream(const std::string& entry_name, platform::MemoryStream* stream) = 0;
};

// A page larger than this is cut off where the stream refuses to grow.
inline constexpr std::size_t kPageStreamLimit = 64u * 1024 * 1024;

// The first page shown at start-up.
inline constexpr const char* kFirstPage = "010.cd";

// "010.cd" -> "010.rtf": the file name without its last 3 characters, then ".rtf".
std::string EntryNameOf(const std::string& file);

// Whether a name from the index files names a file inside its folder: not
// empty, no path separator ("/" or "\", which the archive reader also takes
// as one), no NUL, and not "." or "..". Any other name would let an index
// file point the program at a file elsewhere.
bool IsPlainFileName(const std::string& name);

// The sorted listing of the page folder: ordinary files only (no folders, no
// hidden files), names in ascending order with the letters a to z taken as A
// to Z. Raises platform::EInOutError when the folder cannot be listed.
std::vector<std::string> ListPageFolder(const std::string& folder);

// The index previous/next moves to from current in the listing (which must not
// be empty): the last item equal to current (letters a to z folded) or 0, then
// one step, kept inside the listing.
std::size_t PreviousPageIndex(const std::vector<std::string>& listing, const std::string& current);
std::size_t NextPageIndex(const std::vector<std::string>& listing, const std::string& current);

class PageViewer {
public:
    // data_folder: the folder holding cfg/, page/ and term/ (DataRoot + "data/"),
    // with a trailing separator.
    PageViewer(PageExtractor& extractor, RichTextView& view, std::string data_folder);

    // Reads the listing of data_folder + "page/" (once, at start-up). On a
    // failure the listing stays empty and the failure is raised.
    void ListPages();
    void SetListing(std::vector<std::string> listing) { listing_ = std::move(listing); }
    const std::vector<std::string>& Listing() const { return listing_; }

    // Shows the page of an archive file name ("040.cd"). A request that arrives
    // while a page is being extracted (the reader lets window messages run
    // meanwhile) is ignored: the reader's state is process-wide, so a second
    // extraction must never start. Returns whether the page was requested.
    bool ShowPage(const std::string& file);
    // The search form: nothing happens when code + ".cd" is the current page.
    bool ShowPageOfCode(const std::string& code);
    bool PreviousPage();  // LMDMMButton7Click
    bool NextPage();      // LMDMMButton8Click

    // The archive file name of the page last requested; empty until the first.
    const std::string& CurrentPage() const { return current_page_; }
    bool Extracting() const { return extracting_; }
    std::string PageFolder() const { return data_folder_ + "page/"; }

private:
    PageExtractor& extractor_;
    RichTextView& view_;
    std::string data_folder_;
    std::vector<std::string> listing_;
    std::string current_page_;
    bool extracting_ = false;
};

}  // namespace dictionary
