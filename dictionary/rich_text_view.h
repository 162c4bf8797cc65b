// What the dictionary needs of a rich-text view (the page view RichEdit1 and
// the article view RichEdit2). The window implements it with a widget that
// lays out only the paragraphs it shows or is asked about; the terminal
// tools with DocumentView, which has no layout. Either holds its text as a
// PageText, on which every search runs: the view itself only selects,
// scrolls and counts display lines.
//
// Offsets count the view's characters from 0, each paragraph end as one
// character.
#pragma once

#include <string>
#include <string_view>

#include "dictionary/page_text.h"

namespace dictionary {

class RichTextView {
public:
    virtual ~RichTextView() = default;

    // Loads a document from bytes: RTF when they begin with "{\rtf", plain
    // text in code page 1251 otherwise. The view shows it from its top.
    virtual void LoadFromBytes(std::string_view bytes) = 0;
    // Loads a file the same way; raises platform::EInOutError when the file
    // cannot be opened or read, leaving the view's text as it was.
    virtual void LoadFromFile(const std::string& path) = 0;

    // The text shown.
    virtual const PageText& Content() const = 0;

    virtual int SelStart() const = 0;
    // Collapses the selection to an empty one at the offset; the view keeps
    // the caret visible, scrolling as needed.
    virtual void SetSelStart(int offset) = 0;
    virtual int SelLength() const = 0;
    virtual void SetSelLength(int length) = 0;
    virtual void SetFocus() = 0;

    // Index of the display line (from 0, wrapped lines counted) that holds the offset.
    virtual int LineFromChar(int offset) const = 0;
    // Scrolls the view down by whole display lines.
    virtual void ScrollLines(int lines) = 0;
    // Copies the selection to the clipboard; leaves the clipboard alone when
    // nothing is selected.
    virtual void CopyToClipboard() = 0;

    // The searches of Content() with a pattern in code page 1251 bytes.
    int TextLength() const { return Content().Length(); }
    int FindText(std::string_view text, int start, int length, SearchOptions options) const {
        return Content().Find(PageText::FromCp1251(text), start, length, options);
    }
    bool IsParagraphStart(int offset) const { return Content().IsParagraphStart(offset); }
    int FindAtParagraphStart(std::string_view text, int start, int length) const {
        return Content().FindAtParagraphStart(PageText::FromCp1251(text), start, length);
    }
    int FindWholeParagraph(std::string_view text, int start, int length) const {
        return Content().FindWholeParagraph(PageText::FromCp1251(text), start, length);
    }
};

}  // namespace dictionary
