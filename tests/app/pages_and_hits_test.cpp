// Pages, searches, hits, find and articles through the main window, offscreen,
// on the sample data folder with a few pages of our own.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "app/rich_text_view.h"
#include "dictionary/find_in_page.h"
#include "platform/codepage.h"
#include "platform/message_pump.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::DoubleClickRow;
using app_test::MessageCapture;
using app_test::Rows;

namespace {

// The cast is unchecked, so a caller must pass a widget that really is a RichTextViewWidget; the
// tests pass RichEdit1, which shows the page, or RichEdit2, which shows the article.
RichTextViewWidget* View(QWidget* widget) { return static_cast<RichTextViewWidget*>(widget); }
QString PageText(TForm1& form) { return View(form.RichEdit1)->toPlainText(); }
QString Selected(QWidget* view) { return View(view)->SelectedText(); }
// How many documents the view has been given: a reload counts one more.
std::uint64_t Loads(QWidget* view) { return View(view)->Loads(); }

// Page 030 of our own: "cat" occurs inside earlier entries before its own.
const QStringList kCatPage = {
    QStringLiteral("cart - тележка; the cat sat in the cart"),
    QStringLiteral("catalogue - каталог"),
    QStringLiteral("cat - кот, кошка"),
    QStringLiteral("chair - стул"),
};
// A paragraph break counts as one character: the first text has 39 characters and the second 19,
// giving 39 + 1 + 19 + 1 = 60. Changing either of the first two lines of kCatPage changes this
// offset.
constexpr int kCatEntry = 40 + 20;  // offset of "cat - кот": two paragraphs of 40 and 20 characters before it

// Sixty short paragraphs; the word stands at the start of paragraph `at`.
QStringList LongPage(int at, const QString& word) {
    QStringList paragraphs;
    for (int i = 0; i < 60; ++i) paragraphs << (i == at ? word + QStringLiteral(" - a word") : QStringLiteral("line %1").arg(i));
    return paragraphs;
}

}  // namespace

// Each test builds its own data folder, message capture and window, so none depends on what
// another left behind. The order of those three matters: pages must be written or removed before
// the window reads them, and locals are destroyed in reverse, so the window goes before the
// capture and the folder it uses. QtTest runs the private slots as tests, except that a slot
// ending in _data supplies the rows for the slot of the same name.
class PagesAndHitsTest : public QObject {
    Q_OBJECT
private slots:
    void letterButtonsShowTheirPages();
    void letterButtonForThePageShownReloadsIt();
    void previousAndNextStepThroughTheListing();
    void missingArchiveShowsAnEmptyPageSilently();
    void prefixHitSelectsTheHeadwordsOwnEntry();
    void hitOnThePageShownDoesNotReloadIt();
    void crosswordHitOpensTheHeadwordsPage();
    void noSelectionMeansItemZeroAndAnEmptyListNothing();
    void lookUpScrollsTenLinesFurtherPastLineTwenty();
    void findDialogStepsThenSaysNotFound();
    void findDialogOptions_data();
    void findDialogOptions();
    void termHitsLoadTheArticleOnce();
    void missingArticleIsReportedOnce();
    void articlesThatAreNoFilesAreReportedAtOnce();
    void pageRequestsDuringAnExtractionStartNoSecondOne();
    void sixQuickClicksOnNextMoveSixPages();
};

// Ties three things together for a letter: the button's number, the file named in kLetterPages and
// the page code in the word index. The window opens on page 010, so button 1 comes last, when
// another page is shown and the click has to change it.
void PagesAndHitsTest::letterButtonsShowTheirPages() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    for (int number : {26, 3, 19, 1}) {
        const LetterPage& page = kLetterPages[static_cast<std::size_t>(number - 1)];
        QTest::mouseClick(form.LetterButton(number), Qt::LeftButton);
        // The index holds the code without the extension: "260.cd" gives "260".
        QCOMPARE(form.CurrentPage(), std::string(page.file));
        // The first headword of that page in the index is on it.
        const std::string code = std::string(page.file).substr(0, 3);
        std::string headword;
        // The empty headword in the condition ends the scan at the first row with this page code.
        // The word is passed to fromStdString below without conversion from code page 1251, so the
        // check relies on it being plain ASCII.
        for (std::size_t line = 0; line < form.Words().RowCount() && headword.empty(); ++line) {
            if (form.Words().CellAt(line, dictionary::WordTable::kPageCode) == code)
                headword = std::string(form.Words().CellAt(line, dictionary::WordTable::kHeadword));
        }
        QVERIFY(!headword.empty());
        QVERIFY2(PageText(form).contains(QString::fromStdString(headword), Qt::CaseInsensitive), page.file);
    }
    // This page has no letter button in the loop above and no headword is looked up for it, so it
    // is only checked for having some text.
    QTest::mouseClick(form.Button(17), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("sokr.cd"));
    QVERIFY(!PageText(form).isEmpty());
    QVERIFY(capture.texts.isEmpty());
}

// A letter button always loads its page anew, unlike a hit on the page already shown, which
// hitOnThePageShownDoesNotReloadIt covers.
void PagesAndHitsTest::letterButtonForThePageShownReloadsIt() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    const std::uint64_t loads = Loads(form.RichEdit1);
    // The caret is moved to the end first, so that finding it at 0 afterwards proves the click
    // reset it.
    form.PageView().SetSelStart(form.PageView().TextLength());
    QTest::mouseClick(form.LetterButton(1), Qt::LeftButton);
    QCOMPARE(Loads(form.RichEdit1), loads + 1);
    QCOMPARE(form.PageView().SelStart(), 0);
    QCOMPARE(View(form.RichEdit1)->verticalScrollBar()->value(), 0);
}

// ShowPage puts the window on the starting page directly, so the rows do not depend on each other.
// Both ends of the listing stop the step: previous on 010.cd and next on sokr.cd stay where they
// are. The step from 260.cd to 301.cd shows that next follows the listing and not the arithmetic
// of the page numbers.
void PagesAndHitsTest::previousAndNextStepThroughTheListing() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    struct Step {
        const char* start;
        int button;  // 7 previous, 8 next
        const char* expected;
    };
    const std::vector<Step> steps = {
        {"010.cd", 7, "010.cd"}, {"010.cd", 8, "020.cd"}, {"260.cd", 8, "301.cd"},
        {"301.cd", 8, "sokr.cd"}, {"sokr.cd", 8, "sokr.cd"}, {"sokr.cd", 7, "301.cd"},
    };
    for (const Step& step : steps) {
        form.Viewer().ShowPage(step.start);
        QTest::mouseClick(form.Button(step.button), Qt::LeftButton);
        QCOMPARE(form.CurrentPage(), std::string(step.expected));
        QVERIFY(!PageText(form).isEmpty());
    }
}

// A page that cannot be read still becomes the current one, only with no text. Next depends on
// that: it steps from 040.cd to 050.cd, where keeping the old name would have led from 010.cd to
// 020.cd.
void PagesAndHitsTest::missingArchiveShowsAnEmptyPageSilently() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    data.Remove("data/page/040.cd");  // after the listing was read
    QTest::mouseClick(form.LetterButton(4), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("040.cd"));
    QCOMPARE(PageText(form), QString());
    QTest::mouseClick(form.Button(8), Qt::LeftButton);  // the listing still names 040.cd
    QCOMPARE(form.CurrentPage(), std::string("050.cd"));
    QVERIFY(capture.texts.isEmpty());
}

// The page has "cat" at offset 20 inside the first entry and at the start of "catalogue" at offset
// 40, so a plain text search or a match on the beginning of a paragraph would stop too early. Only
// the headword's own entry starts at kCatEntry.
void PagesAndHitsTest::prefixHitSelectsTheHeadwordsOwnEntry() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::keyClicks(form.EditSearch, QStringLiteral("cat"));
    // The list fills as the keys arrive, with no button pressed. The hits come from the word index
    // and not from the page, so "catalogue" in kCatPage adds no row.
    QCOMPARE(Rows(form.ListBoxEnd), QStringList{QStringLiteral("CAT")});
    DoubleClickRow(form.ListBoxEnd, 0);
    QCOMPARE(form.CurrentPage(), std::string("030.cd"));
    QCOMPARE(form.PageView().SelStart(), kCatEntry);
    QCOMPARE(Selected(form.RichEdit1), QStringLiteral("cat"));
    // focusWidget() is null when no widget of the application has the focus, as can happen
    // offscreen when the window is not activated; that case is accepted too.
    QVERIFY(form.RichEdit1->hasFocus() || !QApplication::focusWidget());
}

void PagesAndHitsTest::hitOnThePageShownDoesNotReloadIt() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::keyClicks(form.EditSearch, QStringLiteral("apple"));
    // Counted after the typing, so that only a load caused by the double-click could change the
    // number.
    const std::uint64_t loads = Loads(form.RichEdit1);
    DoubleClickRow(form.ListBoxEnd, 0);
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QCOMPARE(Loads(form.RichEdit1), loads);  // page 010 is not reloaded
    QCOMPARE(Selected(form.RichEdit1).toUpper(), QStringLiteral("APPLE"));
}

// Unlike the prefix field, this search runs when button 5 is pressed. The pattern may match other
// headwords as well, so the row is found by its text and not assumed to be the first.
void PagesAndHitsTest::crosswordHitOpensTheHeadwordsPage() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::mouseClick(form.Button(2), Qt::LeftButton);
    QTest::keyClicks(form.EditCross, QStringLiteral("c+t"));
    QTest::mouseClick(form.Button(5), Qt::LeftButton);
    const int row = static_cast<int>(Rows(form.ListBoxEndCross).indexOf(QStringLiteral("CAT")));
    QVERIFY(row >= 0);
    DoubleClickRow(form.ListBoxEndCross, row);
    QCOMPARE(form.CurrentPage(), std::string("030.cd"));
    QCOMPARE(form.PageView().SelStart(), kCatEntry);
    // An empty query leaves the hits in place.
    const QStringList hits = Rows(form.ListBoxEndCross);
    // The dictionary search behaves the other way round: there an empty query empties the list, as
    // termHitsLoadTheArticleOnce checks.
    form.EditCross->clear();
    QTest::mouseClick(form.Button(5), Qt::LeftButton);
    QCOMPARE(Rows(form.ListBoxEndCross), hits);
}

void PagesAndHitsTest::noSelectionMeansItemZeroAndAnEmptyListNothing() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    // An empty list: nothing happens.
    QTest::mouseDClick(form.ListBoxEnd->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // This is the page the window opened with, and nothing is selected on it, so the double-click
    // had no effect.
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QCOMPARE(form.PageView().SelLength(), 0);

    QTest::keyClicks(form.EditSearch, QStringLiteral("d"));
    const QStringList hits = Rows(form.ListBoxEnd);
    // With a single hit, taking item 0 could not be told from taking some other row. The hits must
    // also leave free space at the bottom of the list, since the click below lands 2 pixels above
    // its lower edge.
    QVERIFY(hits.size() > 1);
    form.ListBoxEnd->clearSelection();
    // Below the last row: no item under the pointer, none selected: item 0.
    QTest::mouseDClick(form.ListBoxEnd->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(20, form.ListBoxEnd->viewport()->height() - 2));
    QCOMPARE(form.CurrentPage(), std::string("040.cd"));
    QCOMPARE(Selected(form.RichEdit1).toUpper(), hits[0]);
}

// The look-up's scrolling is measured against the view's own: the test first lets the caret bring
// the hit into view, notes the top line, goes back to the top and then runs the look-up on the
// same word. The height of the window therefore need not be known.
void PagesAndHitsTest::lookUpScrollsTenLinesFurtherPastLineTwenty() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("110", app_test::RtfPage(LongPage(25, QStringLiteral("zebra")))));
    QVERIFY(data.WritePage("120", app_test::RtfPage(LongPage(3, QStringLiteral("zebra")))));
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    auto* view = View(form.RichEdit1);

    // Line 25: as far as showing the hit needs, then 10 lines more.
    QTest::mouseClick(form.LetterButton(11), Qt::LeftButton);
    const int hit = form.PageView().FindText("zebra", 0, form.PageView().TextLength(), {});
    QCOMPARE(form.PageView().LineFromChar(hit), 25);
    form.PageView().SetSelStart(hit);
    const int needed = view->FirstVisibleLine();
    QVERIFY(needed > 0);
    // Back to the top, since a view already scrolled to the hit would not start the look-up from
    // the same place.
    form.PageView().SetSelStart(0);
    QCOMPARE(dictionary::FindInView(form.PageView(), "zebra"), hit);
    QCOMPARE(view->FirstVisibleLine(), needed + 10);
    QCOMPARE(Selected(form.RichEdit1), QStringLiteral("zebra"));

    // Line 3: selected without scrolling.
    QTest::mouseClick(form.LetterButton(12), Qt::LeftButton);
    // Three paragraphs of 6 + 1 characters come first, so the word is found at offset 21.
    QVERIFY(dictionary::FindInView(form.PageView(), "zebra") > 0);
    QCOMPARE(form.PageView().LineFromChar(form.PageView().SelStart()), 3);
    QCOMPARE(view->FirstVisibleLine(), 0);

    // Not on the page: the caret at the top, nothing said.
    QCOMPARE(dictionary::FindInView(form.PageView(), "quagga"), -1);
    QCOMPARE(form.PageView().SelStart(), 0);
    QCOMPARE(form.PageView().SelLength(), 0);
    QVERIFY(capture.texts.isEmpty());
}

void PagesAndHitsTest::findDialogStepsThenSaysNotFound() {
    DataFolder data;
    REQUIRE_DATA(data);
    // Written before the window is built, because 010 is the page it opens with. The first "Cat"
    // is at offset 4; the second is at 15, after the 12 characters of the first paragraph, its
    // break and "A ".
    QVERIFY(data.WritePage("010", app_test::RtfPage({QStringLiteral("The Cat sat."), QStringLiteral("A Cat ran.")})));
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::mouseClick(form.Button(6), Qt::LeftButton);
    QVERIFY(form.FindDialog2->isVisible());
    QVERIFY(!form.FindDialog2->isModal());
    QTest::keyClicks(form.FindDialog2->find_text_, QStringLiteral("cat"));
    QTest::mouseClick(form.FindDialog2->find_next_, Qt::LeftButton);
    QCOMPARE(form.PageView().SelStart(), 4);
    QTest::mouseClick(form.FindDialog2->find_next_, Qt::LeftButton);
    QCOMPARE(form.PageView().SelStart(), 15);
    QCOMPARE(Selected(form.RichEdit1), QStringLiteral("Cat"));
    QVERIFY(capture.texts.isEmpty());
    // There is no third "Cat", and the search does not wrap round to the one at offset 4. It
    // reports the word and leaves the last hit selected.
    QTest::mouseClick(form.FindDialog2->find_next_, Qt::LeftButton);
    QCOMPARE(capture.texts, QStringList{QStringLiteral("Слово \"cat\"не найдено\r")});
    QCOMPARE(form.PageView().SelStart(), 15);
    QCOMPARE(form.PageView().SelLength(), 3);

    // The dialog is modeless: the window goes on working, and the dialog keeps its text.
    QTest::mouseClick(form.LetterButton(2), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("020.cd"));
    QTest::mouseClick(form.FindDialog2->cancel_, Qt::LeftButton);
    QVERIFY(!form.FindDialog2->isVisible());
    QTest::mouseClick(form.Button(6), Qt::LeftButton);
    QCOMPARE(form.FindDialog2->find_text_->text(), QStringLiteral("cat"));
}

// Offsets on the page: "Cat" 0, "catalogue" 4, "cat" 14, "Кот" 18, "кот" 22. A row gives the caret
// the search starts from and the offset it must select, with -1 for the message that the word was
// not found.
void PagesAndHitsTest::findDialogOptions_data() {
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("whole_word");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("expected");
    // The page: "Cat catalogue cat Кот кот"
    QTest::newRow("match case skips Cat") << "cat" << false << true << 0 << 4;
    // From 1 the "Cat" at 0 is behind the caret, and the match at 4 is only the beginning of a
    // longer word, which leaves 14.
    QTest::newRow("whole word skips catalogue") << "cat" << true << false << 1 << 14;
    // The one match for both options is at 0, behind the caret, so this row also shows that the
    // search does not wrap.
    QTest::newRow("both") << "Cat" << true << true << 1 << -1;
    QTest::newRow("forward from the caret") << "cat" << false << false << 5 << 14;
    QTest::newRow("Cyrillic, case ignored") << "КОТ" << false << false << 0 << 18;
    QTest::newRow("Cyrillic, match case") << "кот" << false << true << 0 << 22;
    // Code page 1251 has no such letter. If it were dropped before the search, "cat" would be
    // found at 0, so the word has to count as not found.
    QTest::newRow("a letter the page cannot hold") << "cat\u0101" << false << false << 0 << -1;
}

void PagesAndHitsTest::findDialogOptions() {
    QFETCH(QString, find);
    QFETCH(bool, whole_word);
    QFETCH(bool, match_case);
    QFETCH(int, caret);
    QFETCH(int, expected);
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("010", app_test::RtfPage({QStringLiteral("Cat catalogue cat Кот кот")})));
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::mouseClick(form.Button(6), Qt::LeftButton);
    form.FindDialog2->find_text_->setText(find);
    form.FindDialog2->whole_word_->setChecked(whole_word);
    form.FindDialog2->match_case_->setChecked(match_case);
    // Set after the dialog is open and filled in, just before the search that starts from it.
    form.PageView().SetSelStart(caret);
    QTest::mouseClick(form.FindDialog2->find_next_, Qt::LeftButton);
    if (expected >= 0) {
        QCOMPARE(form.PageView().SelStart(), expected);
        // Compared in upper case because the selection has the page's letters: the query "КОТ"
        // selects "Кот".
        QCOMPARE(Selected(form.RichEdit1).toUpper(), find.toUpper());
        QVERIFY(capture.texts.isEmpty());
    } else {
        QCOMPARE(capture.texts, QStringList{QStringLiteral("Слово \"") + find + QStringLiteral("\"не найдено\r")});
        // A failed search must leave the caret where the row put it.
        QCOMPARE(form.PageView().SelStart(), caret);
    }
}

// Both hits belong to article 1, so opening the second only moves the selection in RichEdit2. The
// article appears in Panel6, which button 13 hides again.
void PagesAndHitsTest::termHitsLoadTheArticleOnce() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::mouseClick(form.Button(3), Qt::LeftButton);
    form.Edit1->setText(QStringLiteral("адрес"));  // typed through the input method, not as key codes
    QTest::mouseClick(form.Button(9), Qt::LeftButton);
    QCOMPARE(Rows(form.ListBoxEndB), (QStringList{QStringLiteral("АДРЕС"), QStringLiteral("АДРЕСОВАТЬ")}));
    QVERIFY(!form.Panel6->isVisible());

    // An arbitrary selection on the page, to show after the panel is closed that opening articles
    // did not disturb the page view.
    form.PageView().SetSelStart(10);
    form.PageView().SetSelLength(4);
    DoubleClickRow(form.ListBoxEndB, 0);
    QVERIFY(form.Panel6->isVisible());
    QCOMPARE(form.CurrentArticle(), std::string("1"));
    QCOMPARE(Selected(form.RichEdit2).toUpper(), QStringLiteral("АДРЕС"));

    const std::uint64_t loads = Loads(form.RichEdit2);
    DoubleClickRow(form.ListBoxEndB, 1);
    QCOMPARE(Loads(form.RichEdit2), loads);  // not reloaded
    QCOMPARE(Selected(form.RichEdit2).toUpper(), QStringLiteral("АДРЕСОВАТЬ"));

    QTest::mouseClick(form.Button(13), Qt::LeftButton);
    QVERIFY(!form.Panel6->isVisible());
    QCOMPARE(form.PageView().SelStart(), 10);
    QCOMPARE(form.PageView().SelLength(), 4);
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));

    // An empty query empties the list.
    form.Edit1->clear();
    QTest::mouseClick(form.Button(9), Qt::LeftButton);
    QCOMPARE(Rows(form.ListBoxEndB), QStringList());
    QVERIFY(capture.texts.isEmpty());
}

// The number of the article is kept as current even though its file could not be read. That is why
// the second double-click finds the same number and neither tries again nor repeats the message,
// while the panel stays open with no text.
void PagesAndHitsTest::missingArticleIsReportedOnce() {
    DataFolder data;
    REQUIRE_DATA(data);
    data.Remove("data/term/1.txt");
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    form.Edit1->setText(QStringLiteral("адрес"));
    QTest::mouseClick(form.Button(9), Qt::LeftButton);
    DoubleClickRow(form.ListBoxEndB, 0);
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY2(capture.texts[0].contains(QStringLiteral("1.txt")), qPrintable(capture.texts[0]));
    QVERIFY(form.Panel6->isVisible());
    QCOMPARE(form.CurrentArticle(), std::string("1"));
    QCOMPARE(View(form.RichEdit2)->toPlainText(), QString());
    DoubleClickRow(form.ListBoxEndB, 0);
    QCOMPARE(capture.texts.size(), 1);  // the same number is not tried again
}

// A FIFO nobody writes to, a link to a device and a folder in place of the
// article: each is reported at once with its reason, the window goes on.
void PagesAndHitsTest::articlesThatAreNoFilesAreReportedAtOnce() {
    // Each kind breaks a plain read in its own way: opening a FIFO for reading normally waits for
    // a writer, /dev/zero never reaches an end, and a folder has no bytes to read. The lambda
    // receives the path of the article, which must not exist yet: mkfifo fails and create_symlink
    // throws when something is already there.
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> kinds = {
        {"a FIFO", [](const std::filesystem::path& p) { QCOMPARE(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& [kind, make] : kinds) {
        // A new folder for each kind, so that the article can be replaced afresh, and a new
        // window, since one that has already tried article 1 would not try it again.
        DataFolder data;
        REQUIRE_DATA(data);
        data.Remove("data/term/1.txt");
        make(data.Path("data/term/1.txt"));
        MessageCapture capture;
        TForm1 form(data.Root(), nullptr);
        form.show();
        form.Edit1->setText(QStringLiteral("адрес"));
        QTest::mouseClick(form.Button(9), Qt::LeftButton);
        DoubleClickRow(form.ListBoxEndB, 0);
        // The kind is given as the failure text, because the checks are the same for all three.
        QVERIFY2(capture.texts.size() == 1, kind);
        QVERIFY2(capture.texts[0].startsWith(QStringLiteral("Cannot open file ")), qPrintable(capture.texts[0]));
        QVERIFY2(capture.texts[0].contains(QStringLiteral("1.txt: ")), qPrintable(capture.texts[0]));
        QVERIFY(form.Panel6->isVisible());
        QCOMPARE(View(form.RichEdit2)->toPlainText(), QString());
    }
}

// Requests made while a page is being extracted (the reader runs the message
// pump in the middle of it) start no second extraction: each waits for the
// one in hand and then takes effect, in the order made.
void PagesAndHitsTest::pageRequestsDuringAnExtractionStartNoSecondOne() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::keyClicks(form.EditSearch, QStringLiteral("cat"));
    QVERIFY(!form.PrefixHits().empty());
    // The page is taken from the hit itself, so the test does not depend on where the sample data
    // puts "cat".
    const std::string cat_page = std::string(form.PrefixHits()[0].page_code) + ".cd";
    std::vector<std::string> extracting;  // the page of each extraction, as it runs
    bool asked = false;
    // The lambda runs inside the extraction, possibly several times for one page. It captures
    // locals by reference, so it has to be taken out again before they go out of scope, and
    // nothing between the two SetMessagePump calls may return early.
    platform::SetMessagePump([&] {
        QVERIFY(form.Viewer().Extracting());
        // Repeated calls for the same page are recorded once. Only the last entry is compared, so
        // a page extracted again later gets a second entry: with the hit on 030.cd the record is
        // 260, 030, 040, 030.
        if (extracting.empty() || extracting.back() != form.CurrentPage()) extracting.push_back(form.CurrentPage());
        if (asked) return;
        // Set before the handlers are called, so that neither a nested call nor the extractions
        // they lead to ask again; otherwise the requests would go on without end.
        asked = true;
        // The handlers that run now ask for other pages.
        form.LMDMMButton_Click(3);
        form.LMDMMButton8Click();
        form.ListBoxEndDblClick();
    });
    QTest::mouseClick(form.LetterButton(26), Qt::LeftButton);
    platform::SetMessagePump(nullptr);
    QVERIFY(asked);
    // The waiting requests have been carried out by the time the first click returns, so the page
    // can be checked without running the event loop.
    QVERIFY(!form.Viewer().Extracting());
    // Z, then C, then the page after C, then the hit's page (unless it was
    // the one shown), its headword selected.
    std::vector<std::string> expected = {"260.cd", "030.cd", "040.cd"};
    // With the hit on 040.cd, the page is already shown when its turn comes, and the hit only
    // selects the headword without another extraction.
    if (cat_page != "040.cd") expected.push_back(cat_page);
    QCOMPARE(extracting, expected);
    QCOMPARE(form.CurrentPage(), cat_page);
    QCOMPARE(Selected(form.RichEdit1).toUpper(), QStringLiteral("CAT"));
    // An ordinary click still works after the waiting requests are done.
    QTest::mouseClick(form.LetterButton(3), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("030.cd"));
}

// Six quick clicks on next while the first of their pages loads: six pages on.
void PagesAndHitsTest::sixQuickClicksOnNextMoveSixPages() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    const std::vector<std::string>& listing = form.Viewer().Listing();
    // Enough pages for six steps from 010.cd, so that the end of the listing does not stop them
    // and the index at + 6 below stays in range.
    QVERIFY(listing.size() > 8);
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    int clicks = 0;
    platform::SetMessagePump([&] {
        // The first call of the pump sends all five clicks. The count goes up before the click, so
        // the total stays at five even if the click makes the pump run again. With the click
        // outside the pump that makes six steps.
        while (clicks < 5) {
            ++clicks;
            QTest::mouseClick(form.Button(8), Qt::LeftButton);
        }
    });
    QTest::mouseClick(form.Button(8), Qt::LeftButton);
    platform::SetMessagePump(nullptr);
    QCOMPARE(clicks, 5);
    std::size_t at = 0;
    while (listing[at] != "010.cd") ++at;
    QCOMPARE(form.CurrentPage(), listing[at + 6]);
}

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PagesAndHitsTest)
#include "pages_and_hits_test.moc"
