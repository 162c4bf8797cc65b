// A rich-text view without a window, over the document model of the RTF
// reader: the text the page view holds (paragraphs joined by one '\n' each,
// so offsets count as in the view). With no layout, a display line is a
// paragraph, scrolling does nothing and there is no clipboard. Serves the
// terminal tools and the measurements of the look-up.
#pragma once

#include <string>
#include <string_view>

#include "dictionary/rich_text_view.h"

namespace dictionary {

class DocumentView : public RichTextView {
public:
    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;
    const PageText& Content() const override { return text_; }
    int SelStart() const override { return sel_start_; }
    void SetSelStart(int offset) override;
    int SelLength() const override { return sel_length_; }
    void SetSelLength(int length) override;
    void SetFocus() override {}
    int LineFromChar(int offset) const override;
    void ScrollLines(int) override {}
    void CopyToClipboard() override {}

    const std::u16string& Text() const { return text_.Units(); }

private:
    PageText text_;
    int sel_start_ = 0;
    int sel_length_ = 0;
};

}  // namespace dictionary
