// Stand-in page view until the rich-text view lands: plain text only.
#pragma once

#include <QTextEdit>

#include "dictionary/rich_text_view.h"

// Both the widget on the screen and the view interface: most overrides translate to QTextEdit's
// cursor and document, which hold all the state, so the class has no fields to keep in step.
class InterimTextView : public QTextEdit, public dictionary::RichTextView {
public:
    explicit InterimTextView(QWidget* parent);
    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;
    int TextLength() const override;
    int SelStart() const override;
    void SetSelStart(int offset) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    // Differs from QWidget's setFocus only in the case of its first letter.
    void SetFocus() override { setFocus(); }
    int FindText(std::string_view text, int start, int length, dictionary::SearchOptions options) const override;
    int LineFromChar(int offset) const override;
    void ScrollLines(int lines) override;
    void CopyToClipboard() override;
};
