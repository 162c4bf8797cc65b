// The rich-text view of the page (RichEdit1) and of the term articles
// (RichEdit2): a read-only scroll area over what platform::ReadRtf makes of a
// page, offering the operations the dictionary uses and what a reader expects
// of a text view (mouse and keyboard selection, copy, scrolling).
//
// A load costs the parse plus what is on the screen. The view keeps the
// reader's paragraphs as they are (one UTF-16 text for the whole page, the
// runs' formats beside it) and lays out a paragraph with its own QTextLayout
// only when it is drawn or asked about. Paragraphs not laid out yet carry an
// estimated height, corrected when they are laid out; the scroll position is
// held as a place in a piece of text (not as a pixel), so a correction above
// the view shifts the scroll bar, never the text on the screen.
//
// A paragraph longer than kLongestPiece characters is cut into pieces, each
// laid out on its own, so that a hostile page of one endless paragraph is
// laid out a screen at a time like any other page. A cut falls after white
// space where there is some near the limit; only the line at a cut can end
// earlier than one laid out across it would.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextCharFormat>
#include <QTextOption>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dictionary/rich_text_view.h"
#include "platform/rtf_reader.h"

class QTextLayout;
class QTextLine;

// Prefix sums that stay cheap to update: a Fenwick tree.
template <typename T>
class PrefixSums {
public:
    void Assign(const std::vector<T>& values);
    void Add(std::size_t index, T delta);
    T Before(std::size_t index) const;  // sum of values [0, index)
    T Total() const { return total_; }
    // The index of the value that holds position (the largest index whose
    // prefix sum is at most position), clamped to the last index.
    std::size_t Find(T position) const;
    std::size_t Size() const { return tree_.size(); }
    std::size_t Bytes() const { return tree_.capacity() * sizeof(T); }

private:
    std::vector<T> tree_;
    T total_{};
};

class RichTextViewWidget : public QAbstractScrollArea, public dictionary::RichTextView {
    Q_OBJECT
public:
    // A paragraph longer than this is laid out in pieces of at most this many characters.
    static constexpr int kLongestPiece = 8192;

    explicit RichTextViewWidget(QWidget* parent = nullptr);
    ~RichTextViewWidget() override;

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
    bool IsParagraphStart(int offset) const override;
    int FindAtParagraphStart(std::string_view text, int start, int length) const override;
    // Offset of the first paragraph that starts at or after start, lies
    // within length characters of it and whose whole text, white space at its
    // ends trimmed, equals text (code page 1251) with letter case ignored; -1
    // otherwise. Visits the paragraph starts and compares lengths first.
    int FindWholeParagraph(std::string_view text, int start, int length) const override;

    // Shows a document model (what LoadFromBytes does after reading). The
    // moving form takes the model's text over instead of copying it.
    void ShowDocument(const platform::RtfDocument& model);
    void ShowDocument(platform::RtfDocument&& model);

    // The index of the first display line wholly at or below the top of the view.
    int FirstVisibleLine() const;
    // The text shown, paragraph ends and line breaks as '\n'.
    QString toPlainText() const;
    QString SelectedText() const;
    // Selects from anchor to position (the caret), as a drag from one to the other does.
    void Select(int anchor, int position);
    // The offset under a point of the viewport, and the box (in viewport
    // coordinates) of the display line that holds an offset.
    int OffsetAt(QPointF point) const;
    QRectF LineRect(int offset) const;
    // The point of the viewport where the caret before the offset stands, half
    // way down its line.
    QPointF PointOf(int offset) const;
    // The document coordinate of the top of the view, and of its end.
    double ViewTop() const;
    double DocumentHeight() const;

    // For the tests and the benchmarks: pieces, those whose height is exact
    // (laid out at the present width once), those kept laid out now, and the
    // bytes the view holds for the page.
    int PieceCount() const { return static_cast<int>(pieces_.size()); }
    int ParagraphCount() const { return static_cast<int>(paragraph_starts_.size()); }
    // How the piece holding the offset wraps: at word boundaries, or anywhere
    // when it holds a stretch without white space longer than any word.
    QTextOption::WrapMode WrapModeAt(int offset) const;
    // The character format in force at an offset.
    QTextCharFormat FormatAt(int offset) const;
    // Lays out every piece once (for references in tests and measurements).
    void LayOutAll() const;
    // Documents shown since the view was made (a reload counts).
    std::uint64_t Loads() const { return loads_; }
    int ExactPieceCount() const;
    int CachedLayoutCount() const { return static_cast<int>(cache_.size()); }
    std::size_t MemoryBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A stretch of one paragraph laid out on its own: the whole paragraph, or
    // one cut of a paragraph longer than kLongestPiece.
    struct Piece {
        int start = 0;             // offset of its first character
        int length = 0;            // its characters (the paragraph end is not one of them)
        int paragraph_format = 0;  // index into paragraph_formats_
        bool first = true;         // begins its paragraph
        bool last = true;          // ends its paragraph
    };
    struct Run {
        int start = 0;   // offset of its first character
        int format = 0;  // index into char_formats_
    };
    struct Cached {
        std::unique_ptr<QTextLayout> layout;
        std::uint64_t used = 0;
    };
    struct Metrics {
        double average_width = 7;
        double line_height = 16;
    };

    void TakeModel(platform::RtfDocument& model, bool may_take);
    void FreeRetiredModel();
    void Clear();
    void Reestimate();
    double TextWidth() const;
    int PieceOf(int offset) const;
    // The piece's layout, laid out at the present width and kept; its height
    // becomes exact.
    QTextLayout* LayoutOf(std::size_t piece) const;
    std::unique_ptr<QTextLayout> BuildLayout(std::size_t piece) const;
    void Record(std::size_t piece, const QTextLayout& layout) const;
    // Makes the piece's height and line count exact without keeping its layout.
    void Measure(std::size_t piece) const;
    void TrimCache() const;
    double PieceTop(std::size_t piece) const;  // document coordinate
    double PieceTopMargin(std::size_t piece) const;
    // Display lines before the piece, exact over what has been laid out.
    int LinesBefore(std::size_t piece) const;

    // The scroll position: the top of the view lies anchor_dy_ below the top of
    // piece anchor_piece_.
    void SetAnchor(std::size_t piece, double dy) const;
    // Lays out what the view shows, keeps the top inside the document and
    // brings the scroll bar up to date.
    void Settle() const;
    void SyncScrollBar() const;
    void SetViewTop(double y);
    void EnsureVisible(int offset);
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollPixels(double dy);
    int WordStart(int offset) const;
    int WordEnd(int offset) const;
    void StartSelectionFromMouse(QPointF point, bool extend);
    void ExtendDrag();  // the selection's end follows drag_point_
    QString TextBetween(int from, int to) const;

    std::u16string text_;  // the page: paragraphs joined by '\n'
    std::vector<int> paragraph_starts_;
    std::vector<Piece> pieces_;
    std::vector<Run> runs_;
    std::vector<QTextCharFormat> char_formats_;
    std::vector<Metrics> char_metrics_;
    std::vector<platform::RtfParagraphFormat> paragraph_formats_;

    // Heights in pixels and display lines per piece, estimated until the piece
    // is laid out at the present width.
    mutable std::vector<float> heights_;
    mutable std::vector<int> line_counts_;
    mutable std::vector<std::uint8_t> exact_;
    mutable PrefixSums<double> height_sums_;
    mutable PrefixSums<int> line_sums_;
    mutable std::unordered_map<std::size_t, Cached> cache_;
    mutable std::size_t cached_chars_ = 0;
    mutable std::uint64_t tick_ = 0;
    double layout_width_ = -1;

    mutable std::size_t anchor_piece_ = 0;
    mutable double anchor_dy_ = 0;
    mutable bool syncing_ = false;

    std::uint64_t loads_ = 0;
    std::unique_ptr<platform::RtfDocument> retired_;  // freed after the next paint
    int selection_anchor_ = 0;
    int caret_ = 0;
    bool dragging_ = false;
    QPointF drag_point_;
    QBasicTimer drag_scroll_;
    bool word_drag_ = false;
    int word_drag_start_ = 0;
    int word_drag_end_ = 0;
};
