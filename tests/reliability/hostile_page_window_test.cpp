// Hostile pages in the real page view, offscreen: whatever the bytes, the
// view loads them, its text has exactly the length of the reader's plain
// text and it has the reader's paragraphs, so that offsets and paragraph
// starts the find-in-page look-up uses mean the same in both. (Control
// characters decoded from hex escapes once made the view see paragraph ends
// the model did not have.)
#include <QTest>
#include <QTextDocument>

#include <random>
#include <string>

#include "app/rich_text_view.h"
#include "platform/rtf_reader.h"

namespace {

struct Page {
    const char* description;
    std::string bytes;
};

std::string Repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

std::string RandomBytes(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(random() >> 13);
    return out;
}

// The RTF fuzz target's finding, cut down (it holds NUL bytes).
const char kReproducer[] =
    "{\\rtf\0\0\0" "4si\\ansicpg864 \xed\x18\x18\x18\xd8\xc7\xcd\\'8\\'0a21\xff\xff\x7f\\an\x9b" "i\\aw{"
    "\\listtext\xa9'82a}";

std::vector<Page> Pages() {
    return {
        {"control escapes in 1251", "{\\rtf1\\ansi\\ansicpg1251 a\\'0ab\\'0dc\\'0bd\\'0ce\\'1cf\\'85g}"},
        {"control escapes in 866", "{\\rtf1\\ansi\\ansicpg866 a\\'0ab\\'0dc}"},
        {"the campaign's reproducer", std::string(kReproducer, sizeof kReproducer - 1)},
        {"\\u of every line-break kind", "{\\rtf1\\uc0 a\\u10 b\\u13 c\\u8232 d\\u8233 e\\u11 f\\u12 g}"},
        {"deep groups", "{\\rtf1 " + Repeated("{x", 5000) + Repeated("}", 5000) + "}"},
        {"unbalanced braces", "{\\rtf1 " + Repeated("}{a\\par", 2000)},
        {"huge parameters", "{\\rtf1 \\fs999999999 \\li-2147483648 \\fi2147483647 \\sb99999999 x\\par "
                            "\\cf99999 \\f99999 \\u-99999 y}"},
        {"many paragraphs", "{\\rtf1 " + Repeated("a\\par ", 20000) + "}"},
        {"a long word", "{\\rtf1 " + std::string(200000, 'w') + "}"},
        {"random bytes after the header", "{\\rtf1 " + RandomBytes(1, 20000)},
        {"random bytes, not RTF", RandomBytes(2, 20000)},
        {"tables without rows", "{\\rtf1 \\cell\\row\\intbl a\\cell\\nestcell\\nestrow\\row\\trowd\\cellx-5 b\\cell}"},
    };
}

}  // namespace

class HostilePageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void viewAndModelAgreeOnEveryPage();
    void endlessWordsWrapAnywhere();
};

void HostilePageWindowTest::viewAndModelAgreeOnEveryPage() {
    RichTextViewWidget view;
    view.resize(400, 300);
    view.show();
    for (const Page& page : Pages()) {
        view.LoadFromBytes(page.bytes);
        const platform::RtfDocument model = platform::ReadRtf(page.bytes);
        QVERIFY2(view.TextLength() == static_cast<int>(model.PlainText().size()), page.description);
        // The same paragraphs: a paragraph start in the model is one in the
        // view (the look-up of a headword searches from paragraph starts).
        QVERIFY2(view.ParagraphCount() == static_cast<int>(model.paragraphs.size()), page.description);
        // The last character is reachable and selectable.
        view.SetSelStart(view.TextLength());
        QVERIFY2(view.SelStart() == view.TextLength(), page.description);
        (void)view.LineFromChar(view.TextLength());
    }
}

// A stretch without a break opportunity far longer than any word would make
// the layout's search for word boundaries quadratic (a page of one 512 KB
// word took 13 s, one of 64 MB would take hours): such a page wraps anywhere,
// every real page at word boundaries as before.
void HostilePageWindowTest::endlessWordsWrapAnywhere() {
    RichTextViewWidget view;
    view.resize(400, 300);
    view.show();
    struct Case {
        const char* description;
        std::string bytes;
        QTextOption::WrapMode mode;
    };
    const Case cases[] = {
        {"a page of words", "{\\rtf1 " + Repeated("word ", 20000) + "}", QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a word of 1000 letters", "{\\rtf1 " + std::string(1000, 'w') + "}", QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a word of 1001 letters", "{\\rtf1 " + std::string(1001, 'w') + "}", QTextOption::WrapAnywhere},
        {"a word of 512 KB", "{\\rtf1 " + std::string(std::size_t{512} << 10, 'w') + "}", QTextOption::WrapAnywhere},
        {"512 KB of NUL bytes", std::string(std::size_t{512} << 10, '\0'), QTextOption::WrapAnywhere},
        {"words again", "{\\rtf1 a b c}", QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const Case& c : cases) {
        view.LoadFromBytes(c.bytes);
        QVERIFY2(view.WrapModeAt(0) == c.mode, c.description);
    }
}

QTEST_MAIN(HostilePageWindowTest)
#include "hostile_page_window_test.moc"
