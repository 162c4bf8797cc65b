// Where `dictlookup define` finds a headword's entry on its page: from where
// the automatic look-up selects the headword to where it selects the next
// headword of the same page in table order, or to the page's end. Kept apart
// from the command so that it needs nothing but a view and the word table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dictionary/document_view.h"
#include "dictionary/index_tables.h"
#include "dictionary/rich_text_view.h"

namespace dictlookup {

struct EntryRange {
    int start = 0;  // view offsets; the entry is [start, end)
    int end = 0;
};

// The entry of the headword of `row` in the view, which shows that row's
// page; nullopt when the look-up finds the headword nowhere on it. Rows
// right after it with the same headword are entries of the same word (May
// and may) and belong to it. The entry ends at the landing of the first
// following row of the page that lands after its start: a row whose landing
// does not (a headword written twice on the page) cannot end it.
std::optional<EntryRange> FindEntryRange(dictionary::RichTextView& view, const dictionary::WordTable& words,
                                         std::size_t row);

// The range's text as define prints it: UTF-8, a line break inside a
// paragraph as a line end, no line ends after the last line.
std::string EntryText(const dictionary::DocumentView& view, EntryRange range);

}  // namespace dictlookup
