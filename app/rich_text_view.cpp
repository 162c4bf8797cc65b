#include "app/rich_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "dictionary/page_links.h"
#include "dictionary/page_viewer.h"
#include "platform/byte_file.h"
#include "platform/text_search.h"

namespace {

constexpr double kMargin = PieceLayouts::kMargin;
// The number of paragraphs from which freeing a model is followed by handing
// the freed memory back to the system.
constexpr std::size_t kTrimAfterParagraphs = 100000;

}  // namespace

// --- loading ----------------------------------------------------------------------------

RichTextViewWidget::RichTextViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::WheelFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went with the length of the page would change the
    // width, and so the layout, of every page that nearly fills the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);  // the pointer changes over links
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ShowDocument(platform::RtfDocument{});
}

RichTextViewWidget::~RichTextViewWidget() = default;

void RichTextViewWidget::LoadFromBytes(std::string_view bytes) { ShowDocument(platform::ReadRtf(bytes)); }

void RichTextViewWidget::LoadFromFile(const std::string& path) {
    // Read first: a file that cannot be read leaves the view as it was. A
    // file beyond the page stream's limit is refused, not read into memory.
    const std::string bytes = platform::ReadWholeFile(path, dictionary::kPageStreamLimit);
    LoadFromBytes(bytes);
}

void RichTextViewWidget::ShowDocument(const platform::RtfDocument& model) {
    platform::RtfDocument copy = model;
    TakeModel(copy, true);
}

void RichTextViewWidget::ShowDocument(platform::RtfDocument&& model) {
    TakeModel(model, true);
    // What is left of the model (its lists of paragraphs and runs) is freed
    // once the page is on the screen, not before it is drawn.
    const bool scheduled = retired_ != nullptr;
    retired_ = std::make_unique<platform::RtfDocument>(std::move(model));
    if (!scheduled) QTimer::singleShot(0, this, [this] { FreeRetiredModel(); });
}

void RichTextViewWidget::FreeRetiredModel() {
    if (!retired_) return;
    const std::size_t paragraphs = retired_->paragraphs.size();
    retired_.reset();
#if defined(__GLIBC__)
    // A page of a great many paragraphs leaves as many small blocks freed;
    // the allocator gives them back to the system instead of keeping them.
    if (paragraphs > kTrimAfterParagraphs) malloc_trim(0);
#else
    (void)paragraphs;
#endif
}

void RichTextViewWidget::TakeModel(platform::RtfDocument& model, bool may_take) {
    links_ = model.links;
    if (!links_.empty()) dictionary::StyleLinks(model, palette().color(QPalette::Link).rgb() & 0xFFFFFFu);
    pressed_link_ = -1;
    link_opened_ = false;
    layouts_.Take(model, may_take, font(), viewport()->width());
    ++loads_;
    selection_anchor_ = caret_ = 0;
    dragging_ = word_drag_ = false;
    anchor_piece_ = 0;
    anchor_dy_ = -kMargin;
    SyncScrollBar();
    viewport()->update();
}

std::size_t RichTextViewWidget::VisiblePieces() const {
    std::size_t visible = 0;
    double covered = -anchor_dy_;
    for (std::size_t k = anchor_piece_; k < layouts_.Count() && covered < viewport()->height(); ++k) {
        covered += layouts_.Height(k);
        ++visible;
    }
    return visible;
}

void RichTextViewWidget::TrimCache() const { layouts_.TrimCache(anchor_piece_, anchor_piece_ + VisiblePieces()); }

QTextOption::WrapMode RichTextViewWidget::WrapModeAt(int offset) const {
    return layouts_.LayoutOf(layouts_.PieceOf(std::clamp(offset, 0, TextLength()))).textOption().wrapMode();
}

QTextCharFormat RichTextViewWidget::FormatAt(int offset) const { return layouts_.FormatAt(offset); }

// --- scrolling ------------------------------------------------------------------------------

void RichTextViewWidget::SetAnchor(std::size_t piece, double dy) {
    anchor_piece_ = std::min(piece, layouts_.Count() - 1);
    anchor_dy_ = dy;
}

void RichTextViewWidget::Settle() {
    const std::size_t n = layouts_.Count();
    const double view_height = std::max(1, viewport()->height());
    layouts_.SetViewWidth(viewport()->width());
    for (int round = 0; round < 64; ++round) {
        // The anchor moves to the piece that holds the top of the view; the
        // pieces it crosses are laid out, so the text at the top stays put
        // whatever their estimates were.
        while (anchor_dy_ < 0 && anchor_piece_ > 0) {
            --anchor_piece_;
            layouts_.LayoutOf(anchor_piece_);
            anchor_dy_ += layouts_.Height(anchor_piece_);
        }
        if (anchor_piece_ == 0) anchor_dy_ = std::max(anchor_dy_, -kMargin);
        layouts_.LayoutOf(anchor_piece_);
        while (anchor_dy_ >= layouts_.Height(anchor_piece_) && anchor_piece_ + 1 < n) {
            anchor_dy_ -= layouts_.Height(anchor_piece_);
            ++anchor_piece_;
            layouts_.LayoutOf(anchor_piece_);
        }
        // Everything down to the bottom of the view is laid out.
        double covered = layouts_.Height(anchor_piece_) - anchor_dy_;
        std::size_t k = anchor_piece_ + 1;
        for (; covered < view_height && k < n; ++k) {
            layouts_.LayoutOf(k);
            covered += layouts_.Height(k);
        }
        if (k >= n) covered += kMargin;
        if (covered >= view_height - 0.5 || (anchor_piece_ == 0 && anchor_dy_ <= -kMargin)) break;
        // The end of the page is above the bottom of the view: the view moves
        // up until the end sits at its bottom.
        anchor_dy_ -= view_height - covered;
    }
    SyncScrollBar();
}

double RichTextViewWidget::ViewTop() const { return PieceTop(anchor_piece_) + anchor_dy_; }

double RichTextViewWidget::DocumentHeight() const { return 2 * kMargin + layouts_.TotalHeight(); }

void RichTextViewWidget::SyncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int view_height = viewport()->height();
    const double most = std::max(0.0, DocumentHeight() - view_height);
    const int maximum = static_cast<int>(std::lround(std::min<double>(most, INT_MAX / 2)));
    const int value = std::clamp(static_cast<int>(std::lround(std::min<double>(ViewTop(), INT_MAX / 2))), 0, maximum);
    syncing_ = true;
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, view_height));
    bar->setSingleStep(static_cast<int>(std::ceil(layouts_.FirstLineHeight())));
    bar->setValue(value);
    syncing_ = false;
}

void RichTextViewWidget::scrollContentsBy(int, int) {
    if (syncing_) return;
    SetViewTop(verticalScrollBar()->value());
}

void RichTextViewWidget::SetViewTop(double y) {
    // A step from where the view is (the wheel, an arrow of the scroll bar, a
    // short drag) is taken from the text at the top, whose neighbours are
    // laid out as it crosses them: the text moves by just the step, whatever
    // their estimates were. A long jump lands by the estimates.
    const double step = y - ViewTop();
    if (std::abs(step) <= 2.0 * std::max(1, viewport()->height())) {
        ScrollPixels(step);
        return;
    }
    const std::size_t piece = layouts_.PieceAtHeight(y - kMargin);
    SetAnchor(piece, y - PieceTop(piece));
    Settle();
    viewport()->update();
}

void RichTextViewWidget::ScrollPixels(double dy) {
    Settle();
    SetAnchor(anchor_piece_, anchor_dy_ + dy);
    Settle();
    viewport()->update();
}

void RichTextViewWidget::ScrollToTop() {
    SetAnchor(0, -kMargin);
    Settle();
    viewport()->update();
}

void RichTextViewWidget::ScrollToEnd() {
    const std::size_t last = layouts_.Count() - 1;
    layouts_.LayoutOf(last);
    SetAnchor(last, layouts_.Height(last) + kMargin);
    Settle();
    viewport()->update();
}

void RichTextViewWidget::EnsureVisible(int offset) {
    Settle();
    const std::size_t k = layouts_.PieceOf(offset);
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    QTextLine line = layout->lineForTextPosition(offset - layouts_.At(k).start);
    if (!line.isValid() && layout->lineCount() > 0) line = layout->lineAt(layout->lineCount() - 1);
    const double line_top = line.isValid() ? line.y() : 0;
    const double line_bottom = line.isValid() ? line.y() + line.height() : layouts_.Height(k);
    const double view_height = viewport()->height();
    // The pieces from the anchor down to the bottom of the view are laid out:
    // where k is one of them its place on the screen is exact.
    double top_of_k = -anchor_dy_;
    std::size_t j = anchor_piece_;
    for (; j < k && top_of_k < view_height; ++j) top_of_k += layouts_.Height(j);
    if (k < anchor_piece_ || (j == k && top_of_k + line_top < 0)) {
        SetAnchor(k, line_top);
    } else if (j == k && top_of_k + line_bottom <= view_height + 0.5) {
        return;  // on the screen already
    } else {
        SetAnchor(k, line_bottom - view_height);
    }
    Settle();
    viewport()->update();
}

int RichTextViewWidget::FirstVisibleLine() {
    Settle();
    std::size_t k = anchor_piece_;
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    for (int i = 0; i < layout->lineCount(); ++i)
        if (layout->lineAt(i).y() >= anchor_dy_ - 0.5) return layouts_.LinesBefore(k) + i;
    return layouts_.LinesBefore(std::min(k + 1, layouts_.Count() - 1)) + (k + 1 < layouts_.Count() ? 0 : layout->lineCount() - 1);
}

void RichTextViewWidget::ScrollLines(int lines) {
    if (lines == 0) return;
    Settle();
    const std::size_t n = layouts_.Count();
    // From the first display line wholly in view (piece k, line i), the given
    // number of lines on; that line becomes the top line of the view, whole.
    // So the index of the first line wholly in view grows by exactly the
    // number given, and every line shown moves up by as many rows.
    std::size_t k = anchor_piece_;
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    int i = 0;
    while (i < layout->lineCount() && layout->lineAt(i).y() < anchor_dy_ - 0.5) ++i;
    if (i >= layout->lineCount()) {
        if (k + 1 >= n) return;  // at the very end already
        ++k;
        i = 0;
    }
    long long rest = lines;
    while (rest > 0) {
        const int count = std::max(1, layouts_.LayoutOf(k).lineCount());
        if (i + rest < count) {
            i += static_cast<int>(rest);
            rest = 0;
        } else {
            rest -= count - i;
            if (k + 1 >= n) {
                ScrollToEnd();
                return;
            }
            ++k;
            i = 0;
        }
    }
    while (rest < 0) {
        if (i + rest >= 0) {
            i += static_cast<int>(rest);
            rest = 0;
        } else {
            rest += i;
            if (k == 0) {
                ScrollToTop();
                return;
            }
            --k;
            i = std::max(1, layouts_.LayoutOf(k).lineCount());
        }
    }
    if (k == 0 && i == 0) {
        ScrollToTop();  // the first line, with the margin above it
        return;
    }
    layout = &layouts_.LayoutOf(k);
    const double top = layout->lineCount() > 0 ? layout->lineAt(std::min(i, layout->lineCount() - 1)).y() : 0.0;
    SetAnchor(k, top);
    Settle();
    TrimCache();
    viewport()->update();
}

// --- offsets, lines and the selection -----------------------------------------------------------

int RichTextViewWidget::SelStart() const { return std::min(selection_anchor_, caret_); }

int RichTextViewWidget::SelLength() const { return std::abs(caret_ - selection_anchor_); }

void RichTextViewWidget::SetSelStart(int offset) {
    const int at = std::clamp(offset, 0, TextLength());
    selection_anchor_ = caret_ = at;
    // On the first display line the view goes back to its very top, margin
    // included, as a caret at the start of a page shows it.
    if (layouts_.PieceOf(at) == 0) {
        const QTextLayout* layout = &layouts_.LayoutOf(0);
        const QTextLine line = layout->lineForTextPosition(at);
        if (!line.isValid() || line.lineNumber() == 0) {
            ScrollToTop();
            return;
        }
    }
    EnsureVisible(at);
    viewport()->update();
}

void RichTextViewWidget::SetSelLength(int length) {
    const int start = SelStart();
    const long long end = std::min<long long>(static_cast<long long>(start) + std::max(length, 0), TextLength());
    selection_anchor_ = start;
    caret_ = static_cast<int>(end);
    EnsureVisible(caret_);
    viewport()->update();
}

void RichTextViewWidget::Select(int anchor, int position) {
    selection_anchor_ = std::clamp(anchor, 0, TextLength());
    caret_ = std::clamp(position, 0, TextLength());
    EnsureVisible(caret_);
    viewport()->update();
}

void RichTextViewWidget::SetFocus() { setFocus(Qt::OtherFocusReason); }

int RichTextViewWidget::LineFromChar(int offset) const {
    const int at = std::clamp(offset, 0, TextLength());
    const std::size_t k = layouts_.PieceOf(at);
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    const QTextLine line = layout->lineForTextPosition(at - layouts_.At(k).start);
    const int in_piece = line.isValid() ? line.lineNumber() : std::max(0, layout->lineCount() - 1);
    const int result = layouts_.LinesBefore(k) + in_piece;
    TrimCache();
    return result;
}

int RichTextViewWidget::OffsetAt(QPointF point) {
    Settle();
    const std::size_t n = layouts_.Count();
    double top = -anchor_dy_;
    for (std::size_t k = anchor_piece_; k < n; ++k) {
        const QTextLayout* layout = &layouts_.LayoutOf(k);
        if (k + 1 == n && point.y() >= top + layouts_.Height(k)) return TextLength();  // below the text
        if (point.y() < top + layouts_.Height(k) || k + 1 == n) {
            const int count = layout->lineCount();
            if (count == 0) return layouts_.At(k).start;
            int i = 0;
            while (i + 1 < count && point.y() >= top + layout->lineAt(i).y() + layout->lineAt(i).height()) ++i;
            const int position = layout->lineAt(i).xToCursor(point.x());
            return layouts_.At(k).start + std::clamp(position, 0, layouts_.At(k).length);
        }
        top += layouts_.Height(k);
    }
    return TextLength();
}

QRectF RichTextViewWidget::LineRect(int offset) {
    Settle();
    const int at = std::clamp(offset, 0, TextLength());
    const std::size_t k = layouts_.PieceOf(at);
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    if (layout->lineCount() == 0) return {};
    QTextLine line = layout->lineForTextPosition(at - layouts_.At(k).start);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    const double top = PieceTop(k) - ViewTop();
    return QRectF(line.x(), top + line.y(), line.width(), line.height());
}

QPointF RichTextViewWidget::PointOf(int offset) {
    const QRectF box = LineRect(offset);
    const int at = std::clamp(offset, 0, TextLength());
    const std::size_t k = layouts_.PieceOf(at);
    const QTextLayout* layout = &layouts_.LayoutOf(k);
    if (layout->lineCount() == 0) return box.topLeft();
    QTextLine line = layout->lineForTextPosition(at - layouts_.At(k).start);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    return QPointF(line.cursorToX(at - layouts_.At(k).start), box.center().y());
}

int RichTextViewWidget::LinkAt(QPointF point) {
    if (links_.empty()) return -1;
    // The underline may be drawn on the line's last pixel row or just below
    // it: a point there counts as on the line above too.
    for (const double dy : {0.0, -3.0}) {
        const QPointF at_point(point.x(), point.y() + dy);
        // The character under the point: after the caret position nearest to it, or before.
        const int at = OffsetAt(at_point);
        for (const int c : {at, at - 1}) {
            if (c < 0 || c >= TextLength()) continue;
            const int link = dictionary::LinkAtOffset(links_, static_cast<std::size_t>(c));
            if (link < 0) continue;
            const QRectF line = LineRect(c);
            if (at_point.y() < line.top() || at_point.y() >= line.bottom()) continue;
            const double left = PointOf(c).x();
            const QPointF next = PointOf(c + 1);
            // The last character of a line ends where its advance ends.
            const double right =
                std::abs(next.y() - line.center().y()) < 0.5
                    ? next.x()
                    : left + QFontMetricsF(FormatAt(c).font()).horizontalAdvance(QChar(Units()[static_cast<std::size_t>(c)]));
            if (at_point.x() >= std::min(left, right) && at_point.x() < std::max(left, right)) return link;
        }
    }
    return -1;
}

void RichTextViewWidget::UpdatePointer(QPointF point) {
    const Qt::CursorShape shape = OnLinkClick && LinkAt(point) >= 0 ? Qt::PointingHandCursor : Qt::IBeamCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

int RichTextViewWidget::WordStart(int offset) const {
    int s = offset;
    while (s > 0 && platform::IsLetterOrDigit(Units()[static_cast<std::size_t>(s - 1)])) --s;
    return s;
}

int RichTextViewWidget::WordEnd(int offset) const {
    int e = offset;
    while (e < TextLength() && platform::IsLetterOrDigit(Units()[static_cast<std::size_t>(e)])) ++e;
    return e;
}

QString RichTextViewWidget::TextBetween(int from, int to) const {
    from = std::clamp(from, 0, TextLength());
    to = std::clamp(to, from, TextLength());
    QString text(reinterpret_cast<const QChar*>(Units().data() + from), to - from);
    // As a text editor copies: line breaks as new lines, no-break spaces as spaces.
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u'\n';
        else if (c == QChar::Nbsp) c = u' ';
    }
    return text;
}

QString RichTextViewWidget::toPlainText() const { return TextBetween(0, TextLength()); }

QString RichTextViewWidget::SelectedText() const { return TextBetween(SelStart(), SelStart() + SelLength()); }

void RichTextViewWidget::CopyToClipboard() {
    if (SelLength() == 0) return;
    QApplication::clipboard()->setText(SelectedText());
}

// --- drawing and input ---------------------------------------------------------------------------

void RichTextViewWidget::paintEvent(QPaintEvent* event) {
    Settle();
    QPainter painter(viewport());
    const QRectF clip = event->rect();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    const int sel_from = SelStart();
    const int sel_to = sel_from + SelLength();
    const double view_height = viewport()->height();
    double top = -anchor_dy_;
    for (std::size_t k = anchor_piece_; k < layouts_.Count() && top < view_height; ++k) {
        QTextLayout* layout = &layouts_.LayoutOf(k);
        const PieceLayouts::Piece& p = layouts_.At(k);
        QList<QTextLayout::FormatRange> selections;
        const int from = std::max(sel_from, p.start);
        const int to = std::min(sel_to, p.start + p.length);
        if (to > from) selections.append({from - p.start, to - from, selected});
        if (top + layouts_.Height(k) >= clip.top() && top <= clip.bottom())
            layout->draw(&painter, QPointF(0, top), selections, clip);
        // A selected paragraph end shows as a little box after its last line.
        if (p.last && sel_from <= p.start + p.length && sel_to > p.start + p.length && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(layout->lineCount() - 1);
            const double x = line.x() + line.naturalTextWidth();
            painter.fillRect(QRectF(x, top + line.y(), QFontMetricsF(font()).horizontalAdvance(u' '), line.height()),
                             selected.background());
        }
        top += layouts_.Height(k);
    }
    painter.end();
    TrimCache();
}

bool RichTextViewWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize && std::max(1.0, viewport()->width() - 2 * kMargin) != layouts_.TextWidth()) {
        // Keep the character at the top of the view at the top.
        std::size_t k = anchor_piece_;
        const bool at_top = k == 0 && anchor_dy_ <= 0;
        int top_char = layouts_.At(k).start;
        double within = 0;
        if (const QTextLayout* layout = layouts_.Cached(k)) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (anchor_dy_ < line.y() + line.height() || i + 1 == layout->lineCount()) {
                    top_char = layouts_.At(k).start + line.textStart();
                    within = anchor_dy_ - line.y();
                    break;
                }
            }
        }
        layouts_.SetViewWidth(viewport()->width());
        if (at_top) {
            SetAnchor(0, -kMargin);
        } else {
            k = layouts_.PieceOf(top_char);
            const QTextLayout* layout = &layouts_.LayoutOf(k);
            const QTextLine line = layout->lineForTextPosition(top_char - layouts_.At(k).start);
            SetAnchor(k, line.isValid() ? line.y() + std::clamp(within, 0.0, line.height() - 1) : 0.0);
        }
        Settle();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void RichTextViewWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Settle();
}

void RichTextViewWidget::StartSelectionFromMouse(QPointF point, bool extend) {
    const int at = OffsetAt(point);
    if (!extend) selection_anchor_ = at;
    caret_ = at;
    viewport()->update();
}

void RichTextViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    StartSelectionFromMouse(event->position(), extend);
    dragging_ = true;
    word_drag_ = false;
    link_opened_ = false;
    pressed_link_ = OnLinkClick && !extend ? LinkAt(event->position()) : -1;
}

void RichTextViewWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) UpdatePointer(event->position());
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    drag_point_ = event->position();
    // Held past an edge, the drag keeps scrolling that way, faster the further out.
    const bool outside = drag_point_.y() < 0 || drag_point_.y() > viewport()->height();
    if (outside && !drag_scroll_.isActive()) drag_scroll_.start(40, this);
    if (!outside) drag_scroll_.stop();
    ExtendDrag();
}

void RichTextViewWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != drag_scroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (!dragging_) {
        drag_scroll_.stop();
        return;
    }
    if (drag_point_.y() < 0) ScrollPixels(std::max(-200.0, drag_point_.y()));
    if (drag_point_.y() > viewport()->height()) ScrollPixels(std::min(200.0, drag_point_.y() - viewport()->height()));
    ExtendDrag();
}

void RichTextViewWidget::ExtendDrag() {
    QPointF point = drag_point_;
    point.setY(std::clamp<double>(point.y(), 0, viewport()->height() - 1));
    const int at = OffsetAt(point);
    if (word_drag_) {
        // After a double-click the selection grows by whole words.
        if (at < word_drag_start_) {
            selection_anchor_ = word_drag_end_;
            caret_ = WordStart(at);
        } else {
            selection_anchor_ = word_drag_start_;
            caret_ = std::max(WordEnd(at), word_drag_end_);
        }
    } else {
        caret_ = at;
    }
    viewport()->update();
}

void RichTextViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    drag_scroll_.stop();
    QClipboard* clipboard = QApplication::clipboard();
    if (SelLength() > 0 && clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
    // A click on a link: pressed and released on it, nothing selected by a drag.
    const int link = pressed_link_;
    pressed_link_ = -1;
    if (link >= 0 && SelLength() == 0 && OnLinkClick && LinkAt(event->position()) == link) {
        link_opened_ = true;
        const std::string target = dictionary::LinkTarget1251(links_[static_cast<std::size_t>(link)]);
        // Once this event is done: the page the handler shows replaces this one.
        QTimer::singleShot(0, this, [this, target] {
            if (OnLinkClick) OnLinkClick(target);
        });
    }
}

void RichTextViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (link_opened_) {
        // Its first click opened a link: the word under it belongs to the page that went.
        link_opened_ = false;
        return;
    }
    int at = OffsetAt(event->position());
    if (at < TextLength() && !platform::IsLetterOrDigit(Units()[static_cast<std::size_t>(at)]) && at > 0 &&
        platform::IsLetterOrDigit(Units()[static_cast<std::size_t>(at - 1)]))
        --at;
    const int from = WordStart(at);
    const int to = WordEnd(at);
    if (to > from) {
        selection_anchor_ = from;
        caret_ = to;
    }
    word_drag_start_ = SelStart();
    word_drag_end_ = SelStart() + SelLength();
    word_drag_ = true;
    dragging_ = true;
    viewport()->update();
}

bool RichTextViewWidget::event(QEvent* event) {
    // Copy and select-all belong to the view while it has the focus, before
    // any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

int RichTextViewWidget::OffsetOfLineStep(int direction) {
    EnsureVisible(caret_);
    const double height = std::max(1.0, LineRect(caret_).height());
    QPointF at = PointOf(caret_);
    double y = at.y() + direction * height;
    // The line wanted lies off the screen: it is brought on first.
    if (y < 0 || y >= viewport()->height()) {
        ScrollPixels(direction * height);
        at = PointOf(caret_);
        y = at.y() + direction * height;
    }
    const int line = LineFromChar(caret_);
    const int to = OffsetAt(QPointF(at.x(), y));
    // Up on the first line goes to the start, down on the last to the end.
    if (LineFromChar(to) == line) return direction < 0 ? 0 : TextLength();
    return to;
}

bool RichTextViewWidget::ExtendSelectionByKey(const QKeyEvent* event) {
    const int length = TextLength();
    const auto step_back = [&](int offset) {
        if (offset <= 0) return 0;
        --offset;
        // A surrogate pair is one character.
        if (offset > 0 && QChar::isLowSurrogate(Units()[static_cast<std::size_t>(offset)]) &&
            QChar::isHighSurrogate(Units()[static_cast<std::size_t>(offset - 1)]))
            --offset;
        return offset;
    };
    const auto step_forward = [&](int offset) {
        if (offset >= length) return length;
        ++offset;
        if (offset < length && QChar::isLowSurrogate(Units()[static_cast<std::size_t>(offset)]) &&
            QChar::isHighSurrogate(Units()[static_cast<std::size_t>(offset - 1)]))
            ++offset;
        return offset;
    };
    const auto is_word = [&](int offset) { return platform::IsLetterOrDigit(Units()[static_cast<std::size_t>(offset)]); };
    int to = caret_;
    if (event->matches(QKeySequence::SelectPreviousChar)) {
        to = step_back(caret_);
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        to = step_forward(caret_);
    } else if (event->matches(QKeySequence::SelectPreviousWord)) {
        while (to > 0 && !is_word(to - 1)) --to;
        to = WordStart(to);
    } else if (event->matches(QKeySequence::SelectNextWord)) {
        while (to < length && !is_word(to)) ++to;
        to = WordEnd(to);
    } else if (event->matches(QKeySequence::SelectPreviousLine)) {
        to = OffsetOfLineStep(-1);
    } else if (event->matches(QKeySequence::SelectNextLine)) {
        to = OffsetOfLineStep(1);
    } else if (event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectEndOfLine)) {
        EnsureVisible(caret_);
        const QRectF line = LineRect(caret_);
        const bool start = event->matches(QKeySequence::SelectStartOfLine);
        to = OffsetAt(QPointF(start ? line.left() - 1e6 : line.right() + 1e6, line.center().y()));
    } else if (event->matches(QKeySequence::SelectStartOfDocument)) {
        to = 0;
    } else if (event->matches(QKeySequence::SelectEndOfDocument)) {
        to = length;
    } else if (event->matches(QKeySequence::SelectPreviousPage) || event->matches(QKeySequence::SelectNextPage)) {
        // The caret keeps its place on the screen while the page turns under it.
        EnsureVisible(caret_);
        const QPointF at = PointOf(caret_);
        const double line = layouts_.FirstLineHeight();
        const double page = std::max(line, viewport()->height() - line);
        const bool up = event->matches(QKeySequence::SelectPreviousPage);
        const double top = ViewTop();
        ScrollPixels(up ? -page : page);
        const double moved = ViewTop() - top;
        to = OffsetAt(at);
        // At the top or the bottom of the page nothing scrolls: the caret goes
        // to the start or the end.
        if (std::abs(moved) < 0.5) to = up ? 0 : length;
    } else {
        return false;
    }
    caret_ = std::clamp(to, 0, length);
    EnsureVisible(caret_);
    viewport()->update();
    return true;
}

void RichTextViewWidget::keyPressEvent(QKeyEvent* event) {
    const double line = layouts_.FirstLineHeight();
    if (ExtendSelectionByKey(event)) {
        // done: the selection follows the caret
    } else if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selection_anchor_ = 0;
        caret_ = TextLength();
        viewport()->update();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home) {
        ScrollToTop();
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End) {
        ScrollToEnd();
    } else if (event->key() == Qt::Key_Down) {
        ScrollLines(1);
    } else if (event->key() == Qt::Key_Up) {
        ScrollLines(-1);
    } else if (event->key() == Qt::Key_PageDown) {
        ScrollPixels(std::max(line, viewport()->height() - line));
    } else if (event->key() == Qt::Key_PageUp) {
        ScrollPixels(-std::max(line, viewport()->height() - line));
    } else {
        // Typing changes nothing: the view is read-only.
        event->ignore();
        return;
    }
    event->accept();
}

void RichTextViewWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();  // the selection's colours follow the focus
}

void RichTextViewWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void RichTextViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копировать"), this, [this] { CopyToClipboard(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(SelLength() > 0);
    QAction* all = menu.addAction(QStringLiteral("Выделить всё"), this, [this] {
        selection_anchor_ = 0;
        caret_ = TextLength();
        viewport()->update();
    });
    all->setShortcut(QKeySequence::SelectAll);
    if (extend_menu_) {
        menu.addSeparator();
        extend_menu_(menu);
    }
    menu.exec(event->globalPos());
}
