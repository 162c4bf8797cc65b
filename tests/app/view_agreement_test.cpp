// The window's page view, the terminal tools' DocumentView and the tests'
// fake view select the same offset for the same look-up on pages that carry
// every kind of Unicode white space (and some characters that are not white
// space) around a heading: the three hold their text in one PageText, so a
// blank is the same character to all of them. Offscreen; no data folder.
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "app/rich_text_view.h"
#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "platform/rtf_reader.h"
#include "tests/dictionary/fake_rich_text_view.h"

namespace {

struct Mark {
    const char* name;
    char16_t unit;
    bool blank;  // white space a heading may carry at its ends
};

const std::vector<Mark>& Marks() {
    static const std::vector<Mark> marks = {
        {"tab", u'\t', true},
        {"blank", u' ', true},
        {"next line U+0085", u'\u0085', true},
        {"no-break space", u'\u00A0', true},
        {"ogham space", u'\u1680', true},
        {"en quad", u'\u2000', true},
        {"em space", u'\u2003', true},
        {"thin space", u'\u2009', true},
        {"hair space", u'\u200A', true},
        {"zero-width space", u'\u200B', true},
        {"line separator", u'\u2028', true},
        {"paragraph separator (a line break in a page)", u'\u2029', true},
        {"narrow no-break space", u'\u202F', true},
        {"medium mathematical space", u'\u205F', true},
        {"ideographic space", u'\u3000', true},
        {"vertical tab (a line break in a page)", u'\u000B', true},
        // Not white space: the heading with one of these is no heading.
        {"soft hyphen", u'\u00AD', false},
        {"zero-width no-break space", u'\uFEFF', false},
        {"zero-width joiner", u'\u200D', false},
        {"hyphen", u'-', false},
        {"full stop", u'.', false},
    };
    return marks;
}

// One character of RTF text as \uN with no fallback.
std::string Rtf(char16_t unit) { return "\\uc0\\u" + std::to_string(static_cast<std::int16_t>(unit)) + " "; }

struct Template {
    const char* name;
    std::string (*page)(char16_t);  // RTF body, "\par" between paragraphs
    int if_blank;                   // the offset selected for "go" when the mark is white space
    int otherwise;                  // ... and when it is not
};

const std::vector<Template>& Templates() {
    static const std::vector<Template> templates = {
        // "go on" | "go<X>": the heading, or else the first paragraph that begins with "go".
        {"after the heading", [](char16_t x) { return "go on\\par go" + Rtf(x) + "\\par tail"; }, 6, 0},
        // "go on" | "<X>go": the word past the mark, or else the first paragraph.
        {"before the heading", [](char16_t x) { return "go on\\par " + Rtf(x) + "go\\par tail"; }, 7, 0},
        // "ago" | "<X>go<X>": the word inside, or else the first occurrence (in "ago").
        {"on both sides", [](char16_t x) { return "ago\\par " + Rtf(x) + "go" + Rtf(x) + "\\par tail"; }, 5, 1},
        // "ago" | "go<X>on": never a heading; the paragraph begins with "go" as a
        // word when the mark is not a letter (neither kind here is one).
        {"inside a paragraph", [](char16_t x) { return "ago\\par go" + Rtf(x) + "on\\par tail"; }, 4, 4},
        // Several marks: "go on" | "<X><X>go<X><X>".
        {"doubled", [](char16_t x) { return "go on\\par " + Rtf(x) + Rtf(x) + "go" + Rtf(x) + Rtf(x) + "\\par tail"; }, 8, 0},
    };
    return templates;
}

std::string Page(const Template& t, char16_t unit) { return "{\\rtf1\\ansi " + t.page(unit) + "}"; }

}  // namespace

class ViewAgreementTest : public QObject {
    Q_OBJECT
private slots:
    void everyBlankAndMarkSelectsTheSameOffsetInEveryView();
    void theFindDialogAgreesToo();
};

void ViewAgreementTest::everyBlankAndMarkSelectsTheSameOffsetInEveryView() {
    RichTextViewWidget window_view;
    window_view.resize(320, 240);
    window_view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window_view));
    for (const Template& t : Templates()) {
        for (const Mark& mark : Marks()) {
            const std::string page = Page(t, mark.unit);
            const std::string what = std::string(t.name) + ", " + mark.name;
            const int expected = mark.blank ? t.if_blank : t.otherwise;

            window_view.LoadFromBytes(page);
            dictionary::DocumentView document_view;
            document_view.LoadFromBytes(page);
            test_support::FakeRichTextView fake;
            fake.SetUnits(platform::ReadRtf(page).PlainText());
            QVERIFY2(window_view.Content().Units() == document_view.Text(), what.c_str());

            QVERIFY2(dictionary::FindInView(window_view, "go") == expected, what.c_str());
            QVERIFY2(dictionary::FindInView(document_view, "go") == expected, what.c_str());
            QVERIFY2(dictionary::FindInView(fake, "go") == expected, what.c_str());
            QCOMPARE(window_view.SelStart(), expected);
            QCOMPARE(window_view.SelLength(), 2);
            QCOMPARE(document_view.SelStart(), expected);
            QCOMPARE(fake.SelStart(), expected);
            // Upper case is the same word to all three.
            QVERIFY2(dictionary::FindInView(window_view, "GO") == expected, what.c_str());
            QVERIFY2(dictionary::FindInView(document_view, "GO") == expected, what.c_str());
            QVERIFY2(dictionary::FindInView(fake, "GO") == expected, what.c_str());
        }
    }
}

void ViewAgreementTest::theFindDialogAgreesToo() {
    RichTextViewWidget window_view;
    for (const Mark& mark : Marks()) {
        const std::string page = "{\\rtf1\\ansi ago" + Rtf(mark.unit) + "go\\par go}";
        window_view.LoadFromBytes(page);
        dictionary::DocumentView document_view;
        document_view.LoadFromBytes(page);
        const dictionary::FindDialogState whole_word{.find_text = "go", .whole_word = true};
        // "ago<X>go": a whole word at 4 after any mark that is no letter.
        QVERIFY2(dictionary::FindDialog2Find(window_view, whole_word, nullptr) == 4, mark.name);
        QVERIFY2(dictionary::FindDialog2Find(document_view, whole_word, nullptr) == 4, mark.name);
    }
}

QTEST_MAIN(ViewAgreementTest)
#include "view_agreement_test.moc"
