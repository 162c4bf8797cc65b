/*
 * Shows code page 1251 bytes as plain text and answers selection, search and line queries over it.
 * Offsets are document positions, in which each block end takes one place. To select a range, call
 * SetSelStart first and SetSelLength after it, since the length is measured from the current
 * selection's start.
 */
#include "app/interim_text_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/byte_file.h"
#include "platform/codepage.h"

InterimTextView::InterimTextView(QWidget* parent) : QTextEdit(parent) {}

void InterimTextView::LoadFromBytes(std::string_view bytes) {
    setPlainText(QString::fromStdString(platform::Cp1251ToUtf8(bytes)));
}
void InterimTextView::LoadFromFile(const std::string& path) { LoadFromBytes(platform::ReadWholeFile(path)); }
// characterCount includes the final block's separator, so an empty document counts 1 and has
// length 0.
int InterimTextView::TextLength() const { return document()->characterCount() - 1; }
int InterimTextView::SelStart() const { return textCursor().selectionStart(); }
void InterimTextView::SetSelStart(int offset) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(offset, 0, TextLength()));
    setTextCursor(cursor);
}
int InterimTextView::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }
void InterimTextView::SetSelLength(int length) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    // The move without KeepAnchor drops the old selection and puts the anchor at its start; the
    // next move extends from there.
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + length, 0, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
int InterimTextView::FindText(std::string_view text, int start, int length, dictionary::SearchOptions options) const {
    const QString plain = toPlainText();
    const QString needle = QString::fromStdString(platform::Cp1251ToUtf8(text));
    const Qt::CaseSensitivity cs = options.match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int end = std::min<long long>(static_cast<long long>(start) + length, plain.size());
    // A hit must also end inside the range: from start 10 with length 5, a needle of 3 can begin
    // at 12 at the latest.
    for (int p = plain.indexOf(needle, start, cs); p >= 0 && p + needle.size() <= end; p = plain.indexOf(needle, p + 1, cs)) {
        // The neighbours are taken from the whole text, so a letter just past the range still
        // rejects a whole-word hit.
        if (options.whole_word && ((p > 0 && plain[p - 1].isLetterOrNumber()) ||
                                   (p + needle.size() < plain.size() && plain[p + needle.size()].isLetterOrNumber())))
            continue;
        return p;
    }
    return -1;
}
int InterimTextView::LineFromChar(int offset) const {
    int line = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (offset < block.position() + block.length()) {
            return line + (layout ? std::max(0, layout->lineForTextPosition(offset - block.position()).lineNumber()) : 0);
        }
        // Blocks above the offset add their wrapped lines, at least 1 each: after blocks of 3 and
        // 2 lines, the second line of the third block is 3 + 2 + 1 = 6.
        line += layout ? std::max(1, layout->lineCount()) : 1;
    }
    return line;
}
void InterimTextView::ScrollLines(int lines) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines * fontMetrics().lineSpacing());
}
void InterimTextView::CopyToClipboard() {
    if (textCursor().hasSelection()) copy();
}
