// The Qt rich-text view, offscreen: loading, offsets, find, display lines
// against a reference laid out in full, scrolling, the look-up's scroll,
// estimates corrected while scrolling, resizing, mouse and keyboard, copy,
// and pages made to hurt.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "app/rich_text_view.h"
#include "dictionary/find_in_page.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"

namespace {

std::string Cp1251(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// A page of dictionary-like paragraphs, each long enough to wrap in a narrow view.
std::string LongPage(int paragraphs) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs20 ";
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "{\\b word" + std::to_string(i) + "} [w\\'e0:d] \\'f1\\'eb\\'ee\\'e2\\'ee "
               "\\'ee\\'e1\\'fa\\'ff\\'f1\\'ed\\'e5\\'ed\\'e8\\'e5 \\'e8 \\'ef\\'f0\\'e8\\'ec\\'e5\\'f0 "
               "\\'e4\\'eb\\'ff \\'f2\\'ee\\'e3\\'ee \\'f7\\'f2\\'ee\\'e1\\'fb \\'f1\\'f2\\'f0\\'ee\\'ea\\'e0 "
               "\\'ef\\'e5\\'f0\\'e5\\'ed\\'ee\\'f1\\'e8\\'eb\\'e0\\'f1\\'fc\\par ";
    }
    return rtf + "}";
}

// Paragraphs of very different lengths and formats, so that estimated heights
// are wrong in both directions: one-word lines, indented, centred and spaced
// paragraphs, one longer than a piece.
std::string MixedPage(int groups) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0\\fs20 ";
    for (int i = 0; i < groups; ++i) {
        rtf += "\\pard x" + std::to_string(i) + "\\par ";
        rtf += "\\pard\\li600\\fi-300\\sb120\\sa60 {\\b entry" + std::to_string(i) + "} ";
        for (int w = 0; w < 40 + (i % 7) * 30; ++w) rtf += "wo rd ";
        rtf += "\\par \\pard\\qc {\\fs36 centred " + std::to_string(i) + "}\\par ";
        rtf += "\\pard {\\f1\\fs16 a\\line b\\line c}\\par ";
    }
    return rtf + "}";
}

std::string OneParagraph(std::size_t characters) {
    std::string rtf = "{\\rtf1 ";
    std::string words;
    while (words.size() < characters) words += "abcdef ghij klm ";
    return rtf + words.substr(0, characters) + "}";
}

// The resident memory of this process in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

using test_support::kSanitized;

}  // namespace

class RichTextViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        view_ = new RichTextViewWidget();
        view_->resize(320, 240);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_));
    }
    void cleanup() { delete view_; }

    void loadsRtfWithOffsetsOfTheModel() {
        const std::string rtf = "{\\rtf1 {\\b One}\\par Two\\tab x\\line y\\par\\'c0}";
        view_->LoadFromBytes(rtf);
        const platform::RtfDocument model = platform::ReadRtf(rtf);
        QCOMPARE(view_->TextLength(), static_cast<int>(model.TextLength()));
        QCOMPARE(view_->ParagraphCount(), static_cast<int>(model.paragraphs.size()));
        // Every paragraph starts where the model says, and nowhere else.
        int offset = 0;
        for (const auto& paragraph : model.paragraphs) {
            QVERIFY(view_->IsParagraphStart(offset));
            int length = 0;
            for (const auto& run : paragraph.runs) length += static_cast<int>(run.text.size());
            for (int i = 1; i <= length; ++i) QVERIFY(!view_->IsParagraphStart(offset + i));
            offset += length + 1;
        }
        QVERIFY(view_->FormatAt(1).fontWeight() >= QFont::Bold);
        QVERIFY(view_->FormatAt(5).fontWeight() < QFont::Bold);
        QCOMPARE(view_->SelStart(), 0);
        QCOMPARE(view_->SelLength(), 0);
        QCOMPARE(view_->toPlainText(), QString("One\nTwo\tx\ny\n") + QChar(0xC0));
    }

    // Fonts, sizes, styles and colours as the reader gives them; Cyrillic and
    // IPA glyphs are kept as they are.
    void formattingAndScripts() {
        view_->LoadFromBytes(
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1 Lucida Sans Unicode;}}"
            "{\\colortbl ;\\red0\\green64\\blue160;}\\f0\\fs20 {\\b\\cf1\\fs24 S}\\par "
            "s {\\f1 [\\u603?s]} {\\i pl.} \\'f1\\'eb\\'ee\\'e2\\'ee\\par}");
        QCOMPARE(view_->toPlainText(), QString::fromUtf8("S\ns [ɛs] pl. слово"));
        const QTextCharFormat s = view_->FormatAt(0);
        QVERIFY(s.fontWeight() >= QFont::Bold);
        QCOMPARE(s.fontPointSize(), 12.0);
        QCOMPARE(s.foreground().color(), QColor(0, 64, 160));
        QCOMPARE(view_->FormatAt(5).fontFamilies().toStringList(), QStringList{QStringLiteral("Lucida Sans Unicode")});
        QVERIFY(view_->FormatAt(10).fontItalic());
        QCOMPARE(view_->FindText(Cp1251("СЛОВО"), 0, view_->TextLength(), {}), 13);
        // Drawn without trouble at twice the pixel density.
        QImage image(view_->viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        view_->viewport()->render(&image);
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(inked);
    }

    void plainTextPages() {
        view_->LoadFromBytes("\xcf\xf0\xe8\r\n\xe2\xe5\xf2");
        QCOMPARE(view_->toPlainText(), QString::fromUtf8("При\nвет"));
        QCOMPARE(view_->TextLength(), 7);
        QVERIFY(view_->IsParagraphStart(4));
        // A long plain line wraps like rich text does.
        std::string plain;
        for (int i = 0; i < 200; ++i) plain += "plain text line " + std::to_string(i) + " ";
        view_->LoadFromBytes(plain + "\r\nend");
        QVERIFY(view_->LineFromChar(view_->TextLength()) > 10);
        QCOMPARE(view_->FindText("end", 0, view_->TextLength(), {true, false}), view_->TextLength() - 3);
    }

    void emptyPage() {
        for (const char* bytes : {"", "{\\rtf1 }", "{\\rtf1 \\par}"}) {
            view_->LoadFromBytes(bytes);
            QCOMPARE(view_->LineFromChar(0), 0);
            QCOMPARE(view_->FirstVisibleLine(), 0);
            // An empty paragraph is one display line like any other.
            QVERIFY(view_->LineRect(0).height() > 0);
            QCOMPARE(view_->OffsetAt(view_->PointOf(0)), 0);
            view_->ScrollLines(5);
            view_->ScrollLines(-5);
            view_->SetSelStart(10);
            QCOMPARE(view_->SelStart(), view_->TextLength());
            QCOMPARE(view_->FindText("a", 0, 100, {}), -1);
            QCOMPARE(view_->FindAtParagraphStart("a", 0, 100), -1);
            QTest::keyClick(view_, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(view_, Qt::Key_PageDown);
            view_->viewport()->repaint();
            QCOMPARE(view_->verticalScrollBar()->value(), 0);
        }
    }

    void findThroughTheView() {
        view_->LoadFromBytes("{\\rtf1\\ansi\\ansicpg1251 Cat\\par catalogue \\'ca\\'ee\\'f2 cat\\par \\'ea\\'ee\\'f2}");
        const dictionary::SearchOptions none{};
        const int length = view_->TextLength();
        QCOMPARE(view_->FindText("cat", 0, length, none), 0);
        QCOMPARE(view_->FindText("cat", 1, length, none), 4);  // "Cat\n": the paragraph end is one position
        QCOMPARE(view_->FindText("cat", 0, length, {true, false}), 0);
        QCOMPARE(view_->FindText("cat", 1, length, {true, false}), 18);
        QCOMPARE(view_->FindText("cat", 0, length, {false, true}), 4);
        QCOMPARE(view_->FindText(Cp1251("кот"), 0, length, none), 14);
        QCOMPARE(view_->FindText(Cp1251("кот"), 15, length, {false, true}), 22);
        QCOMPARE(view_->FindText("cat", 19, 1000000, none), -1);
        QCOMPARE(view_->FindText("dog", 0, length, none), -1);
    }

    void paragraphSearches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("at_start");
        QTest::addColumn<int>("whole");
        // Paragraphs: "act" inside "abstract act" (0), "Act, n. deed" (13),
        // "  ACT  " (26), "action" (34), "act" (41).
        QTest::newRow("first paragraph starting with the word") << "act" << 0 << 1000 << 13 << 26;
        QTest::newRow("from inside the range") << "act" << 14 << 1000 << 41 << 26;
        QTest::newRow("past the padded one") << "act" << 27 << 1000 << 41 << 41;
        QTest::newRow("range ends before the last") << "act" << 27 << 10 << -1 << -1;
        QTest::newRow("range ends inside the padding") << "act" << 26 << 4 << -1 << -1;
        QTest::newRow("range ends after the word") << "act" << 26 << 5 << -1 << 26;
        QTest::newRow("range holds the padded paragraph") << "act" << 26 << 7 << -1 << 26;
        QTest::newRow("a longer word is no whole paragraph") << "action" << 0 << 1000 << 34 << 34;
        QTest::newRow("absent") << "deed" << 0 << 1000 << -1 << -1;
        QTest::newRow("empty text") << "" << 0 << 1000 << -1 << -1;
    }
    void paragraphSearches() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, at_start);
        QFETCH(int, whole);
        view_->LoadFromBytes("{\\rtf1 abstract act\\par Act, n. deed\\par   ACT  \\par action\\par act}");
        const std::string word = text.toStdString();
        QCOMPARE(view_->FindAtParagraphStart(word, start, length), at_start);
        QCOMPARE(view_->FindWholeParagraph(word, start, length), whole);
    }

    void selection() {
        view_->LoadFromBytes("{\\rtf1 abc\\par def}");
        view_->SetSelStart(4);
        view_->SetSelLength(2);
        QCOMPARE(view_->SelStart(), 4);
        QCOMPARE(view_->SelLength(), 2);
        QCOMPARE(view_->SelectedText(), QString("de"));
        view_->SetSelStart(1);  // collapses the selection
        QCOMPARE(view_->SelLength(), 0);
        view_->SetSelLength(100);  // runs past the end: ends there
        QCOMPARE(view_->SelLength(), view_->TextLength() - 1);
        view_->SetSelStart(-5);
        QCOMPARE(view_->SelStart(), 0);
        view_->SetSelStart(1000);
        QCOMPARE(view_->SelStart(), view_->TextLength());
    }

    // A selection across paragraph ends holds them, one position each, and
    // copies them as new lines; a point past the end of a line is its end.
    void offsetsAndSelectionAcrossParagraphEnds() {
        view_->LoadFromBytes("{\\rtf1 abc\\par\\par def\\line ghi\\par xyz}");
        QCOMPARE(view_->TextLength(), 16);
        view_->SetSelStart(2);
        view_->SetSelLength(6);
        QCOMPARE(view_->SelectedText(), QString("c\n\ndef"));
        QClipboard* clipboard = QApplication::clipboard();
        view_->CopyToClipboard();
        QCOMPARE(clipboard->text(), QString("c\n\ndef"));
        view_->Select(0, view_->TextLength());
        view_->CopyToClipboard();
        QCOMPARE(clipboard->text(), QString("abc\n\ndef\nghi\nxyz"));
        // Right of "abc": its paragraph end; the empty paragraph: its only offset.
        const QPointF after_abc = view_->PointOf(3) + QPointF(200, 0);
        QCOMPARE(view_->OffsetAt(after_abc), 3);
        QCOMPARE(view_->OffsetAt(view_->PointOf(4)), 4);
        QCOMPARE(view_->OffsetAt(view_->PointOf(5) - QPointF(50, 0)), 5);
        // Each paragraph and each forced break begins a display line.
        QCOMPARE(view_->LineFromChar(3), 0);
        QCOMPARE(view_->LineFromChar(4), 1);
        QCOMPARE(view_->LineFromChar(5), 2);
        QCOMPARE(view_->LineFromChar(9), 3);
        QCOMPARE(view_->LineFromChar(13), 4);
        // Below the last line: the end of the text.
        QCOMPARE(view_->OffsetAt(QPointF(5, view_->viewport()->height() - 2)), view_->TextLength());
    }

    // The display lines of a fresh view, asked in any order, are those of the
    // same page laid out in full; and walking the reference a line at a time
    // from the top, the line under the view's top-left corner has the index
    // of the lines walked.
    void displayLinesMatchAFullyLaidOutReference_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("width");
        QTest::newRow("wrapping entries, narrow") << QByteArray::fromStdString(LongPage(40)) << 320;
        QTest::newRow("wrapping entries, wider") << QByteArray::fromStdString(LongPage(40)) << 450;
        QTest::newRow("mixed formats") << QByteArray::fromStdString(MixedPage(6)) << 320;
        QTest::newRow("a paragraph in pieces") << QByteArray::fromStdString(OneParagraph(14000)) << 300;
    }
    void displayLinesMatchAFullyLaidOutReference() {
        QFETCH(QByteArray, page);
        QFETCH(int, width);
        const std::string bytes = page.toStdString();
        RichTextViewWidget reference;
        reference.resize(width, 240);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        reference.LoadFromBytes(bytes);
        reference.LayOutAll();
        view_->resize(width, 240);
        QCoreApplication::processEvents();
        view_->LoadFromBytes(bytes);
        const int length = view_->TextLength();
        QCOMPARE(view_->ExactPieceCount(), 0);  // nothing laid out by the load
        QVERIFY2(reference.LineFromChar(length) > reference.ParagraphCount(), "the test page must wrap");
        std::vector<int> offsets;
        for (int offset = length; offset >= 0; offset -= 97) offsets.push_back(offset);
        offsets.push_back(0);
        for (const int offset : offsets) QCOMPARE(view_->LineFromChar(offset), reference.LineFromChar(offset));

        RichTextViewWidget fresh;
        fresh.resize(width, 240);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.LoadFromBytes(bytes);
        const int last = reference.LineFromChar(length);
        int walked = 0;
        for (; walked <= last; ++walked) {
            // At the end the view stops, no longer a whole number of lines down.
            if (walked > 0 && fresh.verticalScrollBar()->value() == fresh.verticalScrollBar()->maximum()) break;
            QCOMPARE(fresh.FirstVisibleLine(), walked);
            // Scrolled by whole lines from the top: the line at the top of the
            // view is line walked.
            const int at_top = fresh.OffsetAt(QPointF(6, 5));
            QCOMPARE(reference.LineFromChar(at_top), walked);
            fresh.ScrollLines(1);
        }
        // Every line was walked down to the top line of the last screen.
        QVERIFY2(walked > last - 240 / 10, qPrintable(QString("%1 of %2").arg(walked).arg(last)));
    }

    void scrollingMovesByWholeDisplayLines() {
        view_->LoadFromBytes(LongPage(40));
        QCOMPARE(view_->FirstVisibleLine(), 0);
        view_->ScrollLines(10);
        QCOMPARE(view_->FirstVisibleLine(), 10);
        // Line 10 is now the top line of the view: whole lines, not pixels.
        view_->LayOutAll();
        int line10 = -1;
        for (int offset = 0; offset < view_->TextLength(); ++offset) {
            if (view_->LineFromChar(offset) == 10) {
                line10 = offset;
                break;
            }
        }
        QVERIFY(line10 > 0);
        QCOMPARE(view_->LineRect(line10).top(), 0.0);  // whole, at the very top
        view_->ScrollLines(3);
        QCOMPARE(view_->FirstVisibleLine(), 13);
        view_->ScrollLines(-2);
        QCOMPARE(view_->FirstVisibleLine(), 11);
        // Setting the selection start to 0 scrolls back to the top.
        view_->SetSelStart(0);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
        // Far past the end: the view stops at its last position.
        view_->ScrollLines(100000);
        QCOMPARE(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
        QVERIFY(qAbs(view_->LineRect(view_->TextLength()).bottom() + 4 - view_->viewport()->height()) < 1);
    }

    // The automatic look-up on a long page: a word near the top is selected
    // with no extra scrolling; one in the middle is shown exactly 10 display
    // lines higher than a bare scroll into view shows it, one at the very end
    // as far up as the page goes. Only a few screens are laid out.
    void lookUpScrollPosition_data() {
        QTest::addColumn<int>("paragraph");
        QTest::newRow("near the top") << 2;
        QTest::newRow("in the middle") << 1500;
        QTest::newRow("just before the end") << 2996;
        QTest::newRow("the very end") << 2999;
    }
    void lookUpScrollPosition() {
        QFETCH(int, paragraph);
        view_->LoadFromBytes(LongPage(3000));
        const std::string word = "word" + std::to_string(paragraph);
        const int hit = view_->FindAtParagraphStart(word, 0, view_->TextLength());
        QVERIFY(hit > 0);
        // The bare scroll into view, from the top.
        view_->SetSelStart(0);
        view_->SetSelStart(hit);
        view_->SetSelLength(static_cast<int>(word.size()));
        const QRectF bare = view_->LineRect(hit);
        const int bare_row = view_->LineFromChar(hit) - view_->FirstVisibleLine();  // lines above it in the view
        view_->SetSelStart(0);

        QCOMPARE(dictionary::FindInView(*view_, word), hit);
        QCOMPARE(view_->SelStart(), hit);
        QCOMPARE(view_->SelectedText(), QString::fromStdString(word));
        const QRectF shown = view_->LineRect(hit);
        const int row = view_->LineFromChar(hit) - view_->FirstVisibleLine();
        if (paragraph < 5) {
            QCOMPARE(view_->verticalScrollBar()->value(), 0);
            QCOMPARE(shown.top(), bare.top());
            QCOMPARE(row, bare_row);
        } else if (paragraph < 2990) {
            QVERIFY(view_->LineFromChar(hit) > dictionary::kLookUpScrollThresholdLine);
            QCOMPARE(row, bare_row - 10);
            // Ten lines higher, and the line at the top now whole.
            const double line = shown.height();
            QVERIFY2(shown.top() <= bare.top() - 10 * line + 0.01 && shown.top() > bare.top() - 11 * line,
                     qPrintable(QString("bare %1 shown %2 line %3").arg(bare.top()).arg(shown.top()).arg(line)));
            QCOMPARE(view_->LineRect(view_->OffsetAt(QPointF(6, 1))).top(), 0.0);
        } else {
            // Stopped by the end of the page, the word still on the screen.
            QCOMPARE(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
            QVERIFY(shown.top() <= bare.top());
            QVERIFY(shown.top() >= 0 && shown.bottom() <= view_->viewport()->height());
        }
        QVERIFY2(view_->ExactPieceCount() < view_->PieceCount() / 4,
                 qPrintable(QString("%1 of %2 laid out").arg(view_->ExactPieceCount()).arg(view_->PieceCount())));
    }

    // Scrolling up through paragraphs whose heights were estimates: each is
    // laid out as it comes into view and its height corrected, but the text
    // under the mouse moves by exactly what was scrolled.
    void estimatesCorrectedWithoutJumpUnderTheMouse() {
        view_->LoadFromBytes(MixedPage(400));
        QScrollBar* bar = view_->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int laid_out = view_->ExactPieceCount();
        QVERIFY(laid_out < view_->PieceCount() / 10);
        const QPointF mouse(100, 120);
        bool corrected = false;
        for (int step = 0; step < 200; ++step) {
            const int under = view_->OffsetAt(mouse);
            const double before = view_->LineRect(under).top();
            const double document = view_->DocumentHeight();
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            const double moved = view_->LineRect(under).top() - before;
            QVERIFY2(qAbs(moved - bar->singleStep()) <= 1.0, qPrintable(QString("step %1 moved %2").arg(step).arg(moved)));
            corrected = corrected || view_->DocumentHeight() != document;
        }
        QVERIFY(corrected);  // the test crossed estimates that turned exact
        QVERIFY(view_->ExactPieceCount() > laid_out);
    }

    // A narrower view wraps into more lines and keeps the text at its top.
    void resizing() {
        view_->LoadFromBytes(LongPage(400));
        view_->ScrollLines(300);
        const int top = view_->OffsetAt(QPointF(6, 1));
        const int lines_wide = view_->LineFromChar(200);
        view_->resize(200, 240);
        QCoreApplication::processEvents();
        const QRectF box = view_->LineRect(top);
        QVERIFY2(box.top() <= 1 && box.bottom() > 0, qPrintable(QString::number(box.top())));
        QVERIFY(view_->LineFromChar(200) > lines_wide);
        view_->resize(320, 240);
        QCoreApplication::processEvents();
        QCOMPARE(view_->LineFromChar(200), lines_wide);
        QVERIFY(view_->LineRect(top).top() <= 1 && view_->LineRect(top).bottom() > 0);
    }

    // What a reader expects of the mouse and the keyboard.
    void mouseAndKeyboard() {
        view_->LoadFromBytes(LongPage(200));
        QWidget* area = view_->viewport();
        QCOMPARE(area->cursor().shape(), Qt::IBeamCursor);
        // Click and drag.
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, view_->PointOf(2).toPoint());
        QTest::mouseMove(area, view_->PointOf(40).toPoint());
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, view_->PointOf(40).toPoint());
        QCOMPARE(view_->SelStart(), view_->OffsetAt(view_->PointOf(2).toPoint()));
        QVERIFY(view_->SelLength() > 30);
        // Shift-click extends from the same anchor.
        const int anchor = view_->SelStart();
        QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, view_->PointOf(80).toPoint());
        QCOMPARE(view_->SelStart(), anchor);
        QVERIFY(view_->SelStart() + view_->SelLength() > 70);
        // A double-click selects the word.
        QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, view_->PointOf(2).toPoint());
        QCOMPARE(view_->SelectedText(), QString("word0"));
        // Ctrl+C copies, Ctrl+A selects everything.
        QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("word0"));
        QTest::keyClick(view_, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view_->SelLength(), view_->TextLength());
        // Keys scroll: a line, a page, the ends.
        QTest::keyClick(view_, Qt::Key_Down);
        QCOMPARE(view_->FirstVisibleLine(), 1);
        QTest::keyClick(view_, Qt::Key_Up);
        QCOMPARE(view_->FirstVisibleLine(), 0);
        QTest::keyClick(view_, Qt::Key_PageDown);
        QVERIFY(view_->FirstVisibleLine() > 5);
        QTest::keyClick(view_, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
        QVERIFY(view_->LineRect(view_->TextLength()).bottom() <= area->height());
        QTest::keyClick(view_, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
        // The wheel scrolls.
        QWheelEvent wheel(QPointF(50, 50), area->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        QVERIFY(view_->verticalScrollBar()->value() > 0);
        // Typing changes nothing.
        const QString text = view_->toPlainText();
        QTest::keyClicks(view_, "XY");
        QCOMPARE(view_->toPlainText(), text);
    }

    // A drag held below the view keeps scrolling and selecting.
    void dragPastTheEdgeScrolls() {
        view_->LoadFromBytes(LongPage(200));
        QWidget* area = view_->viewport();
        const QPoint start = view_->PointOf(2).toPoint();
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(60, area->height() + 40), area->mapToGlobal(QPointF(60, area->height() + 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::qWait(400);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, area->height() + 40),
                            area->mapToGlobal(QPointF(60, area->height() + 40)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &release);
        const int scrolled = view_->verticalScrollBar()->value();
        QVERIFY(scrolled > area->height());
        QTest::qWait(200);
        QCOMPARE(view_->verticalScrollBar()->value(), scrolled);  // stopped with the release
        QCOMPARE(view_->SelStart(), 2);
        QVERIFY(view_->LineFromChar(view_->SelStart() + view_->SelLength()) > 20);
    }

    void copyLeavesTheClipboardAloneWithoutSelection() {
        view_->LoadFromBytes("{\\rtf1 hello world}");
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->setText("before");
        view_->SetSelStart(3);
        view_->CopyToClipboard();
        QCOMPARE(clipboard->text(), QString("before"));
        view_->SetSelStart(6);
        view_->SetSelLength(5);
        view_->CopyToClipboard();
        QCOMPARE(clipboard->text(), QString("world"));
    }

    void unreadableFileLeavesTheText() {
        view_->LoadFromBytes("{\\rtf1 kept}");
        bool raised = false;
        try {
            view_->LoadFromFile("no-such-folder/no-such-file.txt");
        } catch (const platform::EInOutError&) {
            raised = true;
        }
        QVERIFY(raised);
        QCOMPARE(view_->toPlainText(), QString("kept"));
    }

    // A page of one paragraph of 64 MB of one letter, the most a page stream
    // holds: shown, scrolled to its end and back, a screen of it laid out at
    // a time, the view's memory within 4 times the page's bytes.
    void oneParagraphOf64MegabytesIsShownAndScrolled() {
        const std::size_t limit = 64u * 1024 * 1024;
        std::string page = "{\\rtf1 ";
        page.append(limit - page.size() - 1, 'a');
        page += '}';
        const std::size_t resident_before = ResidentBytes();
        view_->LoadFromBytes(page);
        QCOMPARE(static_cast<std::size_t>(view_->TextLength()), limit - 8);
        view_->viewport()->repaint();
        QTest::keyClick(view_, Qt::Key_End, Qt::ControlModifier);
        view_->viewport()->repaint();
        const QRectF end = view_->LineRect(view_->TextLength());
        QVERIFY(end.top() >= 0 && end.bottom() <= view_->viewport()->height());
        QTest::keyClick(view_, Qt::Key_PageUp);
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum() / 2);
        view_->viewport()->repaint();
        QTest::keyClick(view_, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
        QVERIFY2(view_->ExactPieceCount() < 32, qPrintable(QString::number(view_->ExactPieceCount())));
        QVERIFY(view_->LineFromChar(view_->TextLength()) > 1000);
        QVERIFY(view_->MemoryBytes() <= 4 * page.size());
        if (!kSanitized) {
            const std::size_t grown = ResidentBytes() - resident_before;
            QVERIFY2(grown <= 4 * page.size(), qPrintable(QString("%1 bytes for a page of %2").arg(grown).arg(page.size())));
        }
        view_->LoadFromBytes("{\\rtf1 small}");
        QCOMPARE(view_->toPlainText(), QString("small"));
    }

private:
    RichTextViewWidget* view_ = nullptr;
};

QTEST_MAIN(RichTextViewTest)
#include "rich_text_view_test.moc"
