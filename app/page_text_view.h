// The page and article views of the main window: the rich-text view, which
// also knows its paragraphs (one text block each), so the automatic look-up
// visits the paragraph starts directly instead of every occurrence of a word.
#pragma once

#include "app/rich_text_view.h"

class PageTextView : public RichTextViewWidget {
    Q_OBJECT
public:
    using RichTextViewWidget::RichTextViewWidget;

    bool IsParagraphStart(int offset) const override;
    int FindAtParagraphStart(std::string_view text, int start, int length) const override;
    int FindWholeParagraph(std::string_view text, int start, int length) const override;
};
