/*
 * Finds a text in a page view and selects it, for the word look-up and for the Find dialog. The
 * look-up tries a paragraph equal to the word, then a paragraph beginning with it, then the text
 * anywhere, and scrolls further when the hit lies low. The dialog makes one search, onward from
 * the current selection, and reports a miss through a callback.
 */
#include "dictionary/find_in_page.h"

#include <algorithm>

#include "platform/text_search.h"

namespace dictionary {

namespace {

// Selects [offset, offset + length) with the focus in the view.
void SelectHit(RichTextView& view, int offset, int length) {
    // The length comes last because setting the start may reset it, as DocumentView does.
    view.SetFocus();
    view.SetSelStart(offset);
    view.SetSelLength(length);
}

}  // namespace

int FindInView(RichTextView& view, std::string_view text) {
    view.SetFocus();
    view.SetSelStart(0);
    const int length = view.TextLength();
    const int start = view.SelStart() + view.SelLength();
    if (text.empty()) return -1;

    // This yields the paragraph's start, so the next search looks for the word from there. The
    // range keeps its old end: with start 0, length 100 and p = 30, 70 units remain.
    int p = view.FindWholeParagraph(text, start, length);
    // The word itself, past the blanks the paragraph may begin with.
    if (p >= 0) p = view.FindText(text, p, static_cast<int>(std::max<long long>(0, static_cast<long long>(start) + length - p)), SearchOptions{});
    if (p < 0) p = view.FindAtParagraphStart(text, start, length);
    if (p < 0) p = view.FindText(text, start, length, SearchOptions{});
    if (p < 0) return -1;

    SelectHit(view, p, static_cast<int>(text.size()));
    if (view.LineFromChar(view.SelStart()) > kLookUpScrollThresholdLine) view.ScrollLines(kLookUpExtraScrollLines);
    return p;
}

bool IsParagraphBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\u00A0' || (unit >= u'\u2000' && unit <= u'\u200B') ||
           unit == u'\u2028' || unit == u'\u202F' || unit == u'\u3000';
}

// Returns the number of leading blanks, or -1. For "  Word " and "word" it trims to four units,
// matches them without regard to case and returns 2. Blanks inside the paragraph are not skipped.
int MatchWholeParagraph(std::u16string_view paragraph, std::u16string_view pattern) {
    if (pattern.empty() || paragraph.size() < pattern.size()) return -1;
    std::size_t leading = 0;
    while (leading < paragraph.size() && IsParagraphBlank(paragraph[leading])) ++leading;
    paragraph.remove_prefix(leading);
    while (!paragraph.empty() && IsParagraphBlank(paragraph.back())) paragraph.remove_suffix(1);
    if (paragraph.size() != pattern.size()) return -1;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (platform::FoldCase(paragraph[i]) != platform::FoldCase(pattern[i])) return -1;
    return static_cast<int>(leading);
}

std::string NotFoundMessage(std::string_view find_text) {
    // The four pieces, in code page 1251: Слово " | the text | "не найдено | CR.
    std::string message = "\xD1\xEB\xEE\xE2\xEE \"";  // Слово "
    // The text is inserted byte for byte, so it must be in code page 1251 like the pieces around
    // it.
    message += find_text;
    message += "\"\xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE";  // "не найдено
    message += '\r';
    return message;
}

int FindDialog2Find(RichTextView& view, const FindDialogState& dialog,
                    const std::function<void(const std::string&)>& show_message) {
    // The direction is deliberately ignored: the search always runs forward.
    const SearchOptions options{.whole_word = dialog.whole_word, .match_case = dialog.match_case};
    const int length = view.TextLength();
    // Starting after the selection lets a repeated search move on to the next hit.
    const int start = view.SelStart() + view.SelLength();
    const int p = dialog.find_text.empty() ? -1 : view.FindText(dialog.find_text, start, length, options);
    if (p >= 0) {
        SelectHit(view, p, static_cast<int>(dialog.find_text.size()));
        return p;
    }
    // An empty search text counts as not found too. The selection stays as it was.
    if (show_message) show_message(NotFoundMessage(dialog.find_text));
    return -1;
}

}  // namespace dictionary
