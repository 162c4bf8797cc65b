// What a double-click on a search hit does: a headword hit (prefix or
// crossword search) opens the page that holds the headword and selects it
// there; a term hit (dictionary search) opens the term article in the article
// panel and selects the term in it. The selecting is the automatic look-up of
// find_in_page.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/page_viewer.h"
#include "dictionary/rich_text_view.h"
#include "dictionary/word_search.h"

namespace dictionary {

// A term article is a few kilobytes of text; the largest the program reads.
inline constexpr std::size_t kMaxTermArticleBytes = std::size_t{16} << 20;

// The bytes of a term article file: a regular file of at most
// kMaxTermArticleBytes. Raises platform::EInOutError "Cannot open file
// <path>: <why>" for anything else (missing, a folder, a FIFO or a device,
// larger), without waiting on it or reading it into memory.
std::string ReadTermArticle(const std::string& path);

// The chosen item of a result list: the selected item; of several the last
// one; with none selected item 0. Nothing for an empty list.
std::optional<std::size_t> ChosenItem(std::size_t count, const std::vector<std::size_t>& selected);

class SearchHits {
public:
    // data_folder: the folder holding cfg/, page/ and term/, with a trailing separator.
    SearchHits(PageViewer& pages, RichTextView& page_view, RichTextView& article_view, std::string data_folder);

    // ListBoxEndDblClick and ListBoxEndCrossDblClick: show the page of the
    // chosen hit (not reloaded when it is the page shown), then look up its
    // headword there (for a crossword hit the headword, not the crossword
    // form). While a page is being extracted the double-click is ignored.
    void PrefixHitDblClick(const std::vector<PrefixHit>& hits, const std::vector<std::size_t>& selected);
    void CrosswordHitDblClick(const std::vector<CrosswordHit>& hits, const std::vector<std::size_t>& selected);

    // ListBoxEndBDblClick: show_article_panel makes the article panel visible,
    // then the article is shown (ShowArticle) and the term looked up in it.
    void TermHitDblClick(const std::vector<TermHit>& hits, const std::vector<std::size_t>& selected,
                         const std::function<void()>& show_article_panel);

    // Loads data/term/<number>.txt into the article view unless number is the
    // current article. The current article is set before the file is read, so
    // after a failure (raised on, the view keeps its text) it names the failed
    // number and the same term is not tried again.
    void ShowArticle(const std::string& number);

    const std::string& CurrentArticle() const { return current_article_; }
    // The find texts of the two hidden find dialogs, overwritten before each look-up.
    const std::string& PageFindText() const { return page_find_text_; }
    const std::string& ArticleFindText() const { return article_find_text_; }

private:
    void OpenPageHit(std::string_view page_code, std::string_view headword);

    PageViewer& pages_;
    RichTextView& page_view_;
    RichTextView& article_view_;
    std::string data_folder_;
    std::string current_article_;
    std::string page_find_text_;
    std::string article_find_text_;
};

}  // namespace dictionary
