// The rich-text view of the page (RichEdit1) and of the term articles
// (RichEdit2): a read-only scroll area over what platform::ReadRtf makes of a
// page, offering the operations the dictionary uses and what a reader expects
// of a text view (mouse and keyboard selection, copy, scrolling).
//
// A load costs the parse plus what is on the screen: the page's text, its
// pieces and their layouts are PieceLayouts', which lays a piece out only
// when it is drawn or asked about. The scroll position is held as a place in
// a piece (not as a pixel), so a correction of an estimated height above the
// view shifts the scroll bar, never the text on the screen. This class keeps
// painting, input, the selection and scrolling.
//
// Links (the page's cross-references, HYPERLINK fields the reader keeps) are
// drawn as the desktop draws links: in the palette's link colour, underlined,
// with the pointing hand over them; a click on one (a press and a release on
// it that select nothing) fires OnLinkClick with its target.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextCharFormat>
#include <QTextOption>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/piece_layouts.h"
#include "dictionary/rich_text_view.h"
#include "platform/rtf_reader.h"

class QMenu;
class QTextLayout;
class QTextLine;

class RichTextViewWidget : public QAbstractScrollArea, public dictionary::RichTextView {
    Q_OBJECT
public:
    // A paragraph longer than this is laid out in pieces of at most this many characters.
    static constexpr int kLongestPiece = PieceLayouts::kLongestPiece;

    explicit RichTextViewWidget(QWidget* parent = nullptr);
    ~RichTextViewWidget() override;

    void LoadFromBytes(std::string_view bytes) override;
    void LoadFromFile(const std::string& path) override;

    const dictionary::PageText& Content() const override { return layouts_.Text(); }
    int SelStart() const override;
    void SetSelStart(int offset) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    void SetFocus() override;

    int LineFromChar(int offset) const override;
    void ScrollLines(int lines) override;
    void CopyToClipboard() override;

    // Shows a document model (what LoadFromBytes does after reading). The
    // moving form takes the model's text over instead of copying it.
    void ShowDocument(const platform::RtfDocument& model);
    void ShowDocument(platform::RtfDocument&& model);

    // A click on a link, after the event that made it: the link's target as
    // the index holds headwords (code page 1251). Unset: links are drawn,
    // but the pointer and a click treat them as text.
    std::function<void(const std::string& target_1251)> OnLinkClick;
    // The links of the page shown, in text order.
    const std::vector<platform::RtfLink>& Links() const { return links_; }
    // The index into Links() of the link drawn under a point of the viewport, or -1.
    int LinkAt(QPointF point);

    // The index of the first display line wholly at or below the top of the view.
    int FirstVisibleLine();
    // The text shown, paragraph ends and line breaks as '\n'.
    QString toPlainText() const;
    QString SelectedText() const;
    // Selects from anchor to position (the caret), as a drag from one to the other does.
    void Select(int anchor, int position);
    // The offset under a point of the viewport, and the box (in viewport
    // coordinates) of the display line that holds an offset.
    int OffsetAt(QPointF point);
    QRectF LineRect(int offset);
    // The point of the viewport where the caret before the offset stands, half
    // way down its line.
    QPointF PointOf(int offset);
    // The document coordinate of the top of the view, and of its end.
    double ViewTop() const;
    double DocumentHeight() const;
    // The caret: the end of the selection that moves (the other is its anchor).
    int Caret() const { return caret_; }

    // Called with the right-click menu before it opens, to add the window's
    // own items after the view's (copy, select all).
    void SetContextMenuExtension(std::function<void(QMenu&)> extend) { extend_menu_ = std::move(extend); }

    // For the tests and the benchmarks: pieces, those whose height is exact
    // (laid out at the present width once), those kept laid out now, and the
    // bytes the view holds for the page.
    int PieceCount() const { return static_cast<int>(layouts_.Count()); }
    int ParagraphCount() const { return layouts_.ParagraphCount(); }
    // How the piece holding the offset wraps: at word boundaries, or anywhere
    // when it holds a stretch without white space longer than any word.
    QTextOption::WrapMode WrapModeAt(int offset) const;
    // The character format in force at an offset.
    QTextCharFormat FormatAt(int offset) const;
    // Lays out every piece once (for references in tests and measurements).
    void LayOutAll() const { layouts_.MeasureAll(); }
    // Documents shown since the view was made (a reload counts).
    std::uint64_t Loads() const { return loads_; }
    int ExactPieceCount() const { return layouts_.ExactCount(); }
    int CachedLayoutCount() const { return layouts_.CachedCount(); }
    std::size_t MemoryBytes() const { return layouts_.MemoryBytes(); }
    const PieceLayouts& Layouts() const { return layouts_; }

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
    void TakeModel(platform::RtfDocument& model, bool may_take);
    void FreeRetiredModel();
    // The pieces from the anchor down to the bottom of the view.
    std::size_t VisiblePieces() const;
    void TrimCache() const;
    double PieceTop(std::size_t piece) const { return layouts_.Top(piece); }

    // The scroll position: the top of the view lies anchor_dy_ below the top of
    // piece anchor_piece_.
    void SetAnchor(std::size_t piece, double dy);
    // Lays out what the view shows, keeps the top inside the document and
    // brings the scroll bar up to date.
    void Settle();
    void SyncScrollBar();
    void SetViewTop(double y);
    void EnsureVisible(int offset);
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollPixels(double dy);
    int WordStart(int offset) const;
    int WordEnd(int offset) const;
    // Shift with a movement key: the caret moves, the anchor stays. Returns
    // false for any other key.
    bool ExtendSelectionByKey(const QKeyEvent* event);
    // The caret's offset one display line up (-1) or down (+1), at the
    // caret's x, scrolling so that the line is on the screen.
    int OffsetOfLineStep(int direction);
    void StartSelectionFromMouse(QPointF point, bool extend);
    void ExtendDrag();  // the selection's end follows drag_point_
    void UpdatePointer(QPointF point);
    QString TextBetween(int from, int to) const;
    const std::u16string& Units() const { return layouts_.Text().Units(); }

    // The page, its pieces and their layouts: a cache, which the view's
    // questions about lines fill as they are asked.
    mutable PieceLayouts layouts_;
    std::size_t anchor_piece_ = 0;
    double anchor_dy_ = 0;
    bool syncing_ = false;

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
    std::function<void(QMenu&)> extend_menu_;

    std::vector<platform::RtfLink> links_;
    int pressed_link_ = -1;     // the link a left button press fell on
    bool link_opened_ = false;  // the last release opened a link: the double-click that follows is not a word's
};
