#include "bench/baseline/baseline_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "dictionary/page_viewer.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/text_search.h"

namespace {

// RTF lengths are twips (1/20 point); Qt's block margins are pixels, at the
// 96 dots per inch the pages were laid out for: 1 pixel = 15 twips.
constexpr double kTwipsPerPixel = 15.0;

QString ToQString(const std::u16string& text) {
    // A straight copy: QString::fromUtf16 would drop a leading U+FEFF and shift
    // every offset after it.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QTextCharFormat CharFormat(const platform::RtfCharFormat& f, const platform::RtfDocument& model) {
    QTextCharFormat format;
    if (f.font >= 0 && f.font < static_cast<int>(model.fonts.size()) && !model.fonts[f.font].name.empty())
        format.setFontFamilies({QString::fromStdString(model.fonts[f.font].name)});
    if (f.size_half_points > 0) format.setFontPointSize(f.size_half_points / 2.0);
    if (f.bold) format.setFontWeight(QFont::Bold);
    if (f.italic) format.setFontItalic(true);
    if (f.underline) format.setFontUnderline(true);
    if (f.strike) format.setFontStrikeOut(true);
    if (f.has_colour) format.setForeground(QColor::fromRgb(static_cast<QRgb>(f.colour)));
    if (f.vertical > 0) format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (f.vertical < 0) format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return format;
}

QTextBlockFormat BlockFormat(const platform::RtfParagraphFormat& p) {
    QTextBlockFormat format;
    switch (p.alignment) {
    case platform::RtfAlignment::kLeft: format.setAlignment(Qt::AlignLeft); break;
    case platform::RtfAlignment::kRight: format.setAlignment(Qt::AlignRight); break;
    case platform::RtfAlignment::kCentre: format.setAlignment(Qt::AlignHCenter); break;
    case platform::RtfAlignment::kJustify: format.setAlignment(Qt::AlignJustify); break;
    }
    if (p.left_indent) format.setLeftMargin(std::max(0, p.left_indent) / kTwipsPerPixel);
    if (p.right_indent) format.setRightMargin(std::max(0, p.right_indent) / kTwipsPerPixel);
    if (p.first_line_indent) format.setTextIndent(p.first_line_indent / kTwipsPerPixel);
    if (p.space_before) format.setTopMargin(p.space_before / kTwipsPerPixel);
    if (p.space_after) format.setBottomMargin(p.space_after / kTwipsPerPixel);
    return format;
}

}  // namespace

void BaselineBuildTextDocument(const platform::RtfDocument& model, QTextDocument& document) {
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    // Pages repeat a handful of formats: the last few built are kept.
    struct Cached {
        platform::RtfCharFormat key;
        QTextCharFormat format;
    };
    std::vector<Cached> cache;
    auto char_format = [&](const platform::RtfCharFormat& key) -> const QTextCharFormat& {
        for (const auto& entry : cache)
            if (entry.key == key) return entry.format;
        if (cache.size() >= 16) cache.erase(cache.begin());
        cache.push_back({key, CharFormat(key, model)});
        return cache.back().format;
    };

    // One edit block: the document announces one change at the end instead
    // of one per inserted run.
    cursor.beginEditBlock();
    bool first = true;
    for (const auto& paragraph : model.paragraphs) {
        const QTextBlockFormat block = BlockFormat(paragraph.format);
        if (first) {
            cursor.setBlockFormat(block);
            first = false;
        } else {
            cursor.insertBlock(block, QTextCharFormat());
        }
        for (const auto& run : paragraph.runs) cursor.insertText(ToQString(run.text), char_format(run.format));
    }
    cursor.endEditBlock();
}

BaselineTextView::BaselineTextView(QWidget* parent) : QTextEdit(parent) {
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

void BaselineTextView::LoadFromBytes(std::string_view bytes) { ShowDocument(platform::ReadRtf(bytes)); }

void BaselineTextView::LoadFromFile(const std::string& path) {
    // Read first: a file that cannot be read leaves the view as it was. A
    // file beyond the page stream's limit is refused, not read into memory.
    const std::string bytes = platform::ReadWholeFile(path, dictionary::kPageStreamLimit);
    LoadFromBytes(bytes);
}

namespace {

// No word of a dictionary page is this long. A longer stretch without a break
// opportunity (hostile bytes, a page of one endless "word") makes the
// layout's search for a word boundary cost time quadratic in its length, so
// such a document wraps anywhere instead.
constexpr std::size_t kLongestWrappedWord = 1000;

std::size_t LongestUnbrokenStretch(const platform::RtfDocument& model) {
    std::size_t longest = 0;
    for (const auto& paragraph : model.paragraphs) {
        std::size_t stretch = 0;
        for (const auto& run : paragraph.runs) {
            for (const char16_t unit : run.text) {
                stretch = QChar(unit).isSpace() ? 0 : stretch + 1;
                longest = std::max(longest, stretch);
            }
        }
    }
    return longest;
}

}  // namespace

void BaselineTextView::ShowDocument(const platform::RtfDocument& model) {
    const QTextOption::WrapMode wrap = LongestUnbrokenStretch(model) > kLongestWrappedWord
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    auto* fresh = new QTextDocument(this);
    // The mode goes to the new document before it is shown, never to the old
    // one (whose relayout in the other mode could be the slow one).
    QTextOption option = fresh->defaultTextOption();
    option.setWrapMode(wrap);
    fresh->setDefaultTextOption(option);
    fresh->setDefaultFont(font());
    BaselineBuildTextDocument(model, *fresh);
    content_ = dictionary::PageText(model.PlainText());
    QTextDocument* old = own_document_;
    setDocument(fresh);
    setWordWrapMode(wrap);
    own_document_ = fresh;
    delete old;
    setUndoRedoEnabled(false);
    QTextCursor top(fresh);
    setTextCursor(top);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

int BaselineTextView::ClampOffset(int offset) const { return std::clamp(offset, 0, TextLength()); }

int BaselineTextView::SelStart() const { return textCursor().selectionStart(); }

int BaselineTextView::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void BaselineTextView::SetSelStart(int offset) {
    QTextCursor cursor(document());
    cursor.setPosition(ClampOffset(offset));
    setTextCursor(cursor);
    ensureCursorVisible();
    // On the first display line the view goes back to its very top, margin
    // included, as a caret at the start of a page shows it.
    if (LineFromChar(cursor.position()) == 0) verticalScrollBar()->setValue(0);
}

void BaselineTextView::SetSelLength(int length) {
    const int start = SelStart();
    QTextCursor cursor(document());
    cursor.setPosition(start);
    const long long end = static_cast<long long>(start) + std::max(length, 0);
    cursor.setPosition(ClampOffset(static_cast<int>(std::min<long long>(end, TextLength()))), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void BaselineTextView::SetFocus() { setFocus(Qt::OtherFocusReason); }

int BaselineTextView::LineFromChar(int offset) const {
    QTextDocument* doc = document();
    const QTextBlock target = doc->findBlock(ClampOffset(offset));
    if (!target.isValid()) return 0;
    // Lays the document out up to the block, so every line before it is known.
    doc->documentLayout()->blockBoundingRect(target);
    int line = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && block != target; block = block.next())
        line += block.isVisible() ? std::max(block.layout()->lineCount(), 1) : 0;
    const QTextLine in_block = target.layout()->lineForTextPosition(ClampOffset(offset) - target.position());
    return line + (in_block.isValid() ? in_block.lineNumber() : 0);
}

int BaselineTextView::LineAtY(double y) const {
    QTextDocument* doc = document();
    auto* layout = doc->documentLayout();
    int line = 0;
    int last = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* text_layout = block.layout();
        const int count = std::max(text_layout->lineCount(), 1);
        if (box.bottom() <= y) {
            line += count;
            last = line - 1;
            continue;
        }
        for (int i = 0; i < text_layout->lineCount(); ++i) {
            const QTextLine text_line = text_layout->lineAt(i);
            if (box.top() + text_line.y() + text_line.height() > y) return line + i;
        }
        return line + count - 1;
    }
    return last;
}

double BaselineTextView::LineTop(int line) const {
    QTextDocument* doc = document();
    auto* layout = doc->documentLayout();
    int first_of_block = 0;
    double top = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* text_layout = block.layout();
        const int count = std::max(text_layout->lineCount(), 1);
        if (line < first_of_block + count) {
            const int i = line - first_of_block;
            return box.top() + (i < text_layout->lineCount() ? text_layout->lineAt(i).y() : 0);
        }
        first_of_block += count;
        top = box.top();
    }
    return top;
}

int BaselineTextView::FirstVisibleLine() const { return LineAtY(verticalScrollBar()->value()); }

void BaselineTextView::ScrollLines(int lines) {
    if (lines == 0) return;
    // No count of all lines first: that would lay the whole document out.
    // LineTop stops at the last line, and the scroll bar at its maximum.
    const long long target = std::clamp<long long>(static_cast<long long>(FirstVisibleLine()) + lines, 0, INT_MAX);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(static_cast<int>(std::ceil(LineTop(static_cast<int>(target)))));
}

void BaselineTextView::CopyToClipboard() {
    if (textCursor().hasSelection()) copy();
}
