// Find over a view's text (UTF-16, one unit per position, a paragraph end one
// position) with the two options of the find dialog: whole word and match case.
#pragma once

#include <string_view>

namespace platform {

struct TextSearchOptions {
    bool whole_word = false;  // neither preceded nor followed by a letter or digit
    bool match_case = false;  // without it, letter case is ignored in every script
};

// Offset of the first occurrence of pattern that starts at or after start and
// ends within start + length (the range may run past the end of the text,
// which ends it), or -1. An empty pattern, a negative length or a start past
// the end finds nothing; a negative start counts from 0.
int FindInText(std::u16string_view text, std::u16string_view pattern, long long start, long long length,
               TextSearchOptions options);

// The case-folded (lower-case) form of a UTF-16 unit, by the Unicode case
// mapping of the Basic Multilingual Plane.
char16_t FoldCase(char16_t unit);

// True for a letter or digit of any script (the Basic Multilingual Plane).
bool IsLetterOrDigit(char16_t unit);

}  // namespace platform
