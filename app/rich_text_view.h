// The rich-text view of the page (RichEdit1) and of the term articles
// (RichEdit2): a QTextEdit that shows what platform::ReadRtf makes of a page
// and offers the operations the dictionary uses. The user may type into it;
// nothing typed is kept beyond the next load, and nothing is ever saved.
#pragma once

#include <QTextEdit>

#include "dictionary/rich_text_view.h"
#include "platform/rtf_reader.h"

class QTextDocument;

class RichTextViewWidget : public QTextEdit, public dictionary::RichTextView {
    Q_OBJECT
public:
    explicit RichTextViewWidget(QWidget* parent = nullptr);

    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;

    int TextLength() const override;
    int SelStart() const override;
    void SetSelStart(int offset) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    void SetFocus() override;

    int FindText(std::string_view text, int start, int length, dictionary::SearchOptions options) const override;
    int LineFromChar(int offset) const override;
    void ScrollLines(int lines) override;
    void CopyToClipboard() override;

    // Shows a document model (what LoadFromBytes does after reading).
    void ShowDocument(const platform::RtfDocument& model);
    // The index of the display line at the top of the view.
    int FirstVisibleLine() const;

private:
    // The display line whose box holds the document coordinate y (the last
    // line when y lies below them all), and the top of a display line.
    int LineAtY(double y) const;
    double LineTop(int line) const;
    int ClampOffset(int offset) const;

    QTextDocument* own_document_ = nullptr;  // the document shown, built by ShowDocument
};

// Builds a QTextDocument from the model, without a view: paragraphs become
// blocks, runs become text with their character format. The text of block k
// is paragraph k's, so an offset counts the same in the model and the document.
void BuildTextDocument(const platform::RtfDocument& model, QTextDocument& document);
