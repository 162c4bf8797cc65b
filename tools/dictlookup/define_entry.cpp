/*
 * Cuts one entry out of a page by searching the view for headwords. FindEntryRange turns a table
 * row into offsets and leaves the row's headword selected; EntryText turns such offsets into UTF-8
 * and changes nothing in the view.
 */
#include "tools/dictlookup/define_entry.h"

#include <algorithm>

#include "dictionary/find_in_page.h"
#include "platform/code_page_decoder.h"

namespace dictlookup {

std::optional<EntryRange> FindEntryRange(dictionary::RichTextView& view, const dictionary::WordTable& words,
                                         std::size_t row) {
    const std::string headword(words.CellAt(row, dictionary::WordTable::kHeadword));
    const std::string_view code = words.CellAt(row, dictionary::WordTable::kPageCode);
    const int start = dictionary::FindInView(view, headword);
    if (start < 0) return std::nullopt;
    // The end of the text stands unless a later row of the page gives a nearer end. With the start
    // at 120, a next headword found at 40 is passed over and one found at 310 makes the range
    // [120, 310).
    EntryRange range{start, view.TextLength()};
    for (std::size_t line = row + 1; line < words.RowCount(); ++line) {
        if (words.CellAt(line, dictionary::WordTable::kPageCode) != code) continue;
        const std::string next(words.CellAt(line, dictionary::WordTable::kHeadword));
        if (next.empty() || next == headword) continue;
        const int p = dictionary::FindInView(view, next);
        if (p > start) {
            range.end = p;
            break;
        }
    }
    // The look-up of the next headword moved the selection; the entry's own stays.
    view.SetSelStart(start);
    // A 1251 headword has one byte per character, so its byte count serves as the selection
    // length.
    view.SetSelLength(static_cast<int>(headword.size()));
    return range;
}

std::string EntryText(const dictionary::DocumentView& view, EntryRange range) {
    const std::u16string& text = view.Text();
    const auto start = static_cast<std::size_t>(std::clamp(range.start, 0, view.TextLength()));
    const auto end = static_cast<std::size_t>(std::clamp(range.end, range.start, view.TextLength()));
    std::u16string entry = text.substr(start, end - start);
    // Done before the trimming, so that line breaks at the end of the entry are stripped too.
    std::replace(entry.begin(), entry.end(), u'\u2028', u'\n');
    while (!entry.empty() && entry.back() == u'\n') entry.pop_back();
    return platform::Utf16ToUtf8(entry);
}

}  // namespace dictlookup
