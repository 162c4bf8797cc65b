// The page view as it was before the lazily laid-out view: one QTextEdit
// holding the whole page as a QTextDocument, laid out down to the last word
// on every load. Kept unchanged as the baseline the window benchmarks measure
// the program's view against; nothing of the program uses it.
#pragma once

#include <QTextEdit>

#include "dictionary/rich_text_view.h"
#include "platform/rtf_reader.h"

class QTextDocument;

class BaselineTextView : public QTextEdit, public dictionary::RichTextView {
    Q_OBJECT
public:
    explicit BaselineTextView(QWidget* parent = nullptr);

    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;

    const dictionary::PageText& Content() const override { return content_; }
    int SelStart() const override;
    void SetSelStart(int offset) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    void SetFocus() override;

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

    QTextDocument* own_document_ = nullptr;
    dictionary::PageText content_;  // the model's text, which every search reads  // the document shown, built by ShowDocument
};

// Builds a QTextDocument from the model, without a view: paragraphs become
// blocks, runs become text with their character format. The text of block k
// is paragraph k's, so an offset counts the same in the model and the document.
void BaselineBuildTextDocument(const platform::RtfDocument& model, QTextDocument& document);
