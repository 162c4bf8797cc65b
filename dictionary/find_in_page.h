// Text search inside a shown document: the automatic look-up that follows a
// double-click on a search hit, and the user's find-next of the find dialog.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dictionary/rich_text_view.h"

namespace dictionary {

// A hit far down the document is scrolled this many lines further, so that it
// is not left on the bottom line of the view ...
inline constexpr int kLookUpExtraScrollLines = 10;
// ... when its display line index is above this one.
inline constexpr int kLookUpScrollThresholdLine = 20;

// The automatic look-up of a headword (or a term) in a view: the caret goes to
// the top, then, letter case ignored, the first of these is selected:
//   1. the word of the first paragraph that holds nothing but the word (white
//      space at its ends aside): the heading of the word's own entry, which
//      pages and articles write as a paragraph of its own;
//   2. else the first occurrence that begins a paragraph and stands as a whole
//      word: an entry that starts with its headword ("act: deed") rather than
//      "act" inside "abstract";
//   3. else the first occurrence anywhere (inside words too).
// Rule 1 comes first because an example under an earlier entry may begin
// with the word too: "the ten tables" under "table" before the entry "the".
// With no occurrence at all nothing is selected and nothing is said. The
// rules run on the view's PageText (white space as PageText::IsBlank has
// it); the view is asked only to select and scroll. Returns the offset
// selected, or -1.
int FindInView(RichTextView& view, std::string_view text);

// What the user's find dialog keeps between uses.
struct FindDialogState {
    std::string find_text;   // code page 1251
    bool down = true;        // shown to the user; the search always runs forward
    bool whole_word = false;
    bool match_case = false;
};

// The not-found text: Слово "<text>"не найдено followed by a carriage return,
// in code page 1251.
std::string NotFoundMessage(std::string_view find_text);

// Find-next of the user's dialog: searches forward from the end of the current
// selection; a hit is selected (no extra scrolling), otherwise show_message
// gets the not-found text and the selection stays. There is no wrap-around.
// Returns the offset selected, or -1.
int FindDialog2Find(RichTextView& view, const FindDialogState& dialog,
                    const std::function<void(const std::string&)>& show_message);

}  // namespace dictionary
