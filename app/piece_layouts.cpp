#include "app/piece_layouts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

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
// No word of a dictionary page is this long. A longer stretch without a break
// opportunity makes the search for a word boundary cost time quadratic in its
// length, so a piece holding one wraps anywhere instead.
constexpr int kLongestWrappedWord = 1000;
// A cut of a long paragraph looks this far back from the limit for white space.
constexpr int kCutSearch = PieceLayouts::kLongestPiece / 4;
// Layouts kept for drawing, counted in characters (each costs some tens of
// bytes a character): a few screens' worth, never the page.
constexpr std::size_t kCachedLayoutChars = 256 * 1024;
// A run's text longer than this is freed as soon as it is copied, so that a
// page is held about once while it is taken over; shorter ones go with the model.
constexpr std::size_t kFreedRunChars = 1024;
constexpr std::size_t kThriftyChars = 4u << 20;

// The family a format names, or "" for the view's own.
const std::string& FamilyOf(const platform::RtfCharFormat& f, const platform::RtfDocument& model) {
    static const std::string none;
    return f.font >= 0 && f.font < static_cast<int>(model.fonts.size()) ? model.fonts[f.font].name : none;
}

QTextCharFormat CharFormat(const platform::RtfCharFormat& f, const std::string& family) {
    QTextCharFormat format;
    if (!family.empty()) format.setFontFamilies({QString::fromStdString(family)});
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

std::size_t HashOf(const platform::RtfParagraphFormat& f) {
    std::size_t h = std::hash<int>()(f.left_indent);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(f.right_indent));
    mix(static_cast<std::size_t>(f.first_line_indent));
    mix(static_cast<std::size_t>(f.space_before));
    mix(static_cast<std::size_t>(f.space_after));
    mix(static_cast<std::size_t>(f.alignment));
    return h;
}

// Caches of font look-ups hold at most this many entries.
constexpr std::size_t kFontCacheEntries = 4096;

// Where Qt may wrap a line: its own idea of white space.
bool IsSpace(char16_t unit) { return QChar(unit).isSpace(); }

}  // namespace

PieceLayouts::PieceLayouts() { Clear(); }

PieceLayouts::~PieceLayouts() { cache_.clear(); }

void PieceLayouts::Clear() {
    // The layouts point into the text: they go first.
    cache_.clear();
    cached_chars_ = 0;
    text_ = dictionary::PageText();
    pieces_.assign(1, Piece{});
    runs_.assign(1, Run{});
    char_formats_.assign(1, QTextCharFormat{});
    char_metrics_.assign(1, Metrics{});
    paragraph_formats_.assign(1, platform::RtfParagraphFormat{});
    heights_.assign(1, 0.0f);
    line_counts_.assign(1, 1);
    exact_.assign(1, 0);
    height_sums_.Assign({0.0});
    line_sums_.Assign({1});
}

void PieceLayouts::Take(platform::RtfDocument& model, bool may_take, const QFont& font, double view_width) {
    cache_.clear();
    cached_chars_ = 0;
    text_ = dictionary::PageText();
    pieces_.clear();
    runs_.clear();
    char_formats_.clear();
    char_metrics_.clear();
    paragraph_formats_.clear();
    font_ = font;
    work_ = Work{};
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
    std::u16string text;
    if (single && may_take) {
        text = std::move(model.paragraphs[0].runs[0].text);
    } else {
        text.reserve(total);
    }

    std::unordered_map<std::size_t, std::vector<int>> formats_by_hash;
    std::vector<platform::RtfCharFormat> keys;
    auto look_up = [&](const platform::RtfCharFormat& key) {
        std::vector<int>& bucket = formats_by_hash[HashOf(key)];
        for (const int index : bucket) {
            ++work_.format_comparisons;
            if (keys[static_cast<std::size_t>(index)] == key) return index;
        }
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
        for (const int index : recent) {
            if (index < 0) continue;
            ++work_.format_comparisons;
            if (keys[static_cast<std::size_t>(index)] == key) return index;
        }
        const int index = look_up(key);
        recent[recent_next++ % recent.size()] = index;
        return index;
    };
    std::unordered_map<std::size_t, std::vector<int>> paragraph_formats_by_hash;
    auto paragraph_format = [&](const platform::RtfParagraphFormat& format) {
        std::vector<int>& bucket = paragraph_formats_by_hash[HashOf(format)];
        for (const int index : bucket) {
            ++work_.format_comparisons;
            if (paragraph_formats_[static_cast<std::size_t>(index)] == format) return index;
        }
        const int index = static_cast<int>(paragraph_formats_.size());
        paragraph_formats_.push_back(format);
        bucket.push_back(index);
        return index;
    };

    pieces_.reserve(model.paragraphs.size() + total / kLongestPiece);
    int offset = 0;
    int last_format = -1;
    int last_paragraph_format = -1;
    platform::RtfParagraphFormat last_paragraph_key;
    for (std::size_t k = 0; k < model.paragraphs.size(); ++k) {
        platform::RtfParagraph& paragraph = model.paragraphs[k];
        if (k > 0) {
            if (!single || !may_take) text.push_back(dictionary::PageText::kParagraphMark);
            ++offset;
        }
        const int start = offset;
        // Pages give most paragraphs the format of the one before.
        ++work_.format_comparisons;
        if (last_paragraph_format < 0 || !(paragraph.format == last_paragraph_key)) {
            last_paragraph_format = paragraph_format(paragraph.format);
            last_paragraph_key = paragraph.format;
        }
        for (platform::RtfRun& run : paragraph.runs) {
            const std::size_t run_length = single && may_take ? text.size() : run.text.size();
            if (run_length == 0) continue;
            const int format = char_format(run.format);
            if (format != last_format) {
                runs_.push_back({offset, format});
                last_format = format;
            }
            if (!single || !may_take) {
                text.append(run.text);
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
                if (IsSpace(text[static_cast<std::size_t>(j - 1)])) {
                    cut = j;
                    break;
                }
            }
            if (QChar::isHighSurrogate(text[static_cast<std::size_t>(cut - 1)])) --cut;
            pieces_.push_back({from, cut - from, last_paragraph_format, from == start, false});
            from = cut;
        }
        pieces_.push_back({from, offset - from, last_paragraph_format, from == start, true});
    }
    // The runs cover the text from its first offset: a page that begins with
    // empty paragraphs has its first run start at their marks, which no
    // format's look-up may then miss (the search for a piece's run steps back
    // from the first run that starts after it).
    if (runs_.empty())
        runs_.push_back({0, char_format(platform::RtfCharFormat{})});
    else
        runs_.front().start = 0;
    text_ = dictionary::PageText(std::move(text));

    // Each family is looked up once, each font measured once: a page of a
    // great many formats asks the font system about a bounded number of them.
    if (!(cache_font_ == font_) || families_.size() > kFontCacheEntries || metrics_.size() > kFontCacheEntries) {
        families_.clear();
        listed_loaded_ = false;
        metrics_.clear();
        cache_font_ = font_;
    }
    unlisted_kept_ = 0;
    char_formats_.reserve(keys.size());
    char_metrics_.reserve(keys.size());
    std::size_t measured = 0;
    static const std::string kOwnFamily;
    for (const platform::RtfCharFormat& key : keys) {
        const std::string& named = FamilyOf(key, model);
        const std::string& family = named.empty() || KeepsFamily(named) ? named : kOwnFamily;
        char_formats_.push_back(CharFormat(key, family));
        char_metrics_.push_back(MetricsOf(char_formats_.back(), key, family, measured));
    }

    view_width_ = view_width;
    text_width_ = std::max(1.0, view_width - 2 * kMargin);
    Reestimate();
}

bool PieceLayouts::KeepsFamily(const std::string& family) {
    if (!listed_loaded_) {
        // The families the font system lists: one question for all of them.
        ++work_.font_queries;
        for (const QString& listed : QFontDatabase::families()) families_[listed.toLower().toStdString()] = true;
        listed_loaded_ = true;
    }
    const std::string lower = QString::fromStdString(family).toLower().toStdString();
    const auto found = families_.find(lower);
    if (found != families_.end()) return found->second;
    // An unlisted family is left to the font system to match (by an alias,
    // or to its default) while few have been; past that, it is the view's font.
    if (unlisted_kept_ >= kUnlistedFamilies) return false;
    ++unlisted_kept_;
    families_.emplace(lower, true);
    return true;
}

PieceLayouts::Metrics PieceLayouts::MetricsOf(const QTextCharFormat& format, const platform::RtfCharFormat& key,
                                              const std::string& family, std::size_t& measured) {
    auto measure = [this](const QFont& font) {
        ++work_.font_queries;
        const QFontMetricsF metrics(font);
        return Metrics{std::max(1.0, metrics.averageCharWidth()), std::max(1.0, metrics.lineSpacing())};
    };
    // Only the family, size, weight and slant change the metrics.
    const std::string style = family + '\0' + (key.bold ? 'b' : '-') + (key.italic ? 'i' : '-');
    const std::string exact = style + std::to_string(key.size_half_points);
    if (const auto found = metrics_.find(exact); found != metrics_.end()) return found->second;
    const QFont font = format.font().resolve(font_);
    if (measured < kMeasuredFonts) {
        ++measured;
        return metrics_[exact] = measure(font);
    }
    // The family's metrics at the view's size, scaled.
    const std::string reference = style + "ref";
    auto found = metrics_.find(reference);
    if (found == metrics_.end()) {
        QFont at_view_size = font;
        at_view_size.setPointSizeF(font_.pointSizeF());
        found = metrics_.emplace(reference, measure(at_view_size)).first;
    }
    const double scale = font.pointSizeF() > 0 && font_.pointSizeF() > 0 ? font.pointSizeF() / font_.pointSizeF() : 1.0;
    return {std::max(1.0, found->second.average_width * scale), std::max(1.0, found->second.line_height * scale)};
}

void PieceLayouts::SetViewWidth(double view_width) {
    view_width_ = view_width;
    const double width = std::max(1.0, view_width - 2 * kMargin);
    if (width == text_width_) return;
    text_width_ = width;
    Reestimate();
}

double PieceLayouts::TopMargin(std::size_t piece) const {
    const Piece& p = pieces_[piece];
    return p.first ? std::max(0, paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)].space_before) / kTwipsPerPixel
                   : 0.0;
}

void PieceLayouts::Reestimate() {
    cache_.clear();
    cached_chars_ = 0;
    const std::size_t n = pieces_.size();
    heights_.resize(n);
    line_counts_.resize(n);
    exact_.assign(n, 0);
    std::vector<double> heights(n);
    // Pieces and runs both ascend: one pass over the two.
    std::size_t run = 0;
    const double width = text_width_;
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

std::unique_ptr<QTextLayout> PieceLayouts::BuildLayout(std::size_t piece) const {
    const Piece& p = pieces_[piece];
    const platform::RtfParagraphFormat& format = paragraph_formats_[static_cast<std::size_t>(p.paragraph_format)];
    const std::u16string& units = text_.Units();
    // The layout reads the page's own text in place.
    const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(units.data() + p.start), p.length);
    auto layout = std::make_unique<QTextLayout>(text, font_);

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
        stretch = IsSpace(units[static_cast<std::size_t>(i)]) ? 0 : stretch + 1;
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
    double y = TopMargin(piece);
    layout->beginLayout();
    for (bool first_line = true;; first_line = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        const double indent = first_line ? std::max(first_indent, -left) : 0.0;
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max(1.0, text_width_ - left - right - indent));
        line.setPosition(QPointF(kMargin + left + indent, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void PieceLayouts::Record(std::size_t piece, const QTextLayout& layout) {
    const Piece& p = pieces_[piece];
    const int lines = std::max(1, layout.lineCount());
    double height = TopMargin(piece);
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

QTextLayout& PieceLayouts::LayoutOf(std::size_t piece) {
    const auto found = cache_.find(piece);
    if (found != cache_.end()) {
        found->second.used = ++tick_;
        return *found->second.layout;
    }
    std::unique_ptr<QTextLayout> layout = BuildLayout(piece);
    Record(piece, *layout);
    cached_chars_ += static_cast<std::size_t>(pieces_[piece].length) + 1;
    CacheEntry& entry = cache_[piece];
    entry.layout = std::move(layout);
    entry.used = ++tick_;
    return *entry.layout;
}

const QTextLayout* PieceLayouts::Cached(std::size_t piece) const {
    const auto found = cache_.find(piece);
    return found == cache_.end() ? nullptr : found->second.layout.get();
}

void PieceLayouts::Measure(std::size_t piece) {
    if (exact_[piece]) return;
    const std::unique_ptr<QTextLayout> layout = BuildLayout(piece);
    Record(piece, *layout);
}

void PieceLayouts::MeasureAll() {
    for (std::size_t k = 0; k < pieces_.size(); ++k) Measure(k);
}

void PieceLayouts::TrimCache(std::size_t keep_from, std::size_t keep_to) {
    if (cached_chars_ <= kCachedLayoutChars) return;
    // The layouts of what is on the screen were used last: the oldest go.
    std::vector<std::pair<std::uint64_t, std::size_t>> by_age;
    by_age.reserve(cache_.size());
    for (const auto& [piece, entry] : cache_) by_age.emplace_back(entry.used, piece);
    std::sort(by_age.begin(), by_age.end());
    for (const auto& [used, piece] : by_age) {
        if (cached_chars_ <= kCachedLayoutChars * 3 / 4) break;
        if (piece >= keep_from && piece < keep_to) continue;
        cached_chars_ -= static_cast<std::size_t>(pieces_[piece].length) + 1;
        cache_.erase(piece);
    }
}

std::size_t PieceLayouts::PieceOf(int offset) const {
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                     [](int o, const Piece& p) { return o < p.start; });
    return it == pieces_.begin() ? 0 : static_cast<std::size_t>(std::prev(it) - pieces_.begin());
}

int PieceLayouts::LinesBefore(std::size_t piece) {
    const bool all = pieces_[std::min(piece, pieces_.size() - 1)].start <= kExactLineBudgetChars;
    long long counted = 0;
    for (std::size_t k = 0; k < piece && (all || counted <= kAlwaysExactLines); ++k) {
        Measure(k);
        counted += line_counts_[k];
    }
    return line_sums_.Before(piece);
}

const QTextCharFormat& PieceLayouts::FormatAt(int offset) const {
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                      [](int o, const Run& r) { return o < r.start; });
    return char_formats_[static_cast<std::size_t>(std::prev(run)->format)];
}

double PieceLayouts::FirstLineHeight() const { return char_metrics_.empty() ? 16 : char_metrics_[0].line_height; }

int PieceLayouts::ExactCount() const {
    return static_cast<int>(std::count(exact_.begin(), exact_.end(), std::uint8_t{1}));
}

std::size_t PieceLayouts::MemoryBytes() const {
    return text_.MemoryBytes() + pieces_.capacity() * sizeof(Piece) + runs_.capacity() * sizeof(Run) +
           heights_.capacity() * sizeof(float) + line_counts_.capacity() * sizeof(int) + exact_.capacity() +
           height_sums_.Bytes() + line_sums_.Bytes() + char_formats_.size() * 64;
}
