// The page as the view lays it out: the reader's model taken over into one
// PageText with the runs' formats beside it, cut into pieces, each piece
// laid out on its own with a QTextLayout only when it is drawn or asked
// about. A piece not laid out yet carries an estimated height and line
// count, made exact when it is laid out at the present width; prefix sums
// over both give any piece's place in the document in logarithmic time.
// Laid-out pieces are kept in a cache of bounded size.
//
// A paragraph longer than kLongestPiece characters is cut into pieces, so
// that a hostile page of one endless paragraph is laid out a screen at a
// time like any other page. A cut falls after white space where there is
// some near the limit; only the line at a cut can end earlier than one laid
// out across it would.
#pragma once

#include <QFont>
#include <QTextCharFormat>
#include <QTextOption>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/find_in_page.h"
#include "dictionary/page_text.h"
#include "platform/rtf_reader.h"

class QTextLayout;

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

class PieceLayouts {
public:
    // A paragraph longer than this is laid out in pieces of at most this many characters.
    static constexpr int kLongestPiece = 8192;
    // Space between the view's edges and the text, as a text document keeps it.
    static constexpr double kMargin = 4;

    // A stretch of one paragraph laid out on its own: the whole paragraph, or
    // one cut of a paragraph longer than kLongestPiece.
    struct Piece {
        int start = 0;             // offset of its first character
        int length = 0;            // its characters (the paragraph end is not one of them)
        int paragraph_format = 0;  // index into the paragraph formats
        bool first = true;         // begins its paragraph
        bool last = true;          // ends its paragraph
    };

    PieceLayouts();
    ~PieceLayouts();
    PieceLayouts(const PieceLayouts&) = delete;
    PieceLayouts& operator=(const PieceLayouts&) = delete;

    // Takes the model over (may_take: its runs' text may be moved out and
    // freed as it is copied). Formats resolve against font; every piece is
    // estimated for lines of the given width (the view's, margins included).
    void Take(platform::RtfDocument& model, bool may_take, const QFont& font, double view_width);
    // Drops the page (and every layout) for an empty one.
    void Clear();

    const dictionary::PageText& Text() const { return text_; }
    std::size_t Count() const { return pieces_.size(); }  // at least 1
    const Piece& At(std::size_t piece) const { return pieces_[piece]; }
    std::size_t PieceOf(int offset) const;

    // The width the pieces are laid out at; a new one makes every height an
    // estimate again and empties the cache.
    double ViewWidth() const { return view_width_; }
    double TextWidth() const { return text_width_; }
    void SetViewWidth(double view_width);

    // Height in pixels and display lines of a piece: exact once laid out at
    // the present width, estimated before.
    float Height(std::size_t piece) const { return heights_[piece]; }
    int Lines(std::size_t piece) const { return line_counts_[piece]; }
    bool IsExact(std::size_t piece) const { return exact_[piece] != 0; }
    // The top of the piece in document coordinates (kMargin above the first).
    double Top(std::size_t piece) const { return kMargin + height_sums_.Before(piece); }
    double TotalHeight() const { return height_sums_.Total(); }
    // The piece that holds the height y below the top of the first one.
    std::size_t PieceAtHeight(double y) const { return height_sums_.Find(y); }
    // Display lines before the piece. When the text above it is at most
    // kExactLineBudgetChars long, every piece above is laid out first and the
    // count is exact; otherwise pieces are laid out from the top until the
    // count passes kAlwaysExactLines (so a comparison with a small line
    // number is exact) and the rest count their estimates.
    int LinesBefore(std::size_t piece);
    static constexpr long long kExactLineBudgetChars = 16 * 1024;
    static constexpr int kAlwaysExactLines = 2 * dictionary::kLookUpScrollThresholdLine;

    // The piece's layout, laid out at the present width and kept; its height
    // becomes exact. Valid until the next call that may trim or empty the cache.
    QTextLayout& LayoutOf(std::size_t piece);
    // The kept layout, or nullptr when the piece is not in the cache.
    const QTextLayout* Cached(std::size_t piece) const;
    // Makes the piece's height exact without keeping its layout.
    void Measure(std::size_t piece);
    void MeasureAll();
    // Frees the least recently used layouts beyond the cache's bound, never
    // those of pieces [keep_from, keep_to).
    void TrimCache(std::size_t keep_from, std::size_t keep_to);

    const platform::RtfParagraphFormat& ParagraphFormat(std::size_t piece) const {
        return paragraph_formats_[static_cast<std::size_t>(pieces_[piece].paragraph_format)];
    }
    // The top margin a piece's first line stands below (its paragraph's space before).
    double TopMargin(std::size_t piece) const;
    // The character format in force at an offset.
    const QTextCharFormat& FormatAt(int offset) const;
    // The line height of the page's first format (a scroll step).
    double FirstLineHeight() const;
    int ParagraphCount() const { return static_cast<int>(text_.ParagraphStarts().size()); }
    int ExactCount() const;
    int CachedCount() const { return static_cast<int>(cache_.size()); }
    std::size_t MemoryBytes() const;
    // For the tests: the distinct character and paragraph formats kept.
    std::size_t CharFormatCount() const { return char_formats_.size(); }
    std::size_t ParagraphFormatCount() const { return paragraph_formats_.size(); }

    // What the last Take cost, counted: comparisons of two formats, and
    // questions to the font system (each measures a font, which may make it
    // look for the family and its fallbacks).
    struct Work {
        std::size_t format_comparisons = 0;
        std::size_t font_queries = 0;
    };
    const Work& LastTakeOver() const { return work_; }

    // A page brings at most this many families the font system does not list
    // (and the view has not met before) that are still shown in their own
    // name, for the font system to match (fontconfig knows Arial by another
    // name); any further one is shown in the view's own font.
    static constexpr std::size_t kUnlistedFamilies = 32;
    // Fonts measured each for itself per take-over (a family at a size, bold,
    // italic); the metrics of any further one are its family's at the view's
    // size, scaled to its size.
    static constexpr std::size_t kMeasuredFonts = 256;

private:
    struct Run {
        int start = 0;   // offset of its first character
        int format = 0;  // index into char_formats_
    };
    struct Metrics {
        double average_width = 7;
        double line_height = 16;
    };
    struct CacheEntry {
        std::unique_ptr<QTextLayout> layout;
        std::uint64_t used = 0;
    };
    void Reestimate();
    // Whether a format may name the family (otherwise it takes the view's font).
    bool KeepsFamily(const std::string& family);
    Metrics MetricsOf(const QTextCharFormat& format, const platform::RtfCharFormat& key, const std::string& family,
                      std::size_t& measured);
    std::unique_ptr<QTextLayout> BuildLayout(std::size_t piece) const;
    void Record(std::size_t piece, const QTextLayout& layout);

    dictionary::PageText text_;  // the page: paragraphs joined by '\n'
    std::vector<Piece> pieces_;
    std::vector<Run> runs_;
    std::vector<QTextCharFormat> char_formats_;
    std::vector<Metrics> char_metrics_;
    std::vector<platform::RtfParagraphFormat> paragraph_formats_;
    QFont font_;
    double view_width_ = -1;
    double text_width_ = -1;  // the lines' width: the view's less its margins

    std::vector<float> heights_;
    std::vector<int> line_counts_;
    std::vector<std::uint8_t> exact_;
    PrefixSums<double> height_sums_;
    PrefixSums<int> line_sums_;
    std::unordered_map<std::size_t, CacheEntry> cache_;
    std::size_t cached_chars_ = 0;
    std::uint64_t tick_ = 0;

    // Font look-ups kept across pages (emptied when they grow past a bound or
    // the view's font changes): the families the font system lists, the
    // decision for each unlisted family seen, the metrics of each font measured.
    QFont cache_font_;
    bool listed_loaded_ = false;
    std::unordered_map<std::string, bool> families_;  // lower case: those shown in their own name
    std::size_t unlisted_kept_ = 0;                   // by this take-over
    std::unordered_map<std::string, Metrics> metrics_;
    Work work_;
};
