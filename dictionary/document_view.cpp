/*
 * Holds a page as plain UTF-16 text and answers selection, line and search requests by offsets
 * into it. Loading replaces the text, clears the selection and rebuilds the ascending list of
 * paragraph starts, which the two paragraph searches enter by binary search. Search texts arrive
 * in code page 1251 and become one UTF-16 unit per byte, so a pattern is as long as its source
 * text.
 */
#include "dictionary/document_view.h"

#include "dictionary/find_in_page.h"
#include "dictionary/page_viewer.h"

#include <algorithm>

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"
#include "platform/text_search.h"

namespace dictionary {

void DocumentView::LoadFromBytes(std::string_view bytes) {
    text_ = platform::ReadRtf(bytes).PlainText();
    sel_start_ = sel_length_ = 0;
    // Offset 0 is a start even in an empty text. "ab\ncd" gives 0 and 3; a final '\n' adds a start
    // equal to the text length.
    paragraph_starts_.assign(1, 0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == u'\n') paragraph_starts_.push_back(static_cast<int>(i + 1));
    }
}

// The page view's bound: no document this view shows is larger than a page.
void DocumentView::LoadFromFile(const std::string& path) {
    LoadFromBytes(platform::ReadBoundedFile(path, kPageStreamLimit));
}

void DocumentView::SetSelStart(int offset) {
    // Moving the start drops the selected length, so callers set the start first and the length
    // after it.
    sel_start_ = std::clamp(offset, 0, TextLength());
    sel_length_ = 0;
}

void DocumentView::SetSelLength(int length) { sel_length_ = std::clamp(length, 0, TextLength() - sel_start_); }

namespace {

std::u16string Pattern(std::string_view text) {
    std::u16string pattern;
    pattern.reserve(text.size());
    for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
    return pattern;
}

}  // namespace

int DocumentView::FindAtParagraphStart(std::string_view text, int start, int length) const {
    const std::u16string pattern = Pattern(text);
    if (pattern.empty() || length <= 0) return -1;
    // The sum is made in long long, since start + length could overflow an int.
    const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
    const platform::TextSearchOptions whole_word{.whole_word = true, .match_case = false};
    for (auto it = std::lower_bound(paragraph_starts_.begin(), paragraph_starts_.end(), start); it != paragraph_starts_.end(); ++it) {
        const long long p = *it;
        if (p + static_cast<long long>(pattern.size()) > end) break;
        // The window is exactly as long as the pattern, so a match can only lie at p itself.
        if (platform::FindInText(text_, pattern, p, static_cast<long long>(pattern.size()), whole_word) == p) return *it;
    }
    return -1;
}

int DocumentView::FindWholeParagraph(std::string_view text, int start, int length) const {
    const std::u16string pattern = Pattern(text);
    if (pattern.empty() || length <= 0) return -1;
    const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
    for (auto it = std::lower_bound(paragraph_starts_.begin(), paragraph_starts_.end(), start); it != paragraph_starts_.end(); ++it) {
        const long long p = *it;
        // The last paragraph has no '\n' after it, so next is set as if one stood at the end of
        // the text. In "ab\ncd" the second paragraph has p = 3 and next = 6, hence length 2.
        if (p + static_cast<long long>(pattern.size()) > end) break;
        // The paragraph runs to the character before the next start (its end), or to the end of the text.
        const long long next = std::next(it) == paragraph_starts_.end() ? TextLength() + 1 : *std::next(it);
        const std::u16string_view paragraph(text_.data() + p, static_cast<std::size_t>(next - 1 - p));
        const int leading = MatchWholeParagraph(paragraph, pattern);
        // The match itself, past the leading blanks, must end within the range, but the result is
        // the paragraph's start, blanks included.
        if (leading >= 0 && p + leading + static_cast<long long>(pattern.size()) <= end) return *it;
    }
    return -1;
}

int DocumentView::FindText(std::string_view text, int start, int length, SearchOptions options) const {
    const std::u16string pattern = Pattern(text);
    return platform::FindInText(text_, pattern, start, length, {options.whole_word, options.match_case});
}

int DocumentView::LineFromChar(int offset) const {
    const auto end = text_.begin() + std::clamp(offset, 0, TextLength());
    return static_cast<int>(std::count(text_.begin(), end, u'\n'));
}

bool DocumentView::IsParagraphStart(int offset) const {
    return offset == 0 || (offset > 0 && offset <= TextLength() && text_[static_cast<std::size_t>(offset) - 1] == u'\n');
}

}  // namespace dictionary
