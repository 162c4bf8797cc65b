// What the dictionary needs of a rich-text view (the page view RichEdit1 and
// the article view RichEdit2). The Qt program implements it with a view that
// lays out only the paragraphs it shows or is asked about; the tests of
// dictionary/ implement it over the plain document model.
//
// Offsets count the view's characters from 0, each paragraph end as one
// character.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace dictionary {

struct SearchOptions {
    bool whole_word = false;  // the hit is neither preceded nor followed by a letter or digit
    bool match_case = false;  // without it, letter case is ignored in every script
};

class RichTextView {
public:
    virtual ~RichTextView() = default;

    // Loads a document from bytes: RTF when they begin with "{\rtf", plain
    // text in code page 1251 otherwise. The view shows it from its top.
    virtual void LoadFromBytes(std::string_view bytes) = 0;
    // Loads a file the same way; raises platform::EInOutError when the file
    // cannot be opened or read, leaving the view's text as it was.
    virtual void LoadFromFile(const std::string& path) = 0;

    virtual int TextLength() const = 0;
    virtual int SelStart() const = 0;
    // Collapses the selection to an empty one at the offset; the view keeps
    // the caret visible, scrolling as needed.
    virtual void SetSelStart(int offset) = 0;
    virtual int SelLength() const = 0;
    virtual void SetSelLength(int length) = 0;
    virtual void SetFocus() = 0;

    // Offset of the first occurrence of text (code page 1251 bytes) at or after
    // start within length characters (the range may run past the end of the
    // text, which ends it), or -1.
    virtual int FindText(std::string_view text, int start, int length, SearchOptions options) const = 0;
    // Index of the display line (from 0, wrapped lines counted) that holds the offset.
    virtual int LineFromChar(int offset) const = 0;
    // Scrolls the view down by whole display lines.
    virtual void ScrollLines(int lines) = 0;
    // Whether the offset is the first character of a paragraph (offset 0, or
    // the character after a paragraph end). Views that know their paragraphs
    // override it; the fallback takes the start of a display line, which every
    // paragraph start is, but so is the start of a wrapped line.
    virtual bool IsParagraphStart(int offset) const {
        return offset == 0 || (offset > 0 && LineFromChar(offset - 1) != LineFromChar(offset));
    }
    // Offset of the first occurrence of text at or after start within length
    // characters that begins a paragraph and stands as a whole word, letter
    // case ignored, or -1. The fallback steps through the whole-word
    // occurrences; a view that can visit its paragraphs directly overrides it.
    virtual int FindAtParagraphStart(std::string_view text, int start, int length) const {
        const SearchOptions whole_word{.whole_word = true, .match_case = false};
        const long long end = static_cast<long long>(start) + length;
        for (long long from = start; from < end;) {
            const int p = FindText(text, static_cast<int>(from), static_cast<int>(end - from), whole_word);
            if (p < 0) return -1;
            if (IsParagraphStart(p)) return p;
            from = static_cast<long long>(p) + 1;
        }
        return -1;
    }
    // Offset of the first paragraph starting at or after start, within length
    // characters, whose whole text with white space at its ends trimmed equals
    // text, letter case ignored, or -1. The fallback probes the whole-word
    // occurrences of text and the characters around them through FindText and
    // IsParagraphStart, one character at a time; a view that can read its
    // paragraphs overrides it.
    virtual int FindWholeParagraph(std::string_view text, int start, int length) const {
        if (text.empty() || length <= 0) return -1;
        const long long first = start < 0 ? 0 : start;
        const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
        // The white space of code page 1251 a paragraph may carry at its ends:
        // blank, tab, no-break space.
        auto is_blank = [this](long long at) {
            const SearchOptions exact{.whole_word = false, .match_case = true};
            for (const std::string_view blank : {std::string_view(" "), std::string_view("\t"), std::string_view("\xA0")})
                if (FindText(blank, static_cast<int>(at), 1, exact) == at) return true;
            return false;
        };
        const SearchOptions whole_word{.whole_word = true, .match_case = false};
        for (long long from = first; from < end;) {
            const int p = FindText(text, static_cast<int>(from), static_cast<int>(end - from), whole_word);
            if (p < 0) return -1;
            long long paragraph = p;
            while (paragraph > first && !IsParagraphStart(static_cast<int>(paragraph)) && is_blank(paragraph - 1)) --paragraph;
            long long after = static_cast<long long>(p) + static_cast<long long>(text.size());
            while (after < TextLength() && is_blank(after)) ++after;
            // Nothing but blanks on either side up to the paragraph's start and
            // end (the character at `after` ends it, or the text ends there).
            if (IsParagraphStart(static_cast<int>(paragraph)) &&
                (after >= TextLength() || IsParagraphStart(static_cast<int>(after) + 1)))
                return static_cast<int>(paragraph);
            from = static_cast<long long>(p) + 1;
        }
        return -1;
    }
    // Copies the selection to the clipboard; leaves the clipboard alone when
    // nothing is selected.
    virtual void CopyToClipboard() = 0;
};

}  // namespace dictionary
