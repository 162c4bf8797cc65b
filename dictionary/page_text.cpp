/*
 * Keeps a view's text together with the ascending offsets at which its paragraphs begin, and
 * answers searches with an offset or -1. The constructor scans once for paragraph marks and no
 * method alters the text or the starts later, so lookups can bisect the list. The paragraph
 * searches step through the starts and test one candidate at each.
 */
#include "dictionary/page_text.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/text_search.h"

namespace dictionary {

bool PageText::IsBlank(char16_t unit) {
    // Unicode's White_Space property, and U+200B, which shows as nothing.
    switch (unit) {
    case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u' ':
    case u'\u0085': case u'\u00A0': case u'\u1680':
    case u'\u2028': case u'\u2029': case u'\u202F': case u'\u205F': case u'\u3000':
        return true;
    default:
        return unit >= u'\u2000' && unit <= u'\u200B';
    }
}

std::u16string PageText::FromCp1251(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (const char c : text) units.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
    return units;
}

int PageText::MatchWholeParagraph(std::u16string_view paragraph, std::u16string_view pattern) {
    if (pattern.empty() || paragraph.size() < pattern.size()) return -1;
    std::size_t leading = 0;
    while (leading < paragraph.size() && IsBlank(paragraph[leading])) ++leading;
    paragraph.remove_prefix(leading);
    while (!paragraph.empty() && IsBlank(paragraph.back())) paragraph.remove_suffix(1);
    // Folding compares unit by unit, so only equal lengths can match. The pattern itself is not
    // trimmed: with a blank at either end it matches no paragraph.
    if (paragraph.size() != pattern.size()) return -1;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (platform::FoldCase(paragraph[i]) != platform::FoldCase(pattern[i])) return -1;
    return static_cast<int>(leading);
}

PageText::PageText() : starts_{0} {}

PageText::PageText(std::u16string units) : units_(std::move(units)), starts_{0} {
    // A mark at the very end opens an empty last paragraph: "ab\ncd\n" gives the starts 0, 3 and
    // 6.
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (units_[i] == kParagraphMark) starts_.push_back(static_cast<int>(i + 1));
}

bool PageText::IsParagraphStart(int offset) const { return std::binary_search(starts_.begin(), starts_.end(), offset); }

int PageText::ParagraphOf(int offset) const {
    // One step back from the first start past the offset: with starts 0 and 3, offset 2 (the mark)
    // finds 3 and yields paragraph 0. A negative offset also yields 0.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return it == starts_.begin() ? 0 : static_cast<int>(it - starts_.begin()) - 1;
}

int PageText::Find(std::u16string_view pattern, long long start, long long length, SearchOptions options) const {
    return platform::FindInText(units_, pattern, start, length, {options.whole_word, options.match_case});
}

int PageText::FindAtParagraphStart(std::u16string_view pattern, long long start, long long length) const {
    if (pattern.empty() || length <= 0) return -1;
    const auto m = static_cast<long long>(pattern.size());
    const long long end = std::min<long long>(start + length, Length());
    const SearchOptions whole_word{.whole_word = true, .match_case = false};
    for (auto it = std::lower_bound(starts_.begin(), starts_.end(), std::max<long long>(start, 0)); it != starts_.end(); ++it) {
        const long long p = *it;
        // Starts ascend, so once the pattern no longer fits before end, no later paragraph can
        // hold it.
        if (p + m > end) break;
        // The range is exactly as long as the pattern, which leaves p as the only possible hit.
        if (Find(pattern, p, m, whole_word) == p) return *it;
    }
    return -1;
}

int PageText::FindWholeParagraph(std::u16string_view pattern, long long start, long long length, int* word) const {
    if (pattern.empty() || length <= 0) return -1;
    const auto m = static_cast<long long>(pattern.size());
    const long long end = std::min<long long>(start + length, Length());
    for (auto it = std::lower_bound(starts_.begin(), starts_.end(), std::max<long long>(start, 0)); it != starts_.end(); ++it) {
        const long long p = *it;
        if (p + m > end) break;
        // The paragraph runs to the character before the next start (its mark), or to the end of the text.
        const long long next = std::next(it) == starts_.end() ? Length() + 1 : *std::next(it);
        // For "cat" in "a\n cat \nb", p is 2 and next is 8: the 5 units " cat " are compared, 2 is
        // returned and *word becomes 3.
        const std::u16string_view paragraph(units_.data() + p, static_cast<std::size_t>(next - 1 - p));
        const int leading = MatchWholeParagraph(paragraph, pattern);
        // Only the pattern must fit the range; blanks after it may run past end. Without a hit
        // *word stays untouched.
        if (leading >= 0 && p + leading + m <= end) {
            if (word) *word = static_cast<int>(p + leading);
            return *it;
        }
    }
    return -1;
}

std::size_t PageText::MemoryBytes() const { return units_.capacity() * sizeof(char16_t) + starts_.capacity() * sizeof(int); }

}  // namespace dictionary
