#include "dictionary/search_hits.h"

#include "dictionary/find_in_page.h"

#include <cerrno>

#include "platform/byte_file.h"

namespace dictionary {

std::optional<std::size_t> ChosenItem(std::size_t count, const std::vector<std::size_t>& selected) {
    if (count == 0) return std::nullopt;
    // Of several selected items the last one in list order; none selected: item 0.
    std::size_t chosen = 0;
    for (std::size_t index : selected) {
        if (index < count && index > chosen) chosen = index;
    }
    return chosen;
}

SearchHits::SearchHits(PageViewer& pages, RichTextView& page_view, RichTextView& article_view, std::string data_folder)
    : pages_(pages), page_view_(page_view), article_view_(article_view), data_folder_(std::move(data_folder)) {}

void SearchHits::OpenPageHit(std::string_view page_code, std::string_view headword) {
    pages_.ShowPageOfCode(std::string(page_code));
    page_find_text_ = std::string(headword);
    FindInView(page_view_, page_find_text_);
}

void SearchHits::PrefixHitDblClick(const std::vector<PrefixHit>& hits, const std::vector<std::size_t>& selected) {
    if (pages_.Extracting()) return;
    const std::optional<std::size_t> k = ChosenItem(hits.size(), selected);
    if (!k) return;
    OpenPageHit(hits[*k].page_code, hits[*k].headword);
}

void SearchHits::CrosswordHitDblClick(const std::vector<CrosswordHit>& hits, const std::vector<std::size_t>& selected) {
    if (pages_.Extracting()) return;
    const std::optional<std::size_t> k = ChosenItem(hits.size(), selected);
    if (!k) return;
    OpenPageHit(hits[*k].page_code, hits[*k].headword);
}

void SearchHits::TermHitDblClick(const std::vector<TermHit>& hits, const std::vector<std::size_t>& selected,
                                 const std::function<void()>& show_article_panel) {
    const std::optional<std::size_t> k = ChosenItem(hits.size(), selected);
    if (!k) return;
    const std::string number(hits[*k].article_number);
    const std::string word(hits[*k].term);
    if (show_article_panel) show_article_panel();
    ShowArticle(number);
    article_find_text_ = word;
    FindInView(article_view_, article_find_text_);
}

void SearchHits::ShowArticle(const std::string& number) {
    if (number == current_article_) return;
    current_article_ = number;
    const std::string path = data_folder_ + "term/" + number + ".txt";
    // An article number that is not a plain file name names no article file.
    if (!IsPlainFileName(number + ".txt")) throw platform::EInOutError(ENOENT, "Cannot open file " + path);
    // Read here, with the article's own bound, rather than by the view's
    // LoadFromFile (whose bound is a page's): a failure raises before the view
    // is touched, so it keeps its text.
    article_view_.LoadFromBytes(ReadTermArticle(path));
}

std::string ReadTermArticle(const std::string& path) {
    try {
        return platform::ReadBoundedFile(path, kMaxTermArticleBytes);
    } catch (const platform::EInOutError& error) {
        throw platform::EInOutError(error.ErrorCode(), "Cannot open file " + std::string(error.what()));
    }
}

}  // namespace dictionary
