// The Qt rich-text view, offscreen: loading, offsets, find, display lines,
// scrolling, copy, typing.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cstring>
#include <string>
#include <utility>

#include "app/rich_text_view.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"

namespace {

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

// The display line of an offset found the long way: the number of times the
// cursor moves down a line from the top before it reaches the offset's line.
int LineByCursor(QTextDocument* document, int offset) {
    QTextCursor target(document);
    target.setPosition(offset);
    const QTextBlock block = target.block();
    const int line_in_block = block.layout()->lineForTextPosition(offset - block.position()).lineNumber();
    QTextCursor cursor(document);
    int line = 0;
    while (true) {
        const QTextBlock here = cursor.block();
        const int here_line = here.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber();
        if (here == block && here_line == line_in_block) return line;
        if (!cursor.movePosition(QTextCursor::Down)) return -1;
        ++line;
    }
}

std::string Cp1251(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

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
        // Every paragraph starts where the model says.
        int offset = 0;
        QTextBlock block = view_->document()->begin();
        for (const auto& paragraph : model.paragraphs) {
            QVERIFY(block.isValid());
            QCOMPARE(block.position(), offset);
            int length = 0;
            for (const auto& run : paragraph.runs) length += static_cast<int>(run.text.size());
            QCOMPARE(block.length() - 1, length);
            offset += length + 1;
            block = block.next();
        }
        // Bold survives into the document.
        QTextCursor cursor(view_->document());
        cursor.setPosition(1);
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(view_->SelStart(), 0);
        QCOMPARE(view_->SelLength(), 0);
    }

    void plainTextFallback() {
        view_->LoadFromBytes("\xcf\xf0\xe8\r\n\xe2\xe5\xf2");
        QCOMPARE(view_->toPlainText(), QString::fromUtf8("При\nвет"));
        QCOMPARE(view_->TextLength(), 7);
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
        // The user's typing is searched too.
        QTextCursor cursor(view_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("dog");
        QCOMPARE(view_->FindText("dog", 0, view_->TextLength(), none), length);
    }

    void selection() {
        view_->LoadFromBytes("{\\rtf1 abc\\par def}");
        view_->SetSelStart(4);
        view_->SetSelLength(2);
        QCOMPARE(view_->SelStart(), 4);
        QCOMPARE(view_->SelLength(), 2);
        QCOMPARE(view_->textCursor().selectedText(), QString("de"));
        view_->SetSelStart(1);  // collapses the selection
        QCOMPARE(view_->SelLength(), 0);
        view_->SetSelLength(100);  // runs past the end: ends there
        QCOMPARE(view_->SelLength(), view_->TextLength() - 1);
        view_->SetSelStart(-5);
        QCOMPARE(view_->SelStart(), 0);
        view_->SetSelStart(1000);
        QCOMPARE(view_->SelStart(), view_->TextLength());
    }

    void displayLinesCountWrappedLines() {
        view_->LoadFromBytes(LongPage(40));
        QTextDocument* document = view_->document();
        // The page wraps: more display lines than paragraphs.
        const int last = view_->LineFromChar(view_->TextLength());
        QVERIFY2(last > document->blockCount(), "the test page must wrap");
        for (const int offset : {0, 5, 60, 61, 200, 1000, 2500, view_->TextLength() / 2, view_->TextLength()}) {
            if (offset > view_->TextLength()) continue;
            QCOMPARE(view_->LineFromChar(offset), LineByCursor(document, offset));
        }
    }

    void scrollingMovesByWholeDisplayLines() {
        view_->LoadFromBytes(LongPage(40));
        QCOMPARE(view_->FirstVisibleLine(), 0);
        view_->ScrollLines(10);
        QCOMPARE(view_->FirstVisibleLine(), 10);
        // The top of the view is the top of line 10: whole lines, not pixels.
        QTextCursor cursor(view_->document());
        for (int i = 0; i < 10; ++i) cursor.movePosition(QTextCursor::Down);
        QCOMPARE(view_->LineFromChar(cursor.position()), 10);
        const int top = view_->cursorRect(cursor).top();
        QVERIFY2(top >= -1 && top <= 1, qPrintable(QString::number(top)));
        view_->ScrollLines(3);
        QCOMPARE(view_->FirstVisibleLine(), 13);
        // Setting the selection start to 0 scrolls back to the top.
        view_->SetSelStart(0);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
        // Far past the end: the view stops at its last position.
        view_->ScrollLines(100000);
        QCOMPARE(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
    }

    // The find-next steps of the find dialog, through the view: each search
    // starts at the end of the selection; after the last hit nothing is found
    // and the selection stays.
    void findNextStepsThroughTheOccurrences() {
        view_->LoadFromBytes("{\\rtf1 A Cat sat.\\par The {\\b Cat} and the catalogue.}");
        const int length = view_->TextLength();
        auto find_next = [&](const char* text, dictionary::SearchOptions options) {
            const int p = view_->FindText(text, view_->SelStart() + view_->SelLength(), length, options);
            if (p >= 0) {
                view_->SetSelStart(p);
                view_->SetSelLength(static_cast<int>(std::strlen(text)));
            }
            return p;
        };
        view_->SetSelStart(0);
        QCOMPARE(find_next("cat", {true, false}), 2);
        QCOMPARE(find_next("cat", {true, false}), 15);
        QCOMPARE(find_next("cat", {true, false}), -1);
        QCOMPARE(view_->SelStart(), 15);
        QCOMPARE(view_->SelLength(), 3);
        view_->SetSelStart(0);
        QCOMPARE(find_next("cat", {false, false}), 2);
        QCOMPARE(find_next("cat", {false, false}), 15);
        QCOMPARE(find_next("cat", {false, false}), 27);  // inside catalogue
        view_->SetSelStart(0);
        QCOMPARE(find_next("cat", {false, true}), 27);  // match case: only the lower-case one
    }

    // The automatic look-up's steps: select the first occurrence, and when its
    // display line is beyond 20 scroll 10 lines further.
    void lookUpFarDownScrollsTenLinesFurther() {
        std::string rtf = "{\\rtf1 ";
        for (int i = 0; i < 60; ++i) rtf += "line" + std::to_string(i) + "\\par ";
        view_->LoadFromBytes(rtf + "}");
        for (const auto& [word, line] : {std::pair{"line25", 25}, std::pair{"line3", 3}}) {
            view_->SetSelStart(0);
            const int p = view_->FindText(word, 0, view_->TextLength(), {true, false});
            QVERIFY(p > 0);
            view_->SetSelStart(p);
            view_->SetSelLength(static_cast<int>(std::strlen(word)));
            QCOMPARE(view_->LineFromChar(p), line);
            const int first_before = view_->FirstVisibleLine();
            if (view_->LineFromChar(p) > 20) view_->ScrollLines(10);
            QCOMPARE(view_->FirstVisibleLine(), line > 20 ? first_before + 10 : 0);
            QCOMPARE(view_->SelStart(), p);
        }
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

    void typingIsNotBlockedAndNotKept() {
        view_->LoadFromBytes("{\\rtf1 page}");
        view_->SetFocus();
        view_->SetSelStart(4);
        QTest::keyClicks(view_, "XY");
        QCOMPARE(view_->toPlainText(), QString("pageXY"));
        view_->LoadFromBytes("{\\rtf1 page}");
        QCOMPARE(view_->toPlainText(), QString("page"));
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

private:
    RichTextViewWidget* view_ = nullptr;
};

QTEST_MAIN(RichTextViewTest)
#include "rich_text_view_test.moc"
