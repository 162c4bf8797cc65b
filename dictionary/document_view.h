// A rich-text view without a window, over the document model of the RTF
// reader: the text the page view holds (paragraphs joined by one '\n' each,
// so offsets count as in the view). With no layout, a display line is a
// paragraph, scrolling does nothing and there is no clipboard. Serves the
// terminal tools and the measurements of the look-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dictionary/rich_text_view.h"

namespace dictionary {

class DocumentView : public RichTextView {
public:
    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;
    int TextLength() const override { return static_cast<int>(text_.size()); }
    int SelStart() const override { return sel_start_; }
    void SetSelStart(int offset) override;
    int SelLength() const override { return sel_length_; }
    void SetSelLength(int length) override;
    void SetFocus() override {}
    int FindText(std::string_view text, int start, int length, SearchOptions options) const override;
    int LineFromChar(int offset) const override;
    void ScrollLines(int) override {}
    void CopyToClipboard() override {}
    bool IsParagraphStart(int offset) const override;
    // Visits the paragraph starts only.
    int FindAtParagraphStart(std::string_view text, int start, int length) const override;
    // Visits the paragraphs, each compared whole.
    int FindWholeParagraph(std::string_view text, int start, int length) const override;

    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
    std::vector<int> paragraph_starts_;  // ascending; 0 first
    int sel_start_ = 0;
    int sel_length_ = 0;
};

}  // namespace dictionary
