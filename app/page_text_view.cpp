/*
 * Searches by paragraph instead of by occurrence. Both finders turn the code page 1251 text into
 * UTF-16, walk the document's blocks from the start of the range and test each block once. One
 * wants the text as a whole word at the paragraph's first character, the other leaves the
 * comparison to MatchWholeParagraph. Either returns the paragraph's own offset, or -1.
 */
#include "app/page_text_view.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <string>

#include "dictionary/find_in_page.h"
#include "platform/codepage.h"
#include "platform/text_search.h"

bool PageTextView::IsParagraphStart(int offset) const {
    // TextLength itself is let through because an empty last paragraph starts exactly there.
    if (offset < 0 || offset > TextLength()) return false;
    const QTextBlock block = document()->findBlock(offset);
    return block.isValid() && block.position() == offset;
}

int PageTextView::FindAtParagraphStart(std::string_view text, int start, int length) const {
    if (text.empty() || length <= 0) return -1;
    std::u16string pattern;
    pattern.reserve(text.size());
    for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));

    // The same characters FindText searches (a block end is U+2029), read once.
    const QString raw = document()->toRawText();
    const auto size = std::min<qsizetype>(raw.size(), TextLength());
    // The view only points into raw, so raw must stay alive and unchanged for as long as it is
    // searched.
    const std::u16string_view all(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(size));
    const long long first = std::max(start, 0);
    const long long end = std::min<long long>(static_cast<long long>(start) + length, size);
    const platform::TextSearchOptions whole_word{.whole_word = true, .match_case = false};
    for (QTextBlock block = document()->findBlock(static_cast<int>(first)); block.isValid(); block = block.next()) {
        const long long p = block.position();
        // findBlock gives the block containing first, which may begin before it; such a start lies
        // outside the range.
        if (p < first) continue;
        // Block positions ascend, so once one does not fit, no later one can: with end 20 and a
        // pattern of 5, a block at 16 would need 21.
        if (p + static_cast<long long>(pattern.size()) > end) break;
        // A hit that starts exactly at the paragraph's start, with the search's
        // own case folding and word rule.
        if (platform::FindInText(all, pattern, p, static_cast<long long>(pattern.size()), whole_word) == p)
            return static_cast<int>(p);
    }
    return -1;
}

int PageTextView::FindWholeParagraph(std::string_view text, int start, int length) const {
    if (text.empty() || length <= 0) return -1;
    std::u16string pattern;
    pattern.reserve(text.size());
    for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));

    const QString raw = document()->toRawText();
    const auto size = std::min<qsizetype>(raw.size(), TextLength());
    const std::u16string_view all(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(size));
    const long long first = std::max(start, 0);
    const long long end = std::min<long long>(static_cast<long long>(start) + length, size);
    for (QTextBlock block = document()->findBlock(static_cast<int>(first)); block.isValid(); block = block.next()) {
        const long long p = block.position();
        if (p < first) continue;
        if (p + static_cast<long long>(pattern.size()) > end) break;
        // A block's length counts its end (U+2029) too.
        const long long text_length = std::min<long long>(block.length() - 1, size - p);
        // Only this paragraph is too short; later ones may still match, so the walk goes on.
        if (text_length < static_cast<long long>(pattern.size())) continue;
        const int leading =
            dictionary::MatchWholeParagraph(all.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(text_length)), pattern);
        // leading is how far into the paragraph the match begins. With p 100, leading 2 and a
        // pattern of 5, the range must reach 107, yet the result is 100.
        if (leading >= 0 && p + leading + static_cast<long long>(pattern.size()) <= end) return static_cast<int>(p);
    }
    return -1;
}
