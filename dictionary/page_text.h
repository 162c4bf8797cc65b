// The text a view shows, as the searches of the dictionary see it: UTF-16,
// one unit per position, paragraphs joined by one '\n' each (the paragraph
// mark, one position). Every view (the window's, the terminal tools', the
// tests') holds its text in this class, so a word found in one is found at
// the same offset in all of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dictionary {

struct SearchOptions {
    bool whole_word = false;  // the hit is neither preceded nor followed by a letter or digit
    bool match_case = false;  // without it, letter case is ignored in every script
};

class PageText {
public:
    // The one paragraph mark: the reader's model never holds it inside a paragraph.
    static constexpr char16_t kParagraphMark = u'\n';
    // The white space a paragraph may carry at its ends, which the
    // whole-paragraph search ignores: every Unicode white space character
    // (tabs, blanks, no-break and fixed-width spaces, U+0085, line and
    // paragraph separators) and the zero-width space.
    static bool IsBlank(char16_t unit);
    // A search pattern from code page 1251 bytes, one unit per byte.
    static std::u16string FromCp1251(std::string_view text);
    // Whether the text of one paragraph (without its mark), blanks trimmed at
    // both ends, equals pattern, letter case ignored by the case folding of
    // the find. Returns where the pattern begins in the paragraph (the number
    // of blanks before it), or -1.
    static int MatchWholeParagraph(std::u16string_view paragraph, std::u16string_view pattern);

    PageText();
    explicit PageText(std::u16string units);

    const std::u16string& Units() const { return units_; }
    int Length() const { return static_cast<int>(units_.size()); }
    // Ascending, 0 first: offset 0 and every offset after a paragraph mark.
    const std::vector<int>& ParagraphStarts() const { return starts_; }
    bool IsParagraphStart(int offset) const;
    // The paragraph (index into ParagraphStarts) that holds the offset; a
    // paragraph mark belongs to the paragraph it ends.
    int ParagraphOf(int offset) const;

    // In each search, the hit starts at or after start and ends within
    // start + length (the range may run past the end of the text, which ends
    // it); a negative start counts from 0. -1 when there is none.
    //
    // The first occurrence of pattern.
    int Find(std::u16string_view pattern, long long start, long long length, SearchOptions options) const;
    // The first occurrence that begins a paragraph and stands as a whole
    // word, letter case ignored.
    int FindAtParagraphStart(std::u16string_view pattern, long long start, long long length) const;
    // The start of the first paragraph, starting at or after start, that is
    // pattern alone with blanks at its ends, letter case ignored, the
    // pattern lying within the range. Where the pattern itself begins in it
    // goes to *word when given.
    int FindWholeParagraph(std::u16string_view pattern, long long start, long long length, int* word = nullptr) const;

    std::size_t MemoryBytes() const;

private:
    std::u16string units_;
    std::vector<int> starts_;
};

}  // namespace dictionary
