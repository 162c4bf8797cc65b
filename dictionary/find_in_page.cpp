#include "dictionary/find_in_page.h"

namespace dictionary {

namespace {

// Selects [offset, offset + length) with the focus in the view.
void SelectHit(RichTextView& view, int offset, int length) {
    // The length comes last because setting the start may reset it, as DocumentView does.
    view.SetFocus();
    view.SetSelStart(offset);
    view.SetSelLength(length);
}

// The offset of the look-up's hit in the page, or -1.
int LookUp(const PageText& page, std::u16string_view word) {
    const int length = page.Length();
    int hit = -1;
    // The word itself, past the blanks its paragraph may begin with.
    if (page.FindWholeParagraph(word, 0, length, &hit) >= 0) return hit;
    hit = page.FindAtParagraphStart(word, 0, length);
    if (hit >= 0) return hit;
    return page.Find(word, 0, length, SearchOptions{});
}

}  // namespace

int FindInView(RichTextView& view, std::string_view text) {
    view.SetFocus();
    view.SetSelStart(0);
    if (text.empty()) return -1;
    const int p = LookUp(view.Content(), PageText::FromCp1251(text));
    if (p < 0) return -1;

    SelectHit(view, p, static_cast<int>(text.size()));
    if (view.LineFromChar(view.SelStart()) > kLookUpScrollThresholdLine) view.ScrollLines(kLookUpExtraScrollLines);
    return p;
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
    const int start = view.SelStart() + view.SelLength();
    const int p = dialog.find_text.empty()
                      ? -1
                      : view.Content().Find(PageText::FromCp1251(dialog.find_text), start, view.TextLength(), options);
    if (p >= 0) {
        SelectHit(view, p, static_cast<int>(dialog.find_text.size()));
        return p;
    }
    if (show_message) show_message(NotFoundMessage(dialog.find_text));
    return -1;
}

}  // namespace dictionary
