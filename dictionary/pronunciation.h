// What the pronunciation speaks: the selected text, or the headword of the
// entry at the caret, and only English text (Latin letters). The speech
// engine itself lives in the program; this is the rule, testable without it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/index_tables.h"

namespace dictionary {

// Whether text is English to speak: at least one Latin letter, and nothing
// but Latin letters (with their accented forms), digits, white space and
// punctuation. A Cyrillic word, a transcription ([kæb] holds IPA letters)
// or any other script is refused.
bool IsEnglishText(std::u16string_view text);

// The text without its transcriptions: what stands in square brackets goes,
// with its brackets ("cat [kæt] n." gives "cat  n."); an unclosed "[" takes
// the rest, an unopened "]" what is before it (a selection that begins or
// ends inside one).
std::u16string WithoutTranscriptions(std::u16string_view text);

// The text with white space trimmed at both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// The headwords of the word table (column 0), upper-cased by the 1251 rules,
// sorted, for the question "is this paragraph an entry's heading".
class HeadwordIndex {
public:
    explicit HeadwordIndex(const WordTable& words);
    // Whether the text (UTF-16, as the view holds it) is a headword, letter
    // case ignored; a text that code page 1251 cannot hold never is.
    bool Contains(std::u16string_view text) const;
    std::size_t Size() const { return headwords_.size(); }

private:
    std::vector<std::string> headwords_;
};

// Paragraphs longer than this are never taken for a heading (the longest
// headword of the Mueller dictionary is some 60 characters).
inline constexpr std::size_t kLongestHeading = 256;

// The headword of the entry that holds the caret: the nearest paragraph at or
// before the caret's own whose whole text (blanks trimmed) is a headword,
// as the pages write each entry's heading on a paragraph of its own, or
// whose text before " — " is one, as a term article writes its lines
// ("agio — ажио, лаж").
// page_text holds the paragraphs joined by '\n'. Nothing when no heading
// stands before the caret.
std::optional<std::u16string> HeadwordAtCaret(std::u16string_view page_text, int caret, const HeadwordIndex& headwords);

// What «Произнести» speaks in a view: the selection (without transcriptions,
// trimmed) when there is one, else the headword at the caret; nothing when
// that is not English text.
std::optional<std::u16string> TextToPronounce(std::u16string_view page_text, int selection_start, int selection_length,
                                              const HeadwordIndex& headwords);

}  // namespace dictionary
