// The page and article views of the main window: the rich-text view, which
// knows its paragraphs, so the automatic look-up visits the paragraph starts
// directly instead of every occurrence of a word.
#pragma once

#include "app/rich_text_view.h"

class PageTextView : public RichTextViewWidget {
    Q_OBJECT
public:
    using RichTextViewWidget::RichTextViewWidget;
};
