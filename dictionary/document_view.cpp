/*
 * Holds one page's text and a selection kept inside it: each load replaces the text and clears the
 * selection, so no old offset outlives its page.
 */
#include "dictionary/document_view.h"

#include "dictionary/page_viewer.h"

#include <algorithm>

#include "platform/byte_file.h"
#include "platform/rtf_reader.h"

namespace dictionary {

void DocumentView::LoadFromBytes(std::string_view bytes) {
    text_ = PageText(platform::ReadRtf(bytes).PlainText());
    sel_start_ = sel_length_ = 0;
}

// The page view's bound: no document this view shows is larger than a page.
void DocumentView::LoadFromFile(const std::string& path) {
    LoadFromBytes(platform::ReadBoundedFile(path, kPageStreamLimit));
}

void DocumentView::SetSelStart(int offset) {
    sel_start_ = std::clamp(offset, 0, TextLength());
    sel_length_ = 0;
}

// Bounded by what follows the start, so the start must be set first; in a text of 10 with start 7,
// a length of 5 becomes 3.
void DocumentView::SetSelLength(int length) { sel_length_ = std::clamp(length, 0, TextLength() - sel_start_); }

int DocumentView::LineFromChar(int offset) const { return text_.ParagraphOf(std::clamp(offset, 0, TextLength())); }

}  // namespace dictionary
