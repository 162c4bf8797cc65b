// The look-up's whole-paragraph rule on the window's page view: it must agree
// with the terminal tools' DocumentView, and the look-up must reach the
// heading before an earlier paragraph that begins with the word. Offscreen;
// no data folder.
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "app/rich_text_view.h"
#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "platform/codepage.h"

namespace {

// Plain 1251 text: each line a paragraph (a text block of the view).
std::string Page(const std::vector<std::string>& paragraphs) {
    std::string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) text += (i ? "\n" : "") + paragraphs[i];
    return text;
}

// The terminal tools' view of the same page.
int Tools(const std::string& page, std::string_view text, int start, int length) {
    dictionary::DocumentView view;
    view.LoadFromBytes(page);
    return view.FindWholeParagraph(text, start, length);
}

}  // namespace

class PageViewRuleTest : public QObject {
    Q_OBJECT
private slots:
    void headingBeforeAnEarlierParagraphThatBeginsWithTheWord();
    void searchAgreesWithTheToolsView();
};

void PageViewRuleTest::headingBeforeAnEarlierParagraphThatBeginsWithTheWord() {
    RichTextViewWidget view;
    view.LoadFromBytes(Page({"table", "the ten tables", "The", "then"}));
    QCOMPARE(dictionary::FindInView(view, "the"), 21);
    QCOMPARE(view.SelStart(), 21);
    QCOMPARE(view.SelLength(), 3);
    // No paragraph is the word alone: the paragraph that begins with it.
    view.LoadFromBytes(Page({"abstract act", "act: deed"}));
    QCOMPARE(dictionary::FindInView(view, "act"), 13);
}

void PageViewRuleTest::searchAgreesWithTheToolsView() {
    struct Case {
        std::vector<std::string> paragraphs;
        std::string word;
        int start;
        int length;
    };
    const std::vector<Case> cases = {
        {{"go on", "  GO\t", "go"}, "go", 0, 1000},
        {{"go on", "  GO\t", "go"}, "go", 7, 1000},
        {{"go on", "  GO\t", "go"}, "go", 0, 9},
        {{"go on", "  GO\t", "go"}, "go", 0, 10},
        {{"theatre", "the end"}, "the", 0, 1000},
        {{platform::Utf8ToCp1251("дом отдыха").value(), platform::Utf8ToCp1251("ДОМ").value()},
         platform::Utf8ToCp1251("дом").value(), 0, 1000},
        {{"ad hoc committee", "ad hoc"}, "ad hoc", 0, 1000},
    };
    for (const Case& c : cases) {
        RichTextViewWidget view;
        view.LoadFromBytes(Page(c.paragraphs));
        const int own = view.FindWholeParagraph(c.word, c.start, c.length);
        QCOMPARE(own, Tools(Page(c.paragraphs), c.word, c.start, c.length));
    }
    RichTextViewWidget view;
    view.LoadFromBytes(Page({"go on", "  GO\t", "go"}));
    QCOMPARE(view.FindWholeParagraph("go", 0, 1000), 6);
    QCOMPARE(view.FindWholeParagraph("go", 7, 1000), 12);
    // The word of the second paragraph ends at offset 10.
    QCOMPARE(view.FindWholeParagraph("go", 0, 10), 6);
    QCOMPARE(view.FindWholeParagraph("go", 0, 9), -1);
}

QTEST_MAIN(PageViewRuleTest)
#include "page_view_rule_test.moc"
