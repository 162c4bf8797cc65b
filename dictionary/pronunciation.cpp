/*
 * Picks the English text to speak from a page. A selection is stripped of bracketed parts, trimmed
 * and checked; without one, the paragraphs are walked backwards from the caret until one is, or
 * begins with, a known headword. The headword list is sorted once as upper-cased 1251 bytes, and
 * each lookup converts its text the same way, since the binary search depends on it.
 */
#include "dictionary/pronunciation.h"

#include <algorithm>

#include "dictionary/page_text.h"
#include "platform/codepage.h"

namespace dictionary {

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsBlank(char16_t c) { return c == PageText::kParagraphMark || PageText::IsBlank(c); }

// Characters an English text may hold besides its letters.
bool MayStandInEnglish(char16_t c) {
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    // An accented é (U+00E9) passes, but from U+0250 on only the two ranges below do, so ə
    // (U+0259), Cyrillic and surrogates make the whole text fail.
    if (c < 0x250) return c != 0x7F && (c < 0x80 || c >= 0xA0);  // ASCII, Latin-1 and Latin Extended A and B
    if (c >= 0x1E00 && c <= 0x1EFF) return true;                  // Latin Extended Additional
    return c >= 0x2000 && c <= 0x206F;                            // general punctuation: dashes, quotes, spaces
}

}  // namespace

bool IsEnglishText(std::u16string_view text) {
    bool letter = false;
    for (const char16_t c : text) {
        if (!MayStandInEnglish(c)) return false;
        letter = letter || IsAsciiLetter(c);
    }
    return letter;
}

std::u16string WithoutTranscriptions(std::u16string_view text) {
    // An unopened "]": everything before it lay inside a transcription.
    const std::size_t first_open = text.find(u'[');
    const std::size_t first_close = text.find(u']');
    // npos is the largest value, so this also holds when there is no "[" at all. "æt] n. [kæt"
    // loses its first 3 units here and ends as " n. ".
    if (first_close != std::u16string_view::npos && first_close < first_open) text.remove_prefix(first_close + 1);
    std::u16string kept;
    kept.reserve(text.size());
    bool inside = false;
    for (const char16_t c : text) {
        if (!inside && c == u'[') {
            inside = true;
        } else if (inside && c == u']') {
            // Brackets do not nest: the first "]" closes, whatever was opened inside, so "[a[b]c]"
            // leaves "c]".
            inside = false;
        } else if (!inside) {
            kept.push_back(c);
        }
    }
    return kept;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

HeadwordIndex::HeadwordIndex(const WordTable& words) {
    headwords_.reserve(words.RowCount());
    for (std::size_t line = 0; line < words.RowCount(); ++line) {
        const std::string_view cell = words.CellAt(line, 0);
        // One byte is one character in 1251, so this limit is the same as the one Contains puts on
        // UTF-16 units.
        if (!cell.empty() && cell.size() <= kLongestHeading) headwords_.push_back(platform::UpperCase1251(cell));
    }
    // Sorting comes first because unique drops only neighbouring duplicates.
    std::sort(headwords_.begin(), headwords_.end());
    headwords_.erase(std::unique(headwords_.begin(), headwords_.end()), headwords_.end());
}

bool HeadwordIndex::Contains(std::u16string_view text) const {
    if (text.empty() || text.size() > kLongestHeading) return false;
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        const std::optional<unsigned char> byte = platform::UnicodeToCp1251(c);
        if (!byte) return false;
        bytes.push_back(static_cast<char>(*byte));
    }
    return std::binary_search(headwords_.begin(), headwords_.end(), platform::UpperCase1251(bytes));
}

std::optional<std::u16string> HeadwordAtCaret(std::u16string_view page_text, int caret, const HeadwordIndex& headwords) {
    if (caret < 0) return std::nullopt;
    std::size_t end = std::min(static_cast<std::size_t>(caret), page_text.size());
    // The end of the caret's own paragraph, so that a caret inside a heading counts.
    while (end < page_text.size() && page_text[end] != u'\n') ++end;
    // Paragraphs from the caret's backwards; each is looked at once.
    for (;;) {
        std::size_t start = end;
        while (start > 0 && page_text[start - 1] != u'\n') --start;
        std::u16string_view paragraph = TrimBlanks(page_text.substr(start, end - start));
        // A line of a term article: "headword — translation".
        const std::size_t dash = paragraph.substr(0, kLongestHeading + 3).find(u" \u2014 ");
        if (dash != std::u16string_view::npos && headwords.Contains(TrimBlanks(paragraph.substr(0, dash))))
            paragraph = TrimBlanks(paragraph.substr(0, dash));
        if (paragraph.size() <= kLongestHeading && headwords.Contains(paragraph)) {
            // The nearest heading decides, even when it is not English: walking on would speak the
            // headword of a different entry. The result keeps the page's own letter case.
            if (!IsEnglishText(paragraph)) return std::nullopt;
            return std::u16string(paragraph);
        }
        if (start == 0) return std::nullopt;
        end = start - 1;  // the paragraph end before this paragraph
    }
}

std::optional<std::u16string> TextToPronounce(std::u16string_view page_text, int selection_start, int selection_length,
                                              const HeadwordIndex& headwords) {
    if (selection_start < 0 || static_cast<std::size_t>(selection_start) > page_text.size()) return std::nullopt;
    if (selection_length > 0) {
        const std::size_t length =
            std::min(static_cast<std::size_t>(selection_length), page_text.size() - static_cast<std::size_t>(selection_start));
        // Needs a name of its own: the trimmed view below points into it.
        const std::u16string without = WithoutTranscriptions(page_text.substr(static_cast<std::size_t>(selection_start), length));
        const std::u16string_view selected = TrimBlanks(without);
        // A refused selection does not fall back to the caret's headword. One lying wholly in
        // brackets is empty by now and is refused too, for lack of a letter.
        if (!IsEnglishText(selected)) return std::nullopt;
        return std::u16string(selected);
    }
    return HeadwordAtCaret(page_text, selection_start, headwords);
}

}  // namespace dictionary
