// The view's pieces and their layout cache, against a reference laid out in
// full: whatever order pieces are laid out in, and whatever the cache drops,
// the places and line counts the prefix sums give are those of the
// reference; pieces of a long paragraph tile it, cut right after white
// space; estimated heights of indented pages stay near the laid-out ones;
// the take-over of pages of a great many fonts, paragraph formats and
// colours costs work (counted, not timed) linear in the page and a bounded
// number of questions to the font system. Offscreen; no data folder.
#include <QApplication>
#include <QFontDatabase>
#include <QTest>
#include <QTextLayout>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/piece_layouts.h"
#include "dictionary/page_text.h"
#include "platform/rtf_reader.h"
#include "tests/support/hostile_pages.h"

namespace {

constexpr double kViewWidth = 400;

// Paragraphs of very different lengths and formats: one-word lines,
// indented, centred and spaced paragraphs, line breaks, one paragraph longer
// than a piece.
std::string MixedPage(int groups) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0\\fs20 ";
    for (int i = 0; i < groups; ++i) {
        rtf += "\\pard x" + std::to_string(i) + "\\par ";
        rtf += "\\pard\\li600\\ri300\\fi-300\\sb120\\sa60 {\\b entry" + std::to_string(i) + "} ";
        for (int w = 0; w < 40 + (i % 7) * 30; ++w) rtf += "wo rd ";
        rtf += "\\par \\pard\\qc {\\fs36 centred " + std::to_string(i) + "}\\par ";
        rtf += "\\pard {\\f1\\fs16 a\\line b\\line c}\\par ";
        if (i % 5 == 2) {
            rtf += "\\pard ";
            for (int w = 0; w < 4000; ++w) rtf += "long" + std::to_string(w % 97) + " ";
            rtf += "\\par ";
        }
    }
    return rtf + "}";
}

struct Reference {
    std::vector<double> tops;  // below the top of the first piece
    std::vector<int> lines_before;
    std::vector<float> heights;
};

Reference LaidOutInFull(platform::RtfDocument model, const QFont& font, double width) {
    PieceLayouts full;
    full.Take(model, true, font, width);
    full.MeasureAll();
    Reference r;
    double top = 0;
    int lines = 0;
    for (std::size_t k = 0; k < full.Count(); ++k) {
        r.tops.push_back(top);
        r.lines_before.push_back(lines);
        r.heights.push_back(full.Height(k));
        top += full.Height(k);
        lines += full.Lines(k);
    }
    r.tops.push_back(top);
    r.lines_before.push_back(lines);
    return r;
}

bool Near(double a, double b) { return std::abs(a - b) <= 1e-3 * std::max(1.0, std::abs(b)); }

}  // namespace

class PieceLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void prefixSumsMatchTheReferenceInAnyOrderOfLayout();
    void aWidthChangeMakesEveryHeightAnEstimateAgain();
    void piecesOfALongParagraphStartRightAfterWhiteSpace();
    void estimatesOfIndentedPagesStayNearTheLaidOutHeights();
    void manyFontsAskTheFontSystemABoundedNumberOfTimes();
    void manyParagraphFormatsAreLookedUpByHash();
    void manyColoursAreKeptEachWithoutFontWork();
    void aListedFamilyIsAlwaysShownInItsOwnName();
    void aPageThatBeginsWithEmptyParagraphsIsLaidOut();
};

// Found by the page view's fuzz target: the first run then starts after the
// first piece, whose look-up of its run stepped back before the first one.
void PieceLayoutsTest::aPageThatBeginsWithEmptyParagraphsIsLaidOut() {
    for (const char* page : {"\n\xE2\xE5\xF2\rx\ny", "{\\rtf1 \\par\\par {\\b word}\\par}", "\n\n\nword"}) {
        platform::RtfDocument model = platform::ReadRtf(page);
        PieceLayouts layouts;
        layouts.Take(model, true, QFont(), kViewWidth);
        layouts.MeasureAll();
        QVERIFY(layouts.Count() >= 2);
        for (std::size_t k = 0; k < layouts.Count(); ++k) QVERIFY(layouts.Height(k) > 0);
    }
}

void PieceLayoutsTest::prefixSumsMatchTheReferenceInAnyOrderOfLayout() {
    const QFont font = QApplication::font();
    const platform::RtfDocument model = platform::ReadRtf(MixedPage(40));
    const Reference reference = LaidOutInFull(model, font, kViewWidth);

    platform::RtfDocument copy = model;
    PieceLayouts layouts;
    layouts.Take(copy, true, font, kViewWidth);
    const std::size_t n = layouts.Count();
    QCOMPARE(n + 1, reference.tops.size());
    QCOMPARE(layouts.ExactCount(), 0);
    QCOMPARE(layouts.CachedCount(), 0);

    // Laid out, measured and dropped from the cache in a scattered order.
    std::mt19937 random(7);
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = order[i];
        if (i % 3 == 0) {
            layouts.Measure(k);
            QVERIFY(layouts.Cached(k) == nullptr);
        } else {
            const QTextLayout& layout = layouts.LayoutOf(k);
            QVERIFY(layouts.Cached(k) == &layout);
            QVERIFY(layout.lineCount() >= 1);
            QCOMPARE(std::max(1, layout.lineCount()), layouts.Lines(k));
        }
        QVERIFY(layouts.IsExact(k));
        QCOMPARE(layouts.Height(k), reference.heights[k]);
        if (i % 17 == 0) layouts.TrimCache(k, k + 1);
        // The sums over what is exact so far: spot checks while filling.
        if (i % 25 == 0) {
            for (std::size_t j = 0; j <= n; j += 7) {
                double expected = 0;
                for (std::size_t m = 0; m < j; ++m) expected += layouts.Height(m);
                QVERIFY(Near(layouts.Top(std::min(j, n)) - PieceLayouts::kMargin, expected) || j >= n);
            }
        }
    }
    QCOMPARE(layouts.ExactCount(), static_cast<int>(n));
    QVERIFY(layouts.CachedCount() < static_cast<int>(n));  // the cache keeps its bound
    for (std::size_t k = 0; k < n; ++k) {
        QVERIFY2(Near(layouts.Top(k) - PieceLayouts::kMargin, reference.tops[k]), qPrintable(QString::number(k)));
        QCOMPARE(layouts.LinesBefore(k), reference.lines_before[k]);
        // The piece at a height: its top, its middle, just above its end.
        const double top = reference.tops[k];
        const double height = reference.heights[k];
        QCOMPARE(layouts.PieceAtHeight(top + height / 2), k);
        if (height > 1) {
            QCOMPARE(layouts.PieceAtHeight(top + 0.01), k);
            QCOMPARE(layouts.PieceAtHeight(top + height - 0.01), k);
        }
    }
    QVERIFY(Near(layouts.TotalHeight(), reference.tops[n]));
    QCOMPARE(layouts.PieceAtHeight(reference.tops[n] + 1000), n - 1);  // below the end: the last
    QCOMPARE(layouts.PieceAtHeight(-5), std::size_t{0});

    // Every offset lies in the piece PieceOf names.
    for (int offset = 0; offset <= layouts.Text().Length(); offset += 13) {
        const PieceLayouts::Piece& p = layouts.At(layouts.PieceOf(offset));
        QVERIFY(p.start <= offset && offset <= p.start + p.length);
    }
}

void PieceLayoutsTest::aWidthChangeMakesEveryHeightAnEstimateAgain() {
    platform::RtfDocument model = platform::ReadRtf(MixedPage(8));
    PieceLayouts layouts;
    layouts.Take(model, true, QApplication::font(), kViewWidth);
    for (std::size_t k = 0; k < layouts.Count(); ++k) layouts.LayoutOf(k);
    const int cached = layouts.CachedCount();
    QVERIFY(cached > 0);
    layouts.SetViewWidth(kViewWidth);  // the same width: nothing changes
    QCOMPARE(layouts.CachedCount(), cached);
    QCOMPARE(layouts.ExactCount(), static_cast<int>(layouts.Count()));
    layouts.SetViewWidth(kViewWidth / 2);
    QCOMPARE(layouts.CachedCount(), 0);
    QCOMPARE(layouts.ExactCount(), 0);
    // Laid out again at the new width: narrower lines, more of them.
    platform::RtfDocument again = platform::ReadRtf(MixedPage(8));
    const Reference narrow = LaidOutInFull(again, QApplication::font(), kViewWidth / 2);
    layouts.MeasureAll();
    for (std::size_t k = 0; k < layouts.Count(); ++k) QCOMPARE(layouts.Height(k), narrow.heights[k]);
}

void PieceLayoutsTest::piecesOfALongParagraphStartRightAfterWhiteSpace() {
    struct Case {
        const char* name;
        std::string body;
        bool has_space;  // white space near every cut
    };
    std::string words, tabs, unbroken;
    for (int i = 0; words.size() < 50000; ++i) words.append("w").append(std::to_string(i * 7919 % 100003)).append(" ");
    for (int i = 0; tabs.size() < 30000; ++i) tabs.append("tab").append(std::to_string(i)).append("\\tab ");
    unbroken.assign(30000, 'x');
    const std::vector<Case> cases = {
        {"words", words, true},
        {"tabs", tabs, true},
        {"no white space at all", unbroken, false},
    };
    for (const Case& c : cases) {
        std::string rtf = "{\\rtf1 head\\par ";
        rtf += c.body;
        rtf += "\\par tail}";
        platform::RtfDocument model = platform::ReadRtf(rtf);
        PieceLayouts layouts;
        layouts.Take(model, true, QApplication::font(), kViewWidth);
        const std::u16string& text = layouts.Text().Units();
        QVERIFY2(layouts.Count() > 3, c.name);
        int expected_start = 0;
        for (std::size_t k = 0; k < layouts.Count(); ++k) {
            const PieceLayouts::Piece& p = layouts.At(k);
            // The pieces tile the text: each begins where the one before ended
            // (past the paragraph end after a paragraph's last piece).
            QVERIFY2(p.start == expected_start, c.name);
            QVERIFY2(p.length <= PieceLayouts::kLongestPiece, c.name);
            expected_start = p.start + p.length + (p.last ? 1 : 0);
            QVERIFY2(p.first == (p.start == 0 || text[p.start - 1] == u'\n'), c.name);
            if (p.first || !c.has_space) continue;
            // A cut falls right after white space, never before it, and near the limit.
            QVERIFY2(QChar(text[p.start - 1]).isSpace(), c.name);
            QVERIFY2(!QChar(text[p.start]).isSpace(), c.name);
            QVERIFY2(layouts.At(k - 1).length > PieceLayouts::kLongestPiece * 3 / 4, c.name);
        }
        QCOMPARE(expected_start, layouts.Text().Length() + 1);
        if (!c.has_space) QCOMPARE(layouts.At(1).length, PieceLayouts::kLongestPiece);
    }
}

// The estimate of a piece's height counts its lines as its characters'
// average width over the line's width less the indents; laid out, lines
// break at words. The tolerance: within 25 % of the laid-out height, page
// by page, for indents from none to most of the line.
void PieceLayoutsTest::estimatesOfIndentedPagesStayNearTheLaidOutHeights() {
    for (const char* indents : {"", "\\li1500", "\\li3000\\ri1500", "\\ri3000", "\\li2000\\fi-1000", "\\li600\\fi1200"}) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
        for (int i = 0; i < 60; ++i) {
            rtf += std::string("\\pard") + indents + " {\\b entry" + std::to_string(i) + "} ";
            for (int w = 0; w < 20 + (i % 9) * 15; ++w) rtf += "word" + std::to_string(w % 13) + " ";
            rtf += "\\par ";
        }
        platform::RtfDocument model = platform::ReadRtf(rtf + "}");
        PieceLayouts layouts;
        layouts.Take(model, true, QApplication::font(), kViewWidth);
        const double estimated = layouts.TotalHeight();
        int estimated_lines = 0;
        for (std::size_t k = 0; k < layouts.Count(); ++k) estimated_lines += layouts.Lines(k);
        layouts.MeasureAll();
        const double laid_out = layouts.TotalHeight();
        const int laid_out_lines = layouts.LinesBefore(layouts.Count());
        const QString what = QString("%1: estimated %2, laid out %3").arg(indents).arg(estimated).arg(laid_out);
        QVERIFY2(std::abs(estimated - laid_out) <= 0.25 * laid_out, qPrintable(what));
        QVERIFY2(std::abs(estimated_lines - laid_out_lines) <= 0.25 * laid_out_lines, qPrintable(what));
    }
}

namespace {

struct TakenOver {
    std::size_t runs = 0;        // runs of the model
    std::size_t paragraphs = 0;  // paragraphs of the model
    PieceLayouts::Work work;
};

TakenOver TakeOver(const std::string& rtf, PieceLayouts& layouts) {
    platform::RtfDocument model = platform::ReadRtf(rtf);
    TakenOver t;
    t.paragraphs = model.paragraphs.size();
    for (const auto& paragraph : model.paragraphs) t.runs += paragraph.runs.size();
    layouts.Take(model, true, QApplication::font(), kViewWidth);
    t.work = layouts.LastTakeOver();
    return t;
}

}  // namespace

// 200,000 fonts of as many families the font system does not know, one
// letter each: every format is kept, but the font system is asked about a
// number of fonts that does not grow with the page, and each format is
// compared with a bounded number of others.
void PieceLayoutsTest::manyFontsAskTheFontSystemABoundedNumberOfTimes() {
    for (const int per_paragraph : {64, 0}) {
        PieceLayouts small;
        const TakenOver few = TakeOver(test_support::ManyFontsPage(2000, per_paragraph), small);
        PieceLayouts layouts;
        const TakenOver many = TakeOver(test_support::ManyFontsPage(200000, per_paragraph), layouts);
        QCOMPARE(many.runs, std::size_t{200000});
        QCOMPARE(layouts.CharFormatCount(), std::size_t{200000});
        QCOMPARE(layouts.Text().Length(), 200000 + static_cast<int>(many.paragraphs) - 1);
        QCOMPARE(many.work.font_queries, few.work.font_queries);
        QVERIFY2(many.work.font_queries <= PieceLayouts::kUnlistedFamilies + 8, qPrintable(QString::number(many.work.font_queries)));
        QVERIFY2(many.work.format_comparisons <= 10 * (many.runs + many.paragraphs),
                 qPrintable(QString::number(many.work.format_comparisons)));
        // The first families go to the font system to match; the rest are the view's font.
        QCOMPARE(layouts.FormatAt(0).fontFamilies().toStringList(), QStringList{QStringLiteral("Family0")});
        const int last = layouts.Text().Length() - 1;
        QVERIFY(layouts.FormatAt(last).fontFamilies().toStringList().isEmpty());
        // Drawn a screen at a time like any other page: the first and the last piece.
        QVERIFY(layouts.LayoutOf(0).lineCount() >= 1);
        QVERIFY(layouts.LayoutOf(layouts.Count() - 1).lineCount() >= 1);
    }
}

// 300,000 paragraphs, each with indents and spacing of its own.
void PieceLayoutsTest::manyParagraphFormatsAreLookedUpByHash() {
    const int n = 300000;
    PieceLayouts layouts;
    const TakenOver t = TakeOver(test_support::ManyParagraphFormatsPage(n), layouts);
    QVERIFY(t.paragraphs >= static_cast<std::size_t>(n));
    QCOMPARE(layouts.ParagraphFormatCount(), static_cast<std::size_t>(n) + (t.paragraphs - n));
    QVERIFY2(t.work.format_comparisons <= 4 * (t.runs + t.paragraphs), qPrintable(QString::number(t.work.format_comparisons)));
    QVERIFY(t.work.font_queries <= 8);
    // Each paragraph keeps its own format.
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{12345}, std::size_t{n - 1}}) {
        const platform::RtfParagraphFormat& f = layouts.ParagraphFormat(layouts.PieceOf(layouts.Text().ParagraphStarts()[k]));
        QCOMPARE(f.left_indent, static_cast<int>(k % 30000));
        QCOMPARE(f.right_indent, static_cast<int>(k / 30000));
        QCOMPARE(f.space_before, static_cast<int>(k % 101));
    }
}

void PieceLayoutsTest::manyColoursAreKeptEachWithoutFontWork() {
    PieceLayouts layouts;
    const TakenOver t = TakeOver(test_support::ManyColoursPage(200000), layouts);
    QCOMPARE(t.runs, std::size_t{200000});
    QCOMPARE(layouts.CharFormatCount(), std::size_t{60000});
    QVERIFY(t.work.font_queries <= 8);
    QVERIFY2(t.work.format_comparisons <= 10 * (t.runs + t.paragraphs), qPrintable(QString::number(t.work.format_comparisons)));
    // Letter i (at offset i + i / 64, past the paragraph ends) has colour i of
    // the table: red i & 255, green i >> 8.
    for (const int i : {0, 300, 59999, 60300}) {
        const int colour = i % 60000;
        QCOMPARE(layouts.FormatAt(i + i / 64).foreground().color(), QColor(colour & 255, colour >> 8, 0));
    }
}

// A family the font system lists is shown in its own name wherever it comes,
// however many unknown families came before it.
void PieceLayoutsTest::aListedFamilyIsAlwaysShownInItsOwnName() {
    const QStringList listed = QFontDatabase::families();
    if (listed.isEmpty()) QSKIP("the font system lists no family");
    const std::string family = listed.first().toStdString();
    std::string rtf = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 200; ++i) rtf.append("{\\f").append(std::to_string(i)).append(" Unknown").append(std::to_string(i)).append(";}");
    rtf.append("{\\f200 ").append(family).append(";}}");
    for (int i = 0; i <= 200; ++i) rtf.append("{\\f").append(std::to_string(i)).append(" x}");
    PieceLayouts layouts;
    TakeOver(rtf + "}", layouts);
    QCOMPARE(layouts.FormatAt(200).fontFamilies().toStringList(), QStringList{listed.first()});
    QCOMPARE(layouts.FormatAt(PieceLayouts::kUnlistedFamilies - 1).fontFamilies().toStringList().size(), 1);
    QVERIFY(layouts.FormatAt(PieceLayouts::kUnlistedFamilies).fontFamilies().toStringList().isEmpty());
}

QTEST_MAIN(PieceLayoutsTest)
#include "piece_layouts_test.moc"
