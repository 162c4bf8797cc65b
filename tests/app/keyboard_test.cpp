// The window from the keyboard, offscreen: each key with what it must do
// (through the same handlers the mouse reaches), the Tab order, the find
// dialog's place beside the page text, a word handed to the window, the
// command line, the pronunciation through a speaker that records what it
// would say, and the one window per session over its local socket.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRadioButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextToSpeech>
#include <QToolTip>

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/Unit1.h"
#include "app/command_line.h"
#include "app/find_dialog.h"
#include "app/keyboard.h"
#include "app/look_up.h"
#include "app/rich_text_view.h"
#include "app/single_instance.h"
#include "app/speech.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::MessageCapture;
using app_test::Rows;

namespace {

RichTextViewWidget* View(QWidget* widget) { return static_cast<RichTextViewWidget*>(widget); }
QString Selected(QWidget* view) { return View(view)->SelectedText(); }

// Records what would be spoken; unavailable with a reason when given one.
class RecordingSpeaker : public app::Speaker {
public:
    explicit RecordingSpeaker(QStringList* said, QString why_not = {}) : said_(said), why_not_(std::move(why_not)) {}
    QString WhyNot() override { return why_not_; }
    void Say(const QString& english) override { *said_ << english; }

private:
    QStringList* said_;
    QString why_not_;
};

// The page 030 of our own: two entries, each heading a paragraph of its own.
const QStringList kCatPage = {
    QStringLiteral("cart"),
    QStringLiteral("[kɑːt] n. телега; the cat sat in the cart"),
    QStringLiteral("cat"),
    QStringLiteral("[kæt] n. кот, кошка; a cat and a dog"),
};

struct Window {
    explicit Window(const DataFolder& data) : form(data.Root(), nullptr) {
        form.show();
        QApplication::setActiveWindow(&form);
        form.activateWindow();
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
    }
    TForm1 form;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
    // The user's runtime folder of these tests: their own, closed to others.
    std::unique_ptr<test_support::TempDir> runtime_;
private slots:
    void initTestCase() {
        runtime_ = std::make_unique<test_support::TempDir>();
        chmod(runtime_->Path().c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime_->Path().string().c_str());
        qputenv("DISPLAY", ":keyboard-test");
    }
    void enterInPrefixSearchOpensTheSelectedOrFirstHit();
    void downAndUpMoveBetweenAFieldAndItsList();
    void enterInCrosswordAndDictionarySearchesThenOpens();
    void ctrlFTakesTheSelectionAndF3FindsForward();
    void escapeClosesTheArticleThenTheFindDialog();
    void altArrowsStepThePages();
    void ctrlLAndALetterInThePageGoToPrefixSearch();
    void tabReachesEveryShownControlAndSpacePressesButtons();
    void modeButtonsPutTheFocusInTheirField();
    void shiftKeysExtendTheSelectionInTheViews();
    void contextMenuOffersPronunciation();
    void findDialogStandsClearOfThePageText();
    void findDialogPlaceKeepsOffThePageText_data();
    void findDialogPlaceKeepsOffThePageText();
    void findDialogOffersNoDirection();
    void lookUpShowsTheWordOrLeavesItInPrefixSearch();
    void hitForWordPrefersTheWordItself();
    void commandLine_data();
    void commandLine();
    void wordToLookUp_data();
    void wordToLookUp();
    void pronunciationSpeaksTheSelectionOrTheHeadwordAtTheCaret();
    void pronunciationWithoutAVoiceIsDisabledWithItsReason();
    void pronunciationThroughTheRealEngine();
    void secondStartHandsItsWordOver();
    void staleSocketDoesNotStopAStart();
};

void KeyboardTest::enterInPrefixSearchOpensTheSelectedOrFirstHit() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    Window w(data);
    w.form.EditSearch->setFocus();
    QTest::keyClicks(w.form.EditSearch, QStringLiteral("ca"));
    QCOMPARE(Rows(w.form.ListBoxEnd), (QStringList{QStringLiteral("CART"), QStringLiteral("CAT")}));
    w.Key(w.form.EditSearch, Qt::Key_Return);  // none selected: the first
    QCOMPARE(w.form.CurrentPage(), std::string("030.cd"));
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cart"));
    QCOMPARE(w.form.PageView().SelStart(), 0);

    w.form.ListBoxEnd->setCurrentIndex(w.form.ListBoxEnd->model()->index(1, 0));
    w.Key(w.form.EditSearch, Qt::Key_Enter);  // the keypad's Enter too, with the second hit selected
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    QCOMPARE(w.form.PageView().SelStart(), static_cast<int>(kCatPage[0].size() + kCatPage[1].size() + 2));
    QVERIFY(capture.texts.isEmpty());
}

void KeyboardTest::downAndUpMoveBetweenAFieldAndItsList() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    Window w(data);
    w.form.EditSearch->setFocus();
    QTest::keyClicks(w.form.EditSearch, QStringLiteral("c"));
    w.Key(w.form.EditSearch, Qt::Key_Down);
    QVERIFY(w.form.ListBoxEnd->hasFocus());
    QCOMPARE(w.form.ListBoxEnd->currentIndex().row(), 0);
    w.Key(w.form.ListBoxEnd, Qt::Key_Down);
    QCOMPARE(w.form.ListBoxEnd->currentIndex().row(), 1);
    w.Key(w.form.ListBoxEnd, Qt::Key_Return);  // Enter in the list is its double-click
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    QVERIFY(w.form.RichEdit1->hasFocus());  // the look-up gives the page the focus
    w.form.ListBoxEnd->setFocus();
    w.Key(w.form.ListBoxEnd, Qt::Key_Up);
    QCOMPARE(w.form.ListBoxEnd->currentIndex().row(), 0);
    QVERIFY(w.form.ListBoxEnd->hasFocus());
    w.Key(w.form.ListBoxEnd, Qt::Key_Up);  // past the first row: back in the field, its text kept
    QVERIFY(w.form.EditSearch->hasFocus());
    QCOMPARE(w.form.EditSearch->text(), QStringLiteral("c"));
    // With an empty list Down stays in the field.
    w.form.EditSearch->setText(QStringLiteral("zzz"));
    w.Key(w.form.EditSearch, Qt::Key_Down);
    QVERIFY(w.form.EditSearch->hasFocus());
}

void KeyboardTest::enterInCrosswordAndDictionarySearchesThenOpens() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    Window w(data);
    w.Key(w.form.Button(2), Qt::Key_Space);  // кроссворд, pressed from the keyboard
    QVERIFY(w.form.Panel4->isVisible());
    w.form.EditCross->setFocus();
    QTest::keyClicks(w.form.EditCross, QStringLiteral("c+t"));
    QVERIFY(Rows(w.form.ListBoxEndCross).isEmpty());  // the crossword search waits for искать
    w.Key(w.form.EditCross, Qt::Key_Return);
    QCOMPARE(Rows(w.form.ListBoxEndCross), QStringList{QStringLiteral("CAT")});
    QCOMPARE(w.form.CurrentPage(), std::string("010.cd"));  // nothing opened yet
    w.Key(w.form.EditCross, Qt::Key_Return);  // the second Enter opens the hit
    QCOMPARE(w.form.CurrentPage(), std::string("030.cd"));
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    // A changed query searches again before anything opens.
    w.form.EditCross->setFocus();
    w.form.EditCross->selectAll();
    QTest::keyClicks(w.form.EditCross, QStringLiteral("+at"));
    w.Key(w.form.EditCross, Qt::Key_Return);
    QCOMPARE(Rows(w.form.ListBoxEndCross), (QStringList{QStringLiteral("CAT"), QStringLiteral("EAT"), QStringLiteral("HAT")}));

    w.Key(w.form.Button(3), Qt::Key_Space);  // словарь
    QVERIFY(w.form.Panel5->isVisible());
    w.form.Edit1->setFocus();
    w.form.Edit1->setText(QStringLiteral("кот"));  // typed through the input method
    w.Key(w.form.Edit1, Qt::Key_Return);
    QCOMPARE(Rows(w.form.ListBoxEndB), QStringList{QStringLiteral("КОТ")});
    QVERIFY(!w.form.Panel6->isVisible());
    w.Key(w.form.Edit1, Qt::Key_Return);
    QVERIFY(w.form.Panel6->isVisible());
    QCOMPARE(Selected(w.form.RichEdit2).toUpper(), QStringLiteral("КОТ"));
    // искать pressed with the mouse counts as the first Enter.
    w.form.Edit1->setText(QStringLiteral("к"));
    QTest::mouseClick(w.form.Button(9), Qt::LeftButton);
    const int hits = static_cast<int>(Rows(w.form.ListBoxEndB).size());
    QVERIFY(hits > 1);
    w.form.ListBoxEndB->setCurrentIndex(w.form.ListBoxEndB->model()->index(hits - 1, 0));
    w.Key(w.form.Edit1, Qt::Key_Return);
    QCOMPARE(Selected(w.form.RichEdit2).toUpper(), Rows(w.form.ListBoxEndB).back());
    QVERIFY(capture.texts.isEmpty());
}

void KeyboardTest::ctrlFTakesTheSelectionAndF3FindsForward() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    Window w(data);
    w.form.LMDMMButton_Click(3);  // C
    View(w.form.RichEdit1)->Select(0, 4);  // "cart"
    w.form.RichEdit1->setFocus();
    w.Key(w.form.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.form.FindDialog2->isVisible());
    QCOMPARE(w.form.FindDialog2->FindText(), QStringLiteral("cart"));
    QCOMPARE(w.form.FindDialog2->find_text_->selectedText(), QStringLiteral("cart"));  // typing replaces it
    w.form.FindDialog2->find_text_->setText(QStringLiteral("cat"));
    w.form.FindDialog2->hide();
    // F3 and Shift+F3 both step forward from the selection.
    const int second_paragraph = static_cast<int>(kCatPage[0].size()) + 1;
    w.Key(w.form.RichEdit1, Qt::Key_F3);
    QCOMPARE(w.form.PageView().SelStart(), second_paragraph + static_cast<int>(kCatPage[1].indexOf(QStringLiteral("cat"))));
    const int first = w.form.PageView().SelStart();
    w.Key(w.form.RichEdit1, Qt::Key_F3, Qt::ShiftModifier);
    QVERIFY(w.form.PageView().SelStart() > first);
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    // F3 in the dialog itself finds next as well; at the end, the message.
    w.form.LMDMMButton6Click();
    for (int press = 0; press < 6 && capture.texts.isEmpty(); ++press) w.Key(w.form.FindDialog2->find_text_, Qt::Key_F3);
    QCOMPARE(capture.texts, QStringList{QStringLiteral("Слово \"cat\"не найдено\r")});
    // A selection of more than one line is not taken as the find text.
    View(w.form.RichEdit1)->Select(0, 10);
    w.Key(w.form.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.form.FindDialog2->FindText(), QStringLiteral("cat"));
    // With nothing to find yet, F3 opens the dialog.
    w.form.FindDialog2->find_text_->clear();
    w.form.FindDialog2->hide();
    capture.texts.clear();
    w.Key(w.form.RichEdit1, Qt::Key_F3);
    QVERIFY(w.form.FindDialog2->isVisible());
    QVERIFY(capture.texts.isEmpty());
}

void KeyboardTest::escapeClosesTheArticleThenTheFindDialog() {
    DataFolder data;
    REQUIRE_DATA(data);
    Window w(data);
    w.form.LMDMMButton3Click();
    w.form.Edit1->setText(QStringLiteral("кот"));
    w.form.LMDMMButton9Click();
    w.form.ListBoxEndBDblClick();
    w.form.LMDMMButton6Click();
    QVERIFY(w.form.Panel6->isVisible());
    QVERIFY(w.form.FindDialog2->isVisible());
    const QString page_selection = Selected(w.form.RichEdit1);
    w.form.RichEdit2->setFocus();
    w.Key(w.form.RichEdit2, Qt::Key_Escape);
    QVERIFY(!w.form.Panel6->isVisible());
    QVERIFY(w.form.RichEdit1->hasFocus());  // back in the page, under the article
    QVERIFY(w.form.FindDialog2->isVisible());
    QCOMPARE(Selected(w.form.RichEdit1), page_selection);
    w.Key(w.form.Edit1, Qt::Key_Escape);
    QVERIFY(!w.form.FindDialog2->isVisible());
    w.Key(w.form.Edit1, Qt::Key_Escape);  // nothing left to close
    QVERIFY(w.form.isVisible());
}

void KeyboardTest::altArrowsStepThePages() {
    DataFolder data;
    REQUIRE_DATA(data);
    Window w(data);
    QCOMPARE(w.form.CurrentPage(), std::string("010.cd"));
    w.Key(w.form.EditSearch, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w.form.CurrentPage(), std::string("020.cd"));
    w.Key(w.form.RichEdit1, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w.form.CurrentPage(), std::string("030.cd"));
    w.Key(w.form.ListBoxEnd, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(w.form.CurrentPage(), std::string("020.cd"));
}

void KeyboardTest::ctrlLAndALetterInThePageGoToPrefixSearch() {
    DataFolder data;
    REQUIRE_DATA(data);
    Window w(data);
    w.form.EditSearch->setText(QStringLiteral("bird"));
    w.form.LMDMMButton2Click();
    w.form.RichEdit1->setFocus();
    w.Key(w.form.RichEdit1, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(w.form.Panel3->isVisible());
    QVERIFY(!w.form.Panel4->isVisible());
    QVERIFY(w.form.EditSearch->hasFocus());
    QCOMPARE(w.form.EditSearch->selectedText(), QStringLiteral("bird"));
    // A letter typed into the page starts a new query with it.
    w.form.LMDMMButton3Click();
    w.form.RichEdit1->setFocus();
    QTest::keyClick(w.form.RichEdit1, Qt::Key_D, Qt::NoModifier);
    QVERIFY(w.form.Panel3->isVisible());
    QVERIFY(w.form.EditSearch->hasFocus());
    QCOMPARE(w.form.EditSearch->text(), QStringLiteral("d"));
    QCOMPARE(Rows(w.form.ListBoxEnd).first(), QStringLiteral("DARK"));
    QTest::keyClicks(w.form.EditSearch, QStringLiteral("o"));
    QCOMPARE(Rows(w.form.ListBoxEnd), (QStringList{QStringLiteral("DOG"), QStringLiteral("DOOR")}));
    // Keys that are not letters keep their meaning in the page.
    w.form.RichEdit1->setFocus();
    QTest::keyClick(w.form.RichEdit1, Qt::Key_PageDown);
    QVERIFY(w.form.RichEdit1->hasFocus());
    QTest::keyClick(w.form.RichEdit1, Qt::Key_5);
    QVERIFY(w.form.RichEdit1->hasFocus());
}

void KeyboardTest::tabReachesEveryShownControlAndSpacePressesButtons() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    Window w(data);
    w.form.EditSearch->setFocus();
    std::vector<QWidget*> visited;
    for (int step = 0; step < 100; ++step) {
        visited.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == w.form.EditSearch) break;
    }
    QCOMPARE(QApplication::focusWidget(), w.form.EditSearch);  // the order comes round
    const std::set<QWidget*> reached(visited.begin(), visited.end());
    QCOMPARE(reached.size(), visited.size());                   // each once
    for (PictureButton* button : w.form.AllButtons())
        if (button->isVisibleTo(&w.form) && button->window() == &w.form)
            QVERIFY2(reached.count(button) || !button->isVisible(), "a shown button the Tab key does not reach");
    QVERIFY(reached.count(w.form.ListBoxEnd));
    QVERIFY(reached.count(w.form.RichEdit1));
    // The panel, the page, then the tool strip: the reading order.
    const auto at = [&](QWidget* widget) { return std::find(visited.begin(), visited.end(), widget) - visited.begin(); };
    QVERIFY(at(w.form.EditSearch) < at(w.form.ListBoxEnd));
    QVERIFY(at(w.form.ListBoxEnd) < at(w.form.RichEdit1));
    QVERIFY(at(w.form.RichEdit1) < at(w.form.Button(7)));
    QVERIFY(at(w.form.Button(7)) < at(w.form.LetterButton(1)));
    // Space presses the button with the focus: the help of поиск.
    w.form.Button(16)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.form.Button(16), Qt::Key_Space);
    QCOMPARE(capture.texts, QStringList{HelpTextPrefix()});
    // A mouse click does not take the focus from the field.
    w.form.EditSearch->setFocus();
    QTest::mouseClick(w.form.LetterButton(2), Qt::LeftButton);
    QCOMPARE(w.form.CurrentPage(), std::string("020.cd"));
    QVERIFY(w.form.EditSearch->hasFocus());
}

void KeyboardTest::modeButtonsPutTheFocusInTheirField() {
    DataFolder data;
    REQUIRE_DATA(data);
    Window w(data);
    struct Mode {
        int button;
        QWidget* panel;
        QLineEdit* field;
    };
    // словарь first: the window starts in поиск, whose field the page's
    // letter key would reach anyway.
    const Mode modes[] = {{3, w.form.Panel5, w.form.Edit1},
                          {2, w.form.Panel4, w.form.EditCross},
                          {1, w.form.Panel3, w.form.EditSearch}};
    for (const Mode& mode : modes) {
        // Clicked with the mouse while the page has the focus (an entry was
        // just opened): what is typed next goes into the panel's own field.
        w.form.RichEdit1->setFocus();
        QTest::mouseClick(w.form.Button(mode.button), Qt::LeftButton);
        QVERIFY(mode.panel->isVisible());
        QVERIFY2(mode.field->hasFocus(), qPrintable(QStringLiteral("button %1").arg(mode.button)));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("d"));
        QVERIFY(mode.panel->isVisible());
        QCOMPARE(mode.field->text(), QStringLiteral("d"));
        mode.field->clear();
        // Pressed with Space after Tab reached it: the same.
        w.form.Button(mode.button)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.form.Button(mode.button), Qt::Key_Space);
        QVERIFY(mode.field->hasFocus());
    }
}

void KeyboardTest::shiftKeysExtendTheSelectionInTheViews() {
    DataFolder data;
    REQUIRE_DATA(data);
    // A page long enough to turn, its lines short enough not to wrap.
    QStringList lines;
    for (int i = 0; i < 120; ++i) lines << QStringLiteral("line %1 word").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(data.WritePage("030", app_test::RtfPage(lines)));
    Window w(data);
    w.form.LMDMMButton_Click(3);
    RichTextViewWidget* page = View(w.form.RichEdit1);
    page->setFocus();
    page->SetSelStart(0);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::ShiftModifier) { QTest::keyClick(page, k, m); };
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    QCOMPARE(page->SelectedText(), QStringLiteral("lin"));
    key(Qt::Key_Left);
    QCOMPARE(page->SelectedText(), QStringLiteral("li"));
    key(Qt::Key_End);
    QCOMPARE(page->SelectedText(), QStringLiteral("line 000 word"));
    key(Qt::Key_Down);  // the next line, at the end of the line
    QCOMPARE(page->SelectedText(), QStringLiteral("line 000 word\nline 001 word"));
    key(Qt::Key_Home);
    QCOMPARE(page->SelectedText(), QStringLiteral("line 000 word\n"));
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);  // a word
    QCOMPARE(page->SelectedText(), QStringLiteral("line 000 word\nline"));
    key(Qt::Key_Up);
    key(Qt::Key_Up);  // above the first line: the start
    QCOMPARE(page->SelStart(), 0);
    QCOMPARE(page->SelLength(), 0);
    // Ctrl+C copies what the keys selected.
    page->Select(5, 5);
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(page->SelectedText(), QStringLiteral("000"));
    QApplication::clipboard()->clear();
    QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("000"));
    // Shift+Page Down turns a page and keeps the anchor; the caret lands a
    // screen further down, the view following it.
    page->SetSelStart(0);
    const int top_line = page->FirstVisibleLine();
    key(Qt::Key_PageDown);
    QCOMPARE(page->SelStart(), 0);
    QVERIFY(page->Caret() > 14 * 5);
    QVERIFY(page->FirstVisibleLine() > top_line);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);  // at the top: to the start
    QCOMPARE(page->Caret(), 0);
    key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(page->SelLength(), page->TextLength());
    // Up from the end walks back over the last line.
    key(Qt::Key_Up);
    QVERIFY(page->SelLength() < page->TextLength());
    // Without Shift the arrows still only scroll.
    page->SetSelStart(0);
    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(page->SelLength(), 0);
    // The article view answers the same keys.
    w.form.LMDMMButton3Click();
    w.form.Edit1->setText(QStringLiteral("кот"));
    w.form.LMDMMButton9Click();
    w.form.ListBoxEndBDblClick();
    RichTextViewWidget* article = View(w.form.RichEdit2);
    const int start = article->SelStart();
    QTest::keyClick(article, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(article->SelStart(), start);
    QCOMPARE(article->SelLength(), 4);  // КОТ and one more
}

void KeyboardTest::contextMenuOffersPronunciation() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    QStringList said;
    app::SetSpeaker(std::make_unique<RecordingSpeaker>(&said));
    Window w(data);
    w.form.LMDMMButton_Click(3);
    RichTextViewWidget* page = View(w.form.RichEdit1);
    page->Select(0, 4);
    QStringList items;
    bool enabled = false;
    // The menu runs its own loop: read and trigger it from inside.
    QTimer::singleShot(200, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            items << action->text();
            if (action->text() == QStringLiteral("Произнести")) {
                enabled = action->isEnabled();
                action->trigger();
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), page->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(page, &event);
    QCOMPARE(items, (QStringList{QStringLiteral("Копировать"), QStringLiteral("Выделить всё"), QStringLiteral("Произнести")}));
    QVERIFY(enabled);
    QCOMPARE(said, QStringList{QStringLiteral("cart")});
    app::SetSpeaker(nullptr);
}

void KeyboardTest::findDialogStandsClearOfThePageText() {
    DataFolder data;
    REQUIRE_DATA(data);
    Window w(data);
    w.form.LMDMMButton6Click();
    QVERIFY(w.form.FindDialog2->isVisible());
    const QRect page(w.form.RichEdit1->mapToGlobal(QPoint(0, 0)), w.form.RichEdit1->size());
    QVERIFY2(!w.form.FindDialog2->frameGeometry().intersects(page), "the find dialog covers the page text");
    // Moved by the user while open, it stays where it was put.
    w.form.FindDialog2->move(page.topLeft());
    w.form.LMDMMButton6Click();
    QCOMPARE(w.form.FindDialog2->pos(), page.topLeft());
    // Opened again, it is placed again.
    w.form.FindDialog2->hide();
    w.form.LMDMMButton6Click();
    QVERIFY(!w.form.FindDialog2->frameGeometry().intersects(page));
}

void KeyboardTest::findDialogPlaceKeepsOffThePageText_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<bool>("clear");  // a place that covers nothing of the page exists
    const QSize dialog(300, 120);
    QTest::newRow("window in the middle") << QRect(200, 100, 640, 480) << QRect(0, 0, 1280, 1024) << dialog << true;
    QTest::newRow("window at the right edge") << QRect(640, 100, 640, 480) << QRect(0, 0, 1280, 1024) << dialog << true;
    QTest::newRow("window filling the width") << QRect(0, 100, 640, 480) << QRect(0, 0, 640, 800) << dialog << true;
    QTest::newRow("screen of the window's size") << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << dialog << true;
    QTest::newRow("second screen to the right") << QRect(1300, 50, 640, 480) << QRect(1280, 0, 1024, 768) << dialog << true;
    QTest::newRow("a dialog wider than the screen") << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << QSize(700, 500) << false;
}

void KeyboardTest::findDialogPlaceKeepsOffThePageText() {
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QSize, dialog);
    QFETCH(bool, clear);
    const QRect page(window.topLeft() + QPoint(18, 122), QSize(405, 293));
    const QRect placed(FindDialogPlace(page, window, dialog, screen), dialog);
    if (clear) {
        QVERIFY2(!placed.intersects(page), qPrintable(QStringLiteral("placed at %1,%2").arg(placed.x()).arg(placed.y())));
        QVERIFY(screen.contains(placed));
    } else {
        QVERIFY(placed.topLeft() == screen.topLeft() || !placed.intersects(page));
    }
}

void KeyboardTest::findDialogOffersNoDirection() {
    QWidget parent;
    FindDialog dialog(&parent);
    QVERIFY(dialog.findChildren<QRadioButton*>().isEmpty());
    dialog.find_text_->setText(QStringLiteral("cat"));
    QVERIFY(dialog.State()->down);
}

void KeyboardTest::lookUpShowsTheWordOrLeavesItInPrefixSearch() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    Window w(data);
    w.form.LMDMMButton2Click();
    app::LookUpWord(w.form, QStringLiteral("cat"));
    QVERIFY(w.form.Panel3->isVisible());
    QCOMPARE(w.form.EditSearch->text(), QStringLiteral("cat"));
    QCOMPARE(w.form.ListBoxEnd->currentIndex().row(), 0);
    QCOMPARE(w.form.CurrentPage(), std::string("030.cd"));
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    // A form opens its base form's entry.
    app::LookUpWord(w.form, QStringLiteral("cats"));
    QCOMPARE(w.form.EditSearch->text(), QStringLiteral("cats"));
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cat"));
    // A beginning opens its first hit.
    app::LookUpWord(w.form, QStringLiteral("car"));
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cart"));
    // Nothing matches: the word stays in поиск with its empty list and the focus.
    app::LookUpWord(w.form, QStringLiteral("zzz"));
    QCOMPARE(w.form.EditSearch->text(), QStringLiteral("zzz"));
    QVERIFY(Rows(w.form.ListBoxEnd).isEmpty());
    QVERIFY(w.form.EditSearch->hasFocus());
    QCOMPARE(Selected(w.form.RichEdit1), QStringLiteral("cart"));  // the page as it was
    // A word code page 1251 cannot hold matches nothing and breaks nothing.
    app::LookUpWord(w.form, QStringLiteral("猫"));
    QVERIFY(Rows(w.form.ListBoxEnd).isEmpty());
    QVERIFY(capture.texts.isEmpty());
}

void KeyboardTest::hitForWordPrefersTheWordItself() {
    const std::vector<dictionary::PrefixHit> hits{{0, "CATALOGUE", "030"}, {1, "CAT", "030"}, {2, "CAT", "031"}};
    QCOMPARE(app::HitForWord(hits, 0, "cat"), std::optional<std::size_t>(1));
    QCOMPARE(app::HitForWord(hits, 0, "cata"), std::optional<std::size_t>(0));
    QCOMPARE(app::HitForWord({}, 0, "cat"), std::optional<std::size_t>());
    // A base form leads the list: it is taken, even where the form is a headword too.
    const std::vector<dictionary::PrefixHit> went{{7, "GO", "070"}, {8, "WENT", "230"}};
    QCOMPARE(app::HitForWord(went, 1, "went"), std::optional<std::size_t>(0));
    QCOMPARE(app::HitForWord(went, 0, "went"), std::optional<std::size_t>(1));
}

void KeyboardTest::commandLine_data() {
    using Kind = app::CommandLine::Kind;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("word");
    QTest::newRow("nothing") << QStringList{} << int(Kind::kWindow) << QString();
    QTest::newRow("a word") << QStringList{"cat"} << int(Kind::kWord) << "cat";
    QTest::newRow("words") << QStringList{"ice", "cream"} << int(Kind::kWord) << "ice cream";
    QTest::newRow("Cyrillic") << QStringList{"кот"} << int(Kind::kWord) << "кот";
    QTest::newRow("selection") << QStringList{"--selection"} << int(Kind::kSelection) << QString();
    QTest::newRow("a dash ends the options") << QStringList{"--", "-ism"} << int(Kind::kWord) << "-ism";
    QTest::newRow("a lone dash is a word") << QStringList{"-"} << int(Kind::kWord) << "-";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(Kind::kWrong) << QString();
    QTest::newRow("selection and a word") << QStringList{"--selection", "cat"} << int(Kind::kWrong) << QString();
}

void KeyboardTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, word);
    const app::CommandLine line = app::ParseCommandLine(arguments);
    QCOMPARE(int(line.kind), kind);
    QCOMPARE(line.word, word);
    QCOMPARE(line.error.isEmpty(), line.kind != app::CommandLine::Kind::kWrong);
}

void KeyboardTest::wordToLookUp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::newRow("plain") << "cat" << "cat";
    QTest::newRow("punctuation around") << "«cat»," << "cat";
    QTest::newRow("inner signs stay") << " cat's-paw. " << "cat's-paw";
    QTest::newRow("white space runs") << "ice\n\t cream" << "ice cream";
    QTest::newRow("nothing but signs") << " ... " << "";
    QTest::newRow("too long") << QString(1000, QLatin1Char('a')) << QString(app::kLongestLookUp, QLatin1Char('a'));
    QTest::newRow("a pair not cut") << QString(app::kLongestLookUp - 1, QLatin1Char('a')) + QStringLiteral("𝒜b")
                                    << QString(app::kLongestLookUp - 1, QLatin1Char('a'));
}

void KeyboardTest::wordToLookUp() {
    QFETCH(QString, text);
    QFETCH(QString, word);
    QCOMPARE(app::WordToLookUp(text), word);
}

void KeyboardTest::pronunciationSpeaksTheSelectionOrTheHeadwordAtTheCaret() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    QStringList said;
    app::SetSpeaker(std::make_unique<RecordingSpeaker>(&said));
    Window w(data);
    w.form.LMDMMButton_Click(3);
    RichTextViewWidget* page = View(w.form.RichEdit1);
    // The caret in the body of the second entry: its headword.
    const int cat_body = static_cast<int>(kCatPage[0].size() + kCatPage[1].size() + kCatPage[2].size() + 3);
    page->SetSelStart(cat_body + static_cast<int>(kCatPage[3].indexOf(QStringLiteral("кошка"))));
    page->setFocus();
    w.Key(page, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(said, QStringList{QStringLiteral("cat")});
    // A selection: what is selected.
    const int a_cat = cat_body + static_cast<int>(kCatPage[3].indexOf(QStringLiteral("a cat")));
    page->Select(a_cat, a_cat + 11);  // "a cat and a"
    w.Key(page, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(said.last(), QStringLiteral("a cat and a"));
    // Cyrillic is refused: nothing said, and no message box.
    const int kot = cat_body + static_cast<int>(kCatPage[3].indexOf(QStringLiteral("кот")));
    page->Select(kot, kot + 3);
    w.Key(page, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(said.size(), 2);
    // The menu item says the same.
    QMenu menu;
    QAction* item = w.form.Keys->Pronunciation().AddMenuItem(menu, *page);
    QCOMPARE(item->text(), QStringLiteral("Произнести"));
    QVERIFY(!item->isEnabled());
    QCOMPARE(item->toolTip(), app::NothingEnglishToSay());
    page->SetSelStart(5);
    QMenu menu2;
    QAction* item2 = w.form.Keys->Pronunciation().AddMenuItem(menu2, *page);
    QVERIFY(item2->isEnabled());
    item2->trigger();
    QCOMPARE(said.last(), QStringLiteral("cart"));
    // In the article, with the focus there, the article's line is spoken.
    w.form.LMDMMButton3Click();
    w.form.Edit1->setText(QStringLiteral("кот"));
    w.form.LMDMMButton9Click();
    w.form.ListBoxEndBDblClick();
    QVERIFY(w.form.RichEdit2->hasFocus());
    QCOMPARE(w.form.Keys->SpokenView(), View(w.form.RichEdit2));
    View(w.form.RichEdit2)->SetSelStart(View(w.form.RichEdit2)->TextLength());
    const QString article = View(w.form.RichEdit2)->toPlainText();
    w.Key(w.form.RichEdit2, Qt::Key_P, Qt::ControlModifier);
    QVERIFY2(said.size() == 4 && article.contains(said.last()), qPrintable(said.join(QLatin1Char('|'))));
    QVERIFY(capture.texts.isEmpty());
    app::SetSpeaker(nullptr);
}

void KeyboardTest::pronunciationWithoutAVoiceIsDisabledWithItsReason() {
    DataFolder data;
    REQUIRE_DATA(data);
    QVERIFY(data.WritePage("030", app_test::RtfPage(kCatPage)));
    MessageCapture capture;
    QStringList said;
    const QString why = QStringLiteral("Произношение недоступно: нет английского голоса");
    app::SetSpeaker(std::make_unique<RecordingSpeaker>(&said, why));
    Window w(data);
    w.form.LMDMMButton_Click(3);
    RichTextViewWidget* page = View(w.form.RichEdit1);
    page->Select(0, 4);
    QMenu menu;
    QAction* item = w.form.Keys->Pronunciation().AddMenuItem(menu, *page);
    QVERIFY(!item->isEnabled());
    QCOMPARE(item->toolTip(), why);
    QVERIFY(menu.toolTipsVisible());
    page->setFocus();
    w.Key(page, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(said.isEmpty());
    QVERIFY(capture.texts.isEmpty());  // never a message box
    QCOMPARE(QToolTip::text(), why);
    app::SetSpeaker(nullptr);
}

void KeyboardTest::pronunciationThroughTheRealEngine() {
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("flite")))
        QSKIP("no Flite engine for Qt TextToSpeech (package qt6-speech-flite-plugin)");
    app::TextToSpeechSpeaker speaker;
    const QString before = speaker.WhyNot();
    if (!before.isEmpty()) {
        // No voice or no working engine here: the reason is said, in Russian.
        QVERIFY(before.startsWith(QStringLiteral("Произношение недоступно")));
        return;
    }
    QVERIFY(!speaker.Engine().isEmpty());
    speaker.Say(QStringLiteral("cat"));
    // It speaks, or finds there is no sound output (no sound server on a build
    // machine): then it says why from now on.
    QTest::qWait(1500);
    const QString after = speaker.WhyNot();
    QVERIFY(after.isEmpty() || after.startsWith(QStringLiteral("Произношение недоступно")));
    qInfo() << "engine" << speaker.Engine() << (after.isEmpty() ? QStringLiteral("spoke") : after);
}

void KeyboardTest::secondStartHandsItsWordOver() {
    QVERIFY(app::SingleInstance::SocketPath().startsWith(QString::fromStdString(runtime_->Path().string())));
    QVERIFY(app::SingleInstance::SocketPath().endsWith(QStringLiteral("/dictionary-_keyboard-test.socket")));
    app::SingleInstance first;
    QCOMPARE(first.Start(QString()), app::SingleInstance::Outcome::kFirst);
    QVERIFY2(first.Listening(), qPrintable(first.Problem()));
    QSignalSpy arrived(&first, &app::SingleInstance::WordArrived);
    // The second start blocks on its answer: it runs on a thread of its own
    // while this one serves.
    std::atomic<int> outcome{-1};
    std::thread second([&] {
        app::SingleInstance instance;
        outcome = static_cast<int>(instance.Start(QStringLiteral("кот\nи пёс")));
    });
    QTRY_VERIFY_WITH_TIMEOUT(outcome != -1, 10000);
    second.join();
    QCOMPARE(outcome.load(), static_cast<int>(app::SingleInstance::Outcome::kHandedOver));
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.at(0).at(0).toString(), QStringLiteral("кот и пёс"));  // one line on the wire
    // A client that sends no line end within the limit is dropped, and the
    // window keeps serving.
    {
        QLocalSocket rude;
        rude.connectToServer(app::SingleInstance::SocketPath());
        QVERIFY(rude.waitForConnected(2000));
        rude.write(QByteArray(app::SingleInstance::kLongestMessage + 10, 'a'));
        rude.flush();
        QTRY_VERIFY_WITH_TIMEOUT(rude.state() == QLocalSocket::UnconnectedState, 5000);
    }
    QCOMPARE(arrived.count(), 1);
}

void KeyboardTest::staleSocketDoesNotStopAStart() {
    const QString path = app::SingleInstance::SocketPath();
    if (path.isEmpty()) QSKIP("no runtime folder");
    QLocalServer::removeServer(path);
    // A socket file nobody listens on, as a run that crashed leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    QVERIFY(static_cast<std::size_t>(bytes.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    QVERIFY(QFileInfo::exists(path));
    app::SingleInstance instance;
    QCOMPARE(instance.Start(QStringLiteral("cat")), app::SingleInstance::Outcome::kFirst);
    QVERIFY2(instance.Listening(), qPrintable(instance.Problem()));
    QVERIFY(app::PeerIsSameUser(-1) == false);  // no socket: not taken for the user's own
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
