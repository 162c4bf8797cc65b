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
#include <array>
#include <climits>
#include <cmath>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "dictionary/find_in_page.h"
#include "dictionary/page_viewer.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/text_search.h"

// --- prefix sums ------------------------------------------------------------------

template <typename T>
void PrefixSums<T>::Assign(const std::vector<T>& values) {
    tree_.assign(values.begin(), values.end());
    total_ = T{};
    for (const T v : values) total_ += v;
    // In place: each node adds itself to its parent.
    for (std::size_t i = 1; i <= tree_.size(); ++i) {
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= tree_.size()) tree_[parent - 1] += tree_[i - 1];
    }
}

template <typename T>
void PrefixSums<T>::Add(std::size_t index, T delta) {
    total_ += delta;
    for (std::size_t i = index + 1; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += delta;
}

template <typename T>
T PrefixSums<T>::Before(std::size_t index) const {
    T sum{};
    for (std::size_t i = std::min(index, tree_.size()); i > 0; i -= i & (~i + 1)) sum += tree_[i - 1];
    return sum;
}

template <typename T>
std::size_t PrefixSums<T>::Find(T position) const {
    if (tree_.empty()) return 0;
    std::size_t step = 1;
    while (step * 2 <= tree_.size()) step *= 2;
    std::size_t index = 0;  // values [0, index) end at or before position
    T rest = position;
    for (; step > 0; step /= 2) {
        if (index + step <= tree_.size() && tree_[index + step - 1] <= rest) {
            index += step;
            rest -= tree_[index - 1];
        }
    }
    return std::min(index, tree_.size() - 1);
}

template class PrefixSums<double>;
template class PrefixSums<int>;

namespace {

// RTF lengths are twips (1/20 point); the view's lengths are pixels at the 96
// dots per inch the pages were made for: 1 pixel = 15 twips.
constexpr double kTwipsPerPixel = 15.0;
// Space between the view's edges and the text, as a text document keeps it.
constexpr double kMargin = 4;
// No word of a dictionary page is this long. A longer stretch without a break
// opportunity makes the search for a word boundary cost time quadratic in its
// length, so a piece holding one wraps anywhere instead.
constexpr int kLongestWrappedWord = 1000;
// A cut of a long paragraph looks this far back from the limit for white space.
constexpr int kCutSearch = RichTextViewWidget::kLongestPiece / 4;
// Layouts kept for drawing, counted in characters (each costs some tens of
// bytes a character): a few screens' worth, never the page.
constexpr std::size_t kCachedLayoutChars = 256 * 1024;
// The display line index of an offset counts every line above it. When the
// text above the offset's piece is at most this long, every piece above is
// laid out for the count, which is then exact. Otherwise pieces are laid out
// from the top only until the count passes kAlwaysExactLines, so that a
// comparison with a small line number (the look-up's) is always exact, and
// the pieces beyond that never laid out count their estimated lines.
constexpr long long kExactLineBudgetChars = 16 * 1024;
constexpr int kAlwaysExactLines = 2 * dictionary::kLookUpScrollThresholdLine;
// A run's text longer than this is freed as soon as it is copied, so that a
// page is held about once while it is taken over; shorter ones go with the model.
constexpr std::size_t kFreedRunChars = 1024;
constexpr std::size_t kThriftyChars = 4u << 20;
// The number of paragraphs from which freeing a model is followed by handing
// the freed memory back to the system.
constexpr std::size_t kTrimAfterParagraphs = 100000;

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

Qt::Alignment AlignmentOf(platform::RtfAlignment alignment) {
    switch (alignment) {
    case platform::RtfAlignment::kLeft: return Qt::AlignLeft;
    case platform::RtfAlignment::kRight: return Qt::AlignRight;
    case platform::RtfAlignment::kCentre: return Qt::AlignHCenter;
    case platform::RtfAlignment::kJustify: return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

std::size_t HashOf(const platform::RtfCharFormat& f) {
    std::size_t h = std::hash<int>()(f.font);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(f.size_half_points));
    mix(static_cast<std::size_t>(f.bold) | static_cast<std::size_t>(f.italic) << 1 |
        static_cast<std::size_t>(f.underline) << 2 | static_cast<std::size_t>(f.strike) << 3 |
        static_cast<std::size_t>(f.has_colour) << 4 | static_cast<std::size_t>(f.hidden) << 5);
    mix(f.colour);
    mix(static_cast<std::size_t>(f.vertical + 1));
    return h;
}

bool IsSpace(char16_t unit) { return QChar(unit).isSpace(); }

std::u16string PatternOf(std::string_view text) {
    std::u16string pattern;
    pattern.reserve(text.size());
    for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
    return pattern;
}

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
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ShowDocument(platform::RtfDocument{});
}

RichTextViewWidget::~RichTextViewWidget() { cache_.clear(); }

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

void RichTextViewWidget::Clear() {
    // The layouts point into the text: they go first.
    cache_.clear();
    cached_chars_ = 0;
    text_.clear();
    text_.shrink_to_fit();
    paragraph_starts_.clear();
    pieces_.clear();
    runs_.clear();
    char_formats_.clear();
    char_metrics_.clear();
    paragraph_formats_.clear();
}

void RichTextViewWidget::TakeModel(platform::RtfDocument& model, bool may_take) {
    Clear();
    if (model.paragraphs.empty()) model.paragraphs.emplace_back();

    const std::size_t total = model.TextLength();
    // A page of one run (a plain page of one paragraph, a hostile endless
    // one) hands its text over whole; any other is joined run by run, each
    // run's text freed once copied, so the page is held about once.
    const bool single = model.paragraphs.size() == 1 && model.paragraphs[0].runs.size() == 1;
    // A huge page frees every run and paragraph of the model as it is taken
    // over, so the two are never held in full at once; an ordinary page
    // leaves that to the model's own end (one free each, after it is drawn).
    const bool thrifty = total > kThriftyChars;
    if (single && may_take) {
        text_ = std::move(model.paragraphs[0].runs[0].text);
    } else {
        text_.reserve(total);
    }

    std::unordered_map<std::size_t, std::vector<int>> formats_by_hash;
    std::vector<platform::RtfCharFormat> keys;
    auto look_up = [&](const platform::RtfCharFormat& key) {
        std::vector<int>& bucket = formats_by_hash[HashOf(key)];
        for (const int index : bucket)
            if (keys[static_cast<std::size_t>(index)] == key) return index;
        const int index = static_cast<int>(keys.size());
        keys.push_back(key);
        bucket.push_back(index);
        return index;
    };
    // Pages alternate among a handful of formats: the last few are compared
    // before the hash table is asked.
    std::array<int, 8> recent;
    recent.fill(-1);
    std::size_t recent_next = 0;
    auto char_format = [&](const platform::RtfCharFormat& key) {
        for (const int index : recent)
            if (index >= 0 && keys[static_cast<std::size_t>(index)] == key) return index;
        const int index = look_up(key);
        recent[recent_next++ % recent.size()] = index;
        return index;
    };
    auto paragraph_format = [&](const platform::RtfParagraphFormat& format) {
        for (std::size_t i = paragraph_formats_.size(); i-- > 0;)
            if (paragraph_formats_[i] == format) return static_cast<int>(i);
        paragraph_formats_.push_back(format);
        return static_cast<int>(paragraph_formats_.size() - 1);
    };

    paragraph_starts_.reserve(model.paragraphs.size());
    pieces_.reserve(model.paragraphs.size() + total / kLongestPiece);
    int offset = 0;
    int last_format = -1;
    int last_paragraph_format = -1;
    platform::RtfParagraphFormat last_paragraph_key;
    for (std::size_t k = 0; k < model.paragraphs.size(); ++k) {
        platform::RtfParagraph& paragraph = model.paragraphs[k];
        if (k > 0) {
            if (!single || !may_take) text_.push_back(u'\n');
            ++offset;
        }
        const int start = offset;
        paragraph_starts_.push_back(start);
        // Pages give most paragraphs the format of the one before.
        if (last_paragraph_format < 0 || !(paragraph.format == last_paragraph_key)) {
            last_paragraph_format = paragraph_format(paragraph.format);
            last_paragraph_key = paragraph.format;
        }
        for (platform::RtfRun& run : paragraph.runs) {
            const std::size_t run_length = single && may_take ? text_.size() : run.text.size();
            if (run_length == 0) continue;
            const int format = char_format(run.format);
            if (format != last_format) {
                runs_.push_back({offset, format});
                last_format = format;
            }
            if (!single || !may_take) {
                text_.append(run.text);
                if (may_take && (thrifty || run.text.capacity() > kFreedRunChars)) std::u16string().swap(run.text);
            }
            offset += static_cast<int>(run_length);
        }
        if (may_take && thrifty) std::vector<platform::RtfRun>().swap(paragraph.runs);
        // Cut a long paragraph into pieces, each after white space near the
        // limit where there is some, never inside a surrogate pair.
        int from = start;
        while (offset - from > kLongestPiece) {
            int cut = from + kLongestPiece;
            for (int j = cut; j > cut - kCutSearch; --j) {
                if (IsSpace(text_[static_cast<std::size_t>(j - 1)])) {
                    cut = j;
                    break;
                }
            }
            if (QChar::isHighSurrogate(text_[static_cast<std::size_t>(cut - 1)])) --cut;
            pieces_.push_back({from, cut - from, last_paragraph_format, from == start, false});
            from = cut;
        }
        pieces_.push_back({from, offset - from, last_paragraph_format, from == start, true});
    }
    if (runs_.empty()) runs_.push_back({0, char_format(platform::RtfCharFormat{})});

    char_formats_.reserve(keys.size());
    char_metrics_.reserve(keys.size());
    for (const platform::RtfCharFormat& key : keys) {
        char_formats_.push_back(CharFormat(key, model));
        const QFontMetricsF metrics(char_formats_.back().font().resolve(font()));
        char_metrics_.push_back({std::max(1.0, metrics.averageCharWidth()), std::max(1.0, metrics.lineSpacing())});
    }

    ++loads_;
    selection_anchor_ = caret_ = 0;
    dragging_ = word_drag_ = false;
    anchor_piece_ = 0;
    anchor_dy_ = -kMargin;
    Reestimate();
    SyncScrollBar();
    viewport()->update();
}

double RichTextViewWidget::TextWidth() const { return std::max(1.0, viewport()->width() - 2 * kMargin); }

double RichTextViewWidget::PieceTopMargin(std::size_t piece) const {
    const Piece& p = pieces_[piece];
    return p.first ? std::max(0, paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)].space_before) / kTwipsPerPixel
                   : 0.0;
}

void RichTextViewWidget::Reestimate() {
    cache_.clear();
    cached_chars_ = 0;
    layout_width_ = TextWidth();
    const std::size_t n = pieces_.size();
    heights_.resize(n);
    line_counts_.resize(n);
    exact_.assign(n, 0);
    std::vector<double> heights(n);
    // Pieces and runs both ascend: one pass over the two.
    std::size_t run = 0;
    const double width = TextWidth();
    for (std::size_t k = 0; k < n; ++k) {
        const Piece& p = pieces_[k];
        while (run + 1 < runs_.size() && runs_[run + 1].start <= p.start) ++run;
        const Metrics& metrics = char_metrics_[static_cast<std::size_t>(runs_[run].format)];
        const platform::RtfParagraphFormat& format = paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)];
        const double indents = (std::max(0, format.left_indent) + std::max(0, format.right_indent)) / kTwipsPerPixel;
        const double line_width = std::max(1.0, width - indents);
        const int lines = std::max(1, static_cast<int>(std::ceil(p.length * metrics.average_width / line_width)));
        double height = lines * metrics.line_height;
        if (p.first) height += std::max(0, format.space_before) / kTwipsPerPixel;
        if (p.last) height += std::max(0, format.space_after) / kTwipsPerPixel;
        line_counts_[k] = lines;
        heights_[k] = static_cast<float>(height);
        heights[k] = heights_[k];
    }
    height_sums_.Assign(heights);
    line_sums_.Assign(line_counts_);
}

// --- layout -------------------------------------------------------------------------------

std::unique_ptr<QTextLayout> RichTextViewWidget::BuildLayout(std::size_t piece) const {
    const Piece& p = pieces_[piece];
    const platform::RtfParagraphFormat& format = paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)];
    // The layout reads the view's own text in place.
    const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(text_.data() + p.start), p.length);
    auto layout = std::make_unique<QTextLayout>(text, font());

    QList<QTextLayout::FormatRange> ranges;
    auto run = std::prev(std::upper_bound(runs_.begin(), runs_.end(), p.start,
                                          [](int offset, const Run& r) { return offset < r.start; }));
    const int end = p.start + p.length;
    for (; run != runs_.end() && run->start < end; ++run) {
        const int from = std::max(run->start, p.start);
        const int to = std::next(run) == runs_.end() ? end : std::min(std::next(run)->start, end);
        if (to > from) ranges.append({from - p.start, to - from, char_formats_[static_cast<std::size_t>(run->format)]});
    }
    layout->setFormats(ranges);

    int stretch = 0;
    int longest = 0;
    for (int i = p.start; i < end && longest <= kLongestWrappedWord; ++i) {
        stretch = IsSpace(text_[static_cast<std::size_t>(i)]) ? 0 : stretch + 1;
        longest = std::max(longest, stretch);
    }
    QTextOption option(AlignmentOf(format.alignment));
    option.setWrapMode(longest > kLongestWrappedWord ? QTextOption::WrapAnywhere
                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);

    const double left = std::max(0, format.left_indent) / kTwipsPerPixel;
    const double right = std::max(0, format.right_indent) / kTwipsPerPixel;
    const double first_indent = p.first ? format.first_line_indent / kTwipsPerPixel : 0.0;
    double y = PieceTopMargin(piece);
    layout->beginLayout();
    for (bool first_line = true;; first_line = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        const double indent = first_line ? std::max(first_indent, -left) : 0.0;
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max(1.0, TextWidth() - left - right - indent));
        line.setPosition(QPointF(kMargin + left + indent, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void RichTextViewWidget::Record(std::size_t piece, const QTextLayout& layout) const {
    const Piece& p = pieces_[piece];
    const int lines = std::max(1, layout.lineCount());
    double height = PieceTopMargin(piece);
    if (layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        height = last.y() + last.height();
    }
    if (p.last) height += std::max(0, paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)].space_after) / kTwipsPerPixel;
    const float exact = static_cast<float>(height);
    if (exact != heights_[piece]) {
        height_sums_.Add(piece, static_cast<double>(exact) - heights_[piece]);
        heights_[piece] = exact;
    }
    if (lines != line_counts_[piece]) {
        line_sums_.Add(piece, lines - line_counts_[piece]);
        line_counts_[piece] = lines;
    }
    exact_[piece] = 1;
}

QTextLayout* RichTextViewWidget::LayoutOf(std::size_t piece) const {
    const auto found = cache_.find(piece);
    if (found != cache_.end()) {
        found->second.used = ++tick_;
        return found->second.layout.get();
    }
    std::unique_ptr<QTextLayout> layout = BuildLayout(piece);
    Record(piece, *layout);
    cached_chars_ += static_cast<std::size_t>(pieces_[piece].length) + 1;
    Cached& entry = cache_[piece];
    entry.layout = std::move(layout);
    entry.used = ++tick_;
    return entry.layout.get();
}

void RichTextViewWidget::Measure(std::size_t piece) const {
    if (exact_[piece]) return;
    const std::unique_ptr<QTextLayout> layout = BuildLayout(piece);
    Record(piece, *layout);
}

void RichTextViewWidget::TrimCache() const {
    if (cached_chars_ <= kCachedLayoutChars) return;
    // The layouts of what is on the screen were used last: the oldest go.
    std::vector<std::pair<std::uint64_t, std::size_t>> by_age;
    by_age.reserve(cache_.size());
    for (const auto& [piece, entry] : cache_) by_age.emplace_back(entry.used, piece);
    std::sort(by_age.begin(), by_age.end());
    std::size_t visible = 0;
    {
        double covered = -anchor_dy_;
        for (std::size_t k = anchor_piece_; k < pieces_.size() && covered < viewport()->height(); ++k) {
            covered += heights_[k];
            ++visible;
        }
    }
    for (const auto& [used, piece] : by_age) {
        if (cached_chars_ <= kCachedLayoutChars * 3 / 4) break;
        if (piece >= anchor_piece_ && piece < anchor_piece_ + visible) continue;
        cached_chars_ -= static_cast<std::size_t>(pieces_[piece].length) + 1;
        cache_.erase(piece);
    }
}

double RichTextViewWidget::PieceTop(std::size_t piece) const { return kMargin + height_sums_.Before(piece); }

int RichTextViewWidget::PieceOf(int offset) const {
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                     [](int o, const Piece& p) { return o < p.start; });
    return it == pieces_.begin() ? 0 : static_cast<int>(std::prev(it) - pieces_.begin());
}

int RichTextViewWidget::LinesBefore(std::size_t piece) const {
    const bool all = pieces_[std::min(piece, pieces_.size() - 1)].start <= kExactLineBudgetChars;
    long long counted = 0;
    for (std::size_t k = 0; k < piece && (all || counted <= kAlwaysExactLines); ++k) {
        Measure(k);
        counted += line_counts_[k];
    }
    return line_sums_.Before(piece);
}

QTextOption::WrapMode RichTextViewWidget::WrapModeAt(int offset) const {
    return LayoutOf(static_cast<std::size_t>(PieceOf(std::clamp(offset, 0, TextLength()))))->textOption().wrapMode();
}

QTextCharFormat RichTextViewWidget::FormatAt(int offset) const {
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                      [](int o, const Run& r) { return o < r.start; });
    return char_formats_[static_cast<std::size_t>(std::prev(run)->format)];
}

void RichTextViewWidget::LayOutAll() const {
    for (std::size_t k = 0; k < pieces_.size(); ++k) Measure(k);
}

int RichTextViewWidget::ExactPieceCount() const {
    return static_cast<int>(std::count(exact_.begin(), exact_.end(), std::uint8_t{1}));
}

std::size_t RichTextViewWidget::MemoryBytes() const {
    return text_.capacity() * sizeof(char16_t) + paragraph_starts_.capacity() * sizeof(int) +
           pieces_.capacity() * sizeof(Piece) + runs_.capacity() * sizeof(Run) +
           heights_.capacity() * sizeof(float) + line_counts_.capacity() * sizeof(int) + exact_.capacity() +
           height_sums_.Bytes() + line_sums_.Bytes() + char_formats_.size() * 64;
}

// --- scrolling ------------------------------------------------------------------------------

void RichTextViewWidget::SetAnchor(std::size_t piece, double dy) const {
    anchor_piece_ = std::min(piece, pieces_.size() - 1);
    anchor_dy_ = dy;
}

void RichTextViewWidget::Settle() const {
    const std::size_t n = pieces_.size();
    const double view_height = std::max(1, viewport()->height());
    if (TextWidth() != layout_width_) const_cast<RichTextViewWidget*>(this)->Reestimate();
    for (int round = 0; round < 64; ++round) {
        // The anchor moves to the piece that holds the top of the view; the
        // pieces it crosses are laid out, so the text at the top stays put
        // whatever their estimates were.
        while (anchor_dy_ < 0 && anchor_piece_ > 0) {
            --anchor_piece_;
            LayoutOf(anchor_piece_);
            anchor_dy_ += heights_[anchor_piece_];
        }
        if (anchor_piece_ == 0) anchor_dy_ = std::max(anchor_dy_, -kMargin);
        LayoutOf(anchor_piece_);
        while (anchor_dy_ >= heights_[anchor_piece_] && anchor_piece_ + 1 < n) {
            anchor_dy_ -= heights_[anchor_piece_];
            ++anchor_piece_;
            LayoutOf(anchor_piece_);
        }
        // Everything down to the bottom of the view is laid out.
        double covered = heights_[anchor_piece_] - anchor_dy_;
        std::size_t k = anchor_piece_ + 1;
        for (; covered < view_height && k < n; ++k) {
            LayoutOf(k);
            covered += heights_[k];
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

double RichTextViewWidget::DocumentHeight() const { return 2 * kMargin + height_sums_.Total(); }

void RichTextViewWidget::SyncScrollBar() const {
    QScrollBar* bar = verticalScrollBar();
    const int view_height = viewport()->height();
    const double most = std::max(0.0, DocumentHeight() - view_height);
    const int maximum = static_cast<int>(std::lround(std::min<double>(most, INT_MAX / 2)));
    const int value = std::clamp(static_cast<int>(std::lround(std::min<double>(ViewTop(), INT_MAX / 2))), 0, maximum);
    syncing_ = true;
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, view_height));
    bar->setSingleStep(char_metrics_.empty() ? 16 : static_cast<int>(std::ceil(char_metrics_[0].line_height)));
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
    const std::size_t piece = height_sums_.Find(y - kMargin);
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
    const std::size_t last = pieces_.size() - 1;
    LayoutOf(last);
    SetAnchor(last, heights_[last] + kMargin);
    Settle();
    viewport()->update();
}

void RichTextViewWidget::EnsureVisible(int offset) {
    Settle();
    const std::size_t k = static_cast<std::size_t>(PieceOf(offset));
    const QTextLayout* layout = LayoutOf(k);
    QTextLine line = layout->lineForTextPosition(offset - pieces_[k].start);
    if (!line.isValid() && layout->lineCount() > 0) line = layout->lineAt(layout->lineCount() - 1);
    const double line_top = line.isValid() ? line.y() : 0;
    const double line_bottom = line.isValid() ? line.y() + line.height() : heights_[k];
    const double view_height = viewport()->height();
    // The pieces from the anchor down to the bottom of the view are laid out:
    // where k is one of them its place on the screen is exact.
    double top_of_k = -anchor_dy_;
    std::size_t j = anchor_piece_;
    for (; j < k && top_of_k < view_height; ++j) top_of_k += heights_[j];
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

int RichTextViewWidget::FirstVisibleLine() const {
    Settle();
    std::size_t k = anchor_piece_;
    const QTextLayout* layout = LayoutOf(k);
    for (int i = 0; i < layout->lineCount(); ++i)
        if (layout->lineAt(i).y() >= anchor_dy_ - 0.5) return LinesBefore(k) + i;
    return LinesBefore(std::min(k + 1, pieces_.size() - 1)) + (k + 1 < pieces_.size() ? 0 : layout->lineCount() - 1);
}

void RichTextViewWidget::ScrollLines(int lines) {
    if (lines == 0) return;
    Settle();
    const std::size_t n = pieces_.size();
    // From the first display line wholly in view (piece k, line i), the given
    // number of lines on; that line becomes the top line of the view, whole.
    // So the index of the first line wholly in view grows by exactly the
    // number given, and every line shown moves up by as many rows.
    std::size_t k = anchor_piece_;
    const QTextLayout* layout = LayoutOf(k);
    int i = 0;
    while (i < layout->lineCount() && layout->lineAt(i).y() < anchor_dy_ - 0.5) ++i;
    if (i >= layout->lineCount()) {
        if (k + 1 >= n) return;  // at the very end already
        ++k;
        i = 0;
    }
    long long rest = lines;
    while (rest > 0) {
        const int count = std::max(1, LayoutOf(k)->lineCount());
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
            i = std::max(1, LayoutOf(k)->lineCount());
        }
    }
    if (k == 0 && i == 0) {
        ScrollToTop();  // the first line, with the margin above it
        return;
    }
    layout = LayoutOf(k);
    const double top = layout->lineCount() > 0 ? layout->lineAt(std::min(i, layout->lineCount() - 1)).y() : 0.0;
    SetAnchor(k, top);
    Settle();
    TrimCache();
    viewport()->update();
}

// --- offsets, lines and the selection -----------------------------------------------------------

int RichTextViewWidget::TextLength() const { return static_cast<int>(text_.size()); }

int RichTextViewWidget::SelStart() const { return std::min(selection_anchor_, caret_); }

int RichTextViewWidget::SelLength() const { return std::abs(caret_ - selection_anchor_); }

void RichTextViewWidget::SetSelStart(int offset) {
    const int at = std::clamp(offset, 0, TextLength());
    selection_anchor_ = caret_ = at;
    // On the first display line the view goes back to its very top, margin
    // included, as a caret at the start of a page shows it.
    if (PieceOf(at) == 0) {
        const QTextLayout* layout = LayoutOf(0);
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
    const std::size_t k = static_cast<std::size_t>(PieceOf(at));
    const QTextLayout* layout = LayoutOf(k);
    const QTextLine line = layout->lineForTextPosition(at - pieces_[k].start);
    const int in_piece = line.isValid() ? line.lineNumber() : std::max(0, layout->lineCount() - 1);
    const int result = LinesBefore(k) + in_piece;
    TrimCache();
    return result;
}

int RichTextViewWidget::OffsetAt(QPointF point) const {
    Settle();
    const std::size_t n = pieces_.size();
    double top = -anchor_dy_;
    for (std::size_t k = anchor_piece_; k < n; ++k) {
        const QTextLayout* layout = LayoutOf(k);
        if (k + 1 == n && point.y() >= top + heights_[k]) return TextLength();  // below the text
        if (point.y() < top + heights_[k] || k + 1 == n) {
            const int count = layout->lineCount();
            if (count == 0) return pieces_[k].start;
            int i = 0;
            while (i + 1 < count && point.y() >= top + layout->lineAt(i).y() + layout->lineAt(i).height()) ++i;
            const int position = layout->lineAt(i).xToCursor(point.x());
            return pieces_[k].start + std::clamp(position, 0, pieces_[k].length);
        }
        top += heights_[k];
    }
    return TextLength();
}

QRectF RichTextViewWidget::LineRect(int offset) const {
    Settle();
    const int at = std::clamp(offset, 0, TextLength());
    const std::size_t k = static_cast<std::size_t>(PieceOf(at));
    const QTextLayout* layout = LayoutOf(k);
    if (layout->lineCount() == 0) return {};
    QTextLine line = layout->lineForTextPosition(at - pieces_[k].start);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    const double top = PieceTop(k) - ViewTop();
    return QRectF(line.x(), top + line.y(), line.width(), line.height());
}

QPointF RichTextViewWidget::PointOf(int offset) const {
    const QRectF box = LineRect(offset);
    const int at = std::clamp(offset, 0, TextLength());
    const std::size_t k = static_cast<std::size_t>(PieceOf(at));
    const QTextLayout* layout = LayoutOf(k);
    if (layout->lineCount() == 0) return box.topLeft();
    QTextLine line = layout->lineForTextPosition(at - pieces_[k].start);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    return QPointF(line.cursorToX(at - pieces_[k].start), box.center().y());
}

int RichTextViewWidget::WordStart(int offset) const {
    int s = offset;
    while (s > 0 && platform::IsLetterOrDigit(text_[static_cast<std::size_t>(s - 1)])) --s;
    return s;
}

int RichTextViewWidget::WordEnd(int offset) const {
    int e = offset;
    while (e < TextLength() && platform::IsLetterOrDigit(text_[static_cast<std::size_t>(e)])) ++e;
    return e;
}

QString RichTextViewWidget::TextBetween(int from, int to) const {
    from = std::clamp(from, 0, TextLength());
    to = std::clamp(to, from, TextLength());
    QString text(reinterpret_cast<const QChar*>(text_.data() + from), to - from);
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

// --- searching --------------------------------------------------------------------------------

int RichTextViewWidget::FindText(std::string_view text, int start, int length,
                                 dictionary::SearchOptions options) const {
    const std::u16string pattern = PatternOf(text);
    return platform::FindInText(text_, pattern, start, length,
                                platform::TextSearchOptions{options.whole_word, options.match_case});
}

bool RichTextViewWidget::IsParagraphStart(int offset) const {
    return std::binary_search(paragraph_starts_.begin(), paragraph_starts_.end(), offset);
}

int RichTextViewWidget::FindAtParagraphStart(std::string_view text, int start, int length) const {
    if (text.empty() || length <= 0) return -1;
    std::u16string pattern = PatternOf(text);
    for (char16_t& unit : pattern) unit = platform::FoldCase(unit);
    const auto m = static_cast<long long>(pattern.size());
    const long long first = std::max(start, 0);
    const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
    for (auto it = std::lower_bound(paragraph_starts_.begin(), paragraph_starts_.end(), first);
         it != paragraph_starts_.end(); ++it) {
        const long long p = *it;
        if (p + m > end) break;
        // A hit that starts exactly at the paragraph's start, with the find's
        // own case folding and word rule (see platform::FindInText).
        long long i = 0;
        while (i < m && platform::FoldCase(text_[static_cast<std::size_t>(p + i)]) == pattern[static_cast<std::size_t>(i)]) ++i;
        if (i != m) continue;
        if (p > 0 && platform::IsLetterOrDigit(text_[static_cast<std::size_t>(p - 1)])) continue;
        if (p + m < TextLength() && platform::IsLetterOrDigit(text_[static_cast<std::size_t>(p + m)])) continue;
        return static_cast<int>(p);
    }
    return -1;
}

int RichTextViewWidget::FindWholeParagraph(std::string_view text, int start, int length) const {
    if (text.empty() || length <= 0) return -1;
    std::u16string pattern = PatternOf(text);
    for (char16_t& unit : pattern) unit = platform::FoldCase(unit);
    const long long first = std::max(start, 0);
    const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
    for (auto it = std::lower_bound(paragraph_starts_.begin(), paragraph_starts_.end(), first);
         it != paragraph_starts_.end() && *it <= end; ++it) {
        long long from = *it;
        long long to = std::next(it) == paragraph_starts_.end() ? TextLength() : *std::next(it) - 1;
        to = std::min(to, end);
        while (from < to && IsSpace(text_[static_cast<std::size_t>(from)])) ++from;
        while (to > from && IsSpace(text_[static_cast<std::size_t>(to - 1)])) --to;
        if (to - from != static_cast<long long>(pattern.size())) continue;
        // Cut off by the end of the range: only a paragraph ending inside it counts.
        if (std::next(it) != paragraph_starts_.end() && *std::next(it) - 1 > end) {
            long long real_end = *std::next(it) - 1;
            while (real_end > from && IsSpace(text_[static_cast<std::size_t>(real_end - 1)])) --real_end;
            if (real_end != to) continue;
        }
        bool equal = true;
        for (std::size_t i = 0; i < pattern.size() && equal; ++i)
            equal = platform::FoldCase(text_[static_cast<std::size_t>(from) + i]) == pattern[i];
        if (equal) return static_cast<int>(*it);
    }
    return -1;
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
    for (std::size_t k = anchor_piece_; k < pieces_.size() && top < view_height; ++k) {
        QTextLayout* layout = LayoutOf(k);
        const Piece& p = pieces_[k];
        QList<QTextLayout::FormatRange> selections;
        const int from = std::max(sel_from, p.start);
        const int to = std::min(sel_to, p.start + p.length);
        if (to > from) selections.append({from - p.start, to - from, selected});
        if (top + heights_[k] >= clip.top() && top <= clip.bottom())
            layout->draw(&painter, QPointF(0, top), selections, clip);
        // A selected paragraph end shows as a little box after its last line.
        if (p.last && sel_from <= p.start + p.length && sel_to > p.start + p.length && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(layout->lineCount() - 1);
            const double x = line.x() + line.naturalTextWidth();
            painter.fillRect(QRectF(x, top + line.y(), QFontMetricsF(font()).horizontalAdvance(u' '), line.height()),
                             selected.background());
        }
        top += heights_[k];
    }
    painter.end();
    TrimCache();
}

bool RichTextViewWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize && !pieces_.empty() && TextWidth() != layout_width_) {
        // Keep the character at the top of the view at the top.
        std::size_t k = anchor_piece_;
        const bool at_top = k == 0 && anchor_dy_ <= 0;
        int top_char = pieces_[k].start;
        double within = 0;
        if (const auto found = cache_.find(k); found != cache_.end()) {
            const QTextLayout* layout = found->second.layout.get();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (anchor_dy_ < line.y() + line.height() || i + 1 == layout->lineCount()) {
                    top_char = pieces_[k].start + line.textStart();
                    within = anchor_dy_ - line.y();
                    break;
                }
            }
        }
        Reestimate();
        if (at_top) {
            SetAnchor(0, -kMargin);
        } else {
            k = static_cast<std::size_t>(PieceOf(top_char));
            const QTextLayout* layout = LayoutOf(k);
            const QTextLine line = layout->lineForTextPosition(top_char - pieces_[k].start);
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
    StartSelectionFromMouse(event->position(), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    word_drag_ = false;
}

void RichTextViewWidget::mouseMoveEvent(QMouseEvent* event) {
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
}

void RichTextViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    int at = OffsetAt(event->position());
    if (at < TextLength() && !platform::IsLetterOrDigit(text_[static_cast<std::size_t>(at)]) && at > 0 &&
        platform::IsLetterOrDigit(text_[static_cast<std::size_t>(at - 1)]))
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

void RichTextViewWidget::keyPressEvent(QKeyEvent* event) {
    const double line = char_metrics_.empty() ? 16 : char_metrics_[0].line_height;
    if (event->matches(QKeySequence::Copy)) {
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
    menu.exec(event->globalPos());
}
