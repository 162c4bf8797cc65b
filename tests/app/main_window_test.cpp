// The main window on a sample data folder, offscreen: start-up and its
// failures, the layout, the skin, the window buttons and the about window.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/rich_text_view.h"
#include "app/skin.h"
#include "dictionary/index_tables.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::MessageCapture;

namespace {

// QString::fromStdString expects UTF-8, so the code page 1251 bytes are converted first. Passed
// straight through, any Cyrillic in them would come out garbled.
QString Utf8(const std::string& cp1251) { return QString::fromStdString(platform::Cp1251ToUtf8(cp1251)); }

// The expected title is read from the folder's own main.cfg, so the tests don't depend on its
// wording. The path is joined without a separator, so Root() has to end in one.
QString TitleOf(const DataFolder& data) { return Utf8(dictionary::ReadTitle(data.Root() + "data/cfg/main.cfg")); }

// The cast is unchecked: it relies on the form creating RichEdit1 as a RichTextViewWidget.
QString PageText(TForm1& form) { return static_cast<RichTextViewWidget*>(form.RichEdit1)->toPlainText(); }

}  // namespace

// QTest runs each private slot as a separate test. The tests share no members: those that need
// files build their own DataFolder, so removing a file in one can't affect another.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUpFillsTheBarShowsTheFirstPageAndEndsTheSplash();
    // QTest pairs this slot with the next by the _data suffix and runs that test once per row.
    // Renaming one means renaming both.
    void startUpFailuresAreReportedAndTheProgramGoesOn_data();
    void startUpFailuresAreReportedAndTheProgramGoesOn();
    void missingTitleFileLeavesTheSplash();
    void missingSplashPictureIsReported();
    void controlsStandWhereTheLayoutPutsThem();
    void backgroundShowsItsStripsAndFields();
    void pictureButtonsSwitchFacesAndSeeThroughTheirColour();
    void pointingHandOnEveryButtonOnly();
    void modeButtonsSwitchPanelsAndKeepQueriesAndHits();
    void helpButtonsShowTheirTexts();
    void aboutWindowIsModalAndClosesOnAClick();
    void aboutWindowWithoutItsPictureIsNotShown();
    void titleStripDragsWithTheLeftButtonOnly();
    void copyButtonCopiesOnlyASelection();
    void minimiseAndClose();
};

void MainWindowTest::startUpFillsTheBarShowsTheFirstPageAndEndsTheSplash() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture messages;
    // The QPointer turns null when the splash is destroyed, which is how the test sees that
    // showing the main window ended it. The test itself therefore has no delete.
    QPointer<TSplashForm> splash = new TSplashForm(data.Root());
    QList<int> positions;
    // Connected before the main window is built, because the progress steps are emitted inside its
    // constructor and would otherwise be missed.
    connect(splash->LMDProgressFill1, &ProgressFill::Advanced, this, [&](int position) { positions << position; });
    TForm1 form(data.Root(), splash);
    // Exact list: ten steps of ten, in order, none repeated or skipped, all before the constructor
    // returns.
    QCOMPARE(positions, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QVERIFY(PageText(form).startsWith(QStringLiteral("about")));
    QVERIFY(splash);  // still there until the main window shows
    // The title isn't set by the constructor. It arrives with show(), as the checks after that
    // call confirm.
    QCOMPARE(form.RxLabel1->text(), QString());

    form.show();
    QVERIFY(!splash);
    // Guards the comparisons below: with an empty expected title, an empty label would match and
    // prove nothing.
    QVERIFY(!TitleOf(data).isEmpty());
    QCOMPARE(form.RxLabel1->text(), TitleOf(data));
    QCOMPARE(form.windowTitle(), TitleOf(data));
    QVERIFY(form.RxLabel1->width() > 5);  // the width follows the text
    QVERIFY(messages.texts.isEmpty());
}

// Each row gives the path to remove, relative to the data root, then the number of messages
// expected, whether the word table still has rows, and the page name the form should report.
void MainWindowTest::startUpFailuresAreReportedAndTheProgramGoesOn_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("words_loaded");
    QTest::addColumn<QString>("current_page");
    QTest::newRow("lb.bs missing: no table, no page") << "data/cfg/lb.bs" << 1 << false << "";
    // Words are loaded here although page.cd is gone, so the word table is read before it and
    // isn't dropped when the later read fails.
    QTest::newRow("page.cd missing: the earlier files stay") << "data/cfg/page.cd" << 1 << true << "";
    // lb.bs is still in place in this row, yet no words are loaded: a missing page folder stops
    // the start-up reading before the table.
    QTest::newRow("page folder missing: nothing read") << "data/page" << 1 << false << "";
    // The form reports 010.cd as current although the file couldn't be read, so a page name is no
    // proof that text was loaded.
    QTest::newRow("first page missing: silent, empty page") << "data/page/010.cd" << 0 << true << "010.cd";
}

void MainWindowTest::startUpFailuresAreReportedAndTheProgramGoesOn() {
    QFETCH(QString, removed);
    QFETCH(int, messages);
    QFETCH(bool, words_loaded);
    QFETCH(QString, current_page);
    DataFolder data;
    REQUIRE_DATA(data);
    // Has to come before the form is built, since the constructor does the start-up reading.
    data.Remove(removed.toStdString());
    MessageCapture capture;
    // A null splash is allowed: the form then starts without progress to report or a splash to
    // end.
    TForm1 form(data.Root(), nullptr);
    form.show();
    QCOMPARE(capture.texts.size(), messages);
    // The message must name what is missing. fileName() keeps the last path part, so data/page is
    // looked for as "page". The row with no messages skips this, as there is no first text to
    // index.
    if (messages > 0) QVERIFY2(capture.texts[0].contains(QFileInfo(removed).fileName()), qPrintable(capture.texts[0]));
    QCOMPARE(form.Words().RowCount() > 0, words_loaded);
    QCOMPARE(QString::fromStdString(form.CurrentPage()), current_page);
    // The page view is empty in every row, whichever file was removed.
    QCOMPARE(PageText(form), QString());
    QCOMPARE(form.RxLabel1->text(), TitleOf(data));  // the show handler still runs
    // With no table loaded, typing a query must be harmless and give an empty list.
    if (!words_loaded) {
        QTest::keyClicks(form.EditSearch, QStringLiteral("a"));
        QCOMPARE(app_test::Rows(form.ListBoxEnd), QStringList());
    }
}

void MainWindowTest::missingTitleFileLeavesTheSplash() {
    DataFolder data;
    REQUIRE_DATA(data);
    data.Remove("data/cfg/main.cfg");
    MessageCapture capture;
    // Held by QPointer again, but here it is expected to stay non-null after show(): without a
    // title file the form doesn't end the splash.
    QPointer<TSplashForm> splash = new TSplashForm(data.Root());
    TForm1 form(data.Root(), splash);
    form.show();
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY(capture.texts[0].contains(QStringLiteral("main.cfg")));
    QVERIFY(splash);  // stays until the program ends
    QCOMPARE(form.RxLabel1->text(), QString());
    // The first page is still opened, so a missing title doesn't hold up the rest of the start-up.
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    // The form left the splash alive and a QPointer owns nothing, so the test has to free it.
    delete splash.data();
}

void MainWindowTest::missingSplashPictureIsReported() {
    DataFolder data;
    REQUIRE_DATA(data);
    data.Remove("data/cfg/splash.bmp");
    MessageCapture capture;
    // Can live on the stack because no main window is given it to destroy.
    TSplashForm splash(data.Root());
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY2(capture.texts[0].startsWith(QStringLiteral("Cannot open file ")), qPrintable(capture.texts[0]));
    QVERIFY(capture.texts[0].contains(QStringLiteral("splash.bmp")));
    QVERIFY(splash.Image1->pixmap().isNull());
    // Window size and progress bar position are fixed values, not taken from the picture, so they
    // hold even when the pixmap is null.
    QCOMPARE(splash.size(), QSize(348, 244));
    QCOMPARE(splash.LMDProgressFill1->geometry(), QRect(50, 198, 253, 20));
}

void MainWindowTest::controlsStandWhereTheLayoutPutsThem() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QCOMPARE(form.size(), QSize(640, 480));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);

    // geometry() is relative to the parent widget. Button 14 at (154, 154) is therefore inside
    // Panel5, not at that point of the window, which is why the parents of the help buttons are
    // checked separately below.
    const std::vector<std::pair<QWidget*, QRect>> controls = {
        {form.Image5, QRect(0, -2, 575, 35)},          {form.RichEdit1, QRect(18, 122, 405, 293)},
        {form.Panel3, QRect(448, 110, 186, 185)},      {form.Panel4, QRect(448, 110, 187, 185)},
        {form.Panel5, QRect(448, 110, 186, 185)},      {form.Panel6, QRect(40, 120, 351, 301)},
        {form.RichEdit2, QRect(6, 36, 337, 261)},      {form.EditSearch, QRect(12, 30, 159, 19)},
        {form.ListBoxEnd, QRect(12, 56, 159, 97)},     {form.EditCross, QRect(14, 30, 159, 19)},
        {form.ListBoxEndCross, QRect(14, 52, 159, 93)}, {form.Edit1, QRect(12, 28, 161, 19)},
        {form.ListBoxEndB, QRect(12, 52, 161, 97)},
        {form.Button(1), QRect(173, 39, 78, 66)},      {form.Button(2), QRect(349, 39, 78, 66)},
        {form.Button(3), QRect(261, 39, 78, 66)},      {form.Button(4), QRect(437, 39, 78, 66)},
        {form.Button(5), QRect(22, 150, 117, 20)},     {form.Button(6), QRect(367, 428, 55, 47)},
        {form.Button(7), QRect(5, 39, 78, 66)},        {form.Button(8), QRect(87, 39, 78, 66)},
        {form.Button(9), QRect(22, 154, 117, 20)},     {form.Button(10), QRect(576, 6, 23, 23)},
        {form.Button(11), QRect(604, 2, 29, 29)},      {form.Button(12), QRect(17, 429, 55, 47)},
        {form.Button(13), QRect(308, 2, 29, 29)},      {form.Button(14), QRect(154, 154, 20, 20)},
        {form.Button(15), QRect(146, 150, 20, 20)},    {form.Button(16), QRect(148, 156, 20, 20)},
        {form.Button(17), QRect(482, 422, 117, 20)},
    };
    for (const auto& [control, geometry] : controls) QCOMPARE(control->geometry(), geometry);
    // Only position and height are fixed for the label. Its width depends on the title text, so a
    // full rectangle can't be compared.
    QCOMPARE(form.RxLabel1->pos(), QPoint(18, 8));
    QCOMPARE(form.RxLabel1->height(), 16);
    QCOMPARE(form.Button(14)->parentWidget(), form.Panel5);
    QCOMPARE(form.Button(15)->parentWidget(), form.Panel4);
    QCOMPARE(form.Button(16)->parentWidget(), form.Panel3);
    QCOMPARE(form.Button(13)->parentWidget(), form.Panel6);

    // The letter buttons, 25 x 25 each: four rows of 7, 7, 7 and 5 shown under
    // the alphabet frame, seven more never shown.
    struct Letter {
        const char* face;
        const char* file;
        int left, top;
        bool shown;
    };
    // Listed in button order, so entry 0 belongs to button 1. The shown buttons step by 24 pixels
    // in both directions while being 25 wide and high, so neighbours overlap by one pixel: the
    // first spans 456 to 480 and the second starts at 480.
    const Letter letters[33] = {
        {"A", "010.cd", 456, 316, true}, {"B", "020.cd", 480, 316, true}, {"C", "030.cd", 504, 316, true},
        {"D", "040.cd", 528, 316, true}, {"E", "050.cd", 552, 316, true}, {"F", "060.cd", 576, 316, true},
        {"G", "070.cd", 600, 316, true}, {"H", "080.cd", 456, 340, true}, {"I", "090.cd", 480, 340, true},
        {"J", "100.cd", 504, 340, true}, {"K", "110.cd", 528, 340, true}, {"L", "120.cd", 552, 340, true},
        {"M", "130.cd", 576, 340, true}, {"N", "140.cd", 600, 340, true}, {"O", "150.cd", 456, 364, true},
        {"P", "160.cd", 480, 364, true}, {"Q", "170.cd", 504, 364, true}, {"R", "180.cd", 528, 364, true},
        {"S", "190.cd", 552, 364, true}, {"T", "200.cd", 576, 364, true}, {"U", "210.cd", 600, 364, true},
        {"V", "220.cd", 456, 388, true}, {"W", "230.cd", 480, 388, true}, {"X", "240.cd", 504, 388, true},
        {"Y", "250.cd", 528, 388, true}, {"Z", "260.cd", 552, 388, true},
        {"1", "301.cd", 460, 432, false}, {"2", "302.cd", 490, 432, false}, {"3", "303.cd", 516, 432, false},
        {"4", "304.cd", 544, 432, false}, {"5", "305.cd", 572, 432, false}, {"6", "306.cd", 598, 432, false},
        {"\xD0\xAF", "330.cd", 450, 456, false},
    };
    // Buttons count from 1 and both tables from 0: button 8 is checked against entry 7, "H" with
    // 080.cd. A change to the order of kLetterPages has to be matched here.
    for (int number = 1; number <= 33; ++number) {
        const Letter& letter = letters[number - 1];
        QCOMPARE(form.LetterButton(number)->geometry(), QRect(letter.left, letter.top, 25, 25));
        // isVisible() also needs every ancestor to be visible, so this works only after
        // form.show().
        QCOMPARE(form.LetterButton(number)->isVisible(), letter.shown);
        const LetterPage& page = kLetterPages[static_cast<std::size_t>(number - 1)];
        QCOMPARE(std::string(page.face), std::string(letter.face));
        QCOMPARE(std::string(page.file), std::string(letter.file));
    }
    // Panel3 is the one mode panel open at start; modeButtonsSwitchPanelsAndKeepQueriesAndHits
    // begins from this state.
    QVERIFY(form.Panel3->isVisible());
    QVERIFY(!form.Panel4->isVisible());
    QVERIFY(!form.Panel5->isVisible());
    QVERIFY(!form.Panel6->isVisible());
    // The window starts in the middle of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The one-pixel allowance covers integer rounding, as QRect::center() drops the half pixel of
    // an even width or height.
    QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form.geometry().center().y() - screen.center().y()) <= 1);
}

void MainWindowTest::backgroundShowsItsStripsAndFields() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    // grab() renders the window together with its child widgets. The probes index image pixels
    // directly, so they match window coordinates at a scale factor of 1.
    const QImage shot = form.grab().toImage();
    struct Probe {
        QPoint at;
        QColor colour;
    };
    // Points that no control covers.
    const std::vector<Probe> probes = {
        {{0, 0}, QColor(0, 0, 0)},          {{590, 32}, skin::kTitleGreen},  {{300, 20}, skin::kTitleGreen},
        {{600, 100}, skin::kToolOrange},    {{170, 60}, skin::kToolOrange}, {{5, 300}, skin::kPageGrey},
        {{300, 460}, skin::kPageGrey},      {{440, 300}, QColor(0, 0, 0)},  {{636, 300}, skin::kToolOrange},
        {{639, 479}, QColor(0, 0, 0)},      {{200, 420}, QColor(255, 255, 255)},
    };
    // Colours must match exactly. On failure the message gives the point and the colour found
    // there, since the line number alone wouldn't tell which probe failed.
    for (const Probe& probe : probes)
        QVERIFY2(shot.pixelColor(probe.at) == probe.colour,
                 qPrintable(QStringLiteral("at %1,%2: %3").arg(probe.at.x()).arg(probe.at.y()).arg(shot.pixelColor(probe.at).name())));
}

// Needs no data folder: the faces come from functions in skin, not from picture files.
void MainWindowTest::pictureButtonsSwitchFacesAndSeeThroughTheirColour() {
    struct Case {
        skin::Faces faces;
        QPoint corner;  // outside the drawing
        QPoint middle;  // on it
    };
    const std::vector<Case> cases = {
        {skin::LetterButton(QStringLiteral("A")), QPoint(0, 0), QPoint(6, 12)},
        {skin::LargeButton(skin::LargeIcon::Book, QStringLiteral("словарь")), QPoint(1, 1), QPoint(30, 25)},
        {skin::NotepadButton(), QPoint(2, 40), QPoint(27, 22)},
        {skin::CloseButton(skin::kTitleGreen), QPoint(0, 0), QPoint(5, 20)},
    };
    for (const auto& [faces, corner, middle] : cases) {
        // The corner holds the transparent colour in the picture and is see-through on the button.
        QCOMPARE(faces.normal.pixelColor(corner).rgb(), faces.transparent.rgb());
        QWidget parent;
        // Declared after its parent so that it is destroyed first. In the other order the parent
        // would try to delete a child that lives on the stack.
        PictureButton button(faces, &parent);
        QCOMPARE(button.size(), faces.normal.size());
        QCOMPARE(button.CurrentFace().toImage().pixelColor(corner).alpha(), 0);
        QCOMPARE(button.CurrentFace().toImage().pixelColor(middle).alpha(), 255);
        // If the two faces were equal, the hover comparison below would pass without any switch.
        QVERIFY(faces.normal != faces.Hover());

        const QPointF inside(middle);
        // The events are built and sent by hand, so the result doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(inside, inside, inside);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.ShowsHoverFace());
        // The hover picture is keyed with the same transparent colour before comparing, because
        // CurrentFace() returns the see-through version and not the raw picture.
        QCOMPARE(button.CurrentFace().toImage(), PictureButton::KeyOut(faces.Hover(), faces.transparent).toImage());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.ShowsHoverFace());
    }
}

void MainWindowTest::pointingHandOnEveryButtonOnly() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    const std::vector<PictureButton*> buttons = form.AllButtons();
    // 17 numbered buttons plus 33 letter buttons make 50. Adding a button to the form changes this
    // count.
    QCOMPARE(buttons.size(), std::size_t{50});
    for (PictureButton* button : buttons) {
        // The hand is a cursor built from a 32 x 32 bitmap, which Qt reports as BitmapCursor and
        // not as PointingHandCursor.
        QCOMPARE(button->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(button->cursor().hotSpot(), QPoint(0, 0));
        QCOMPARE(button->cursor().bitmap().size(), QSize(32, 32));
    }
    // A child widget with no cursor of its own reports its parent's, so a hand set on the form by
    // mistake would show up on these widgets too.
    for (QWidget* plain : std::vector<QWidget*>{form.EditSearch, form.ListBoxEnd, form.RichEdit1, &form})
        QVERIFY(plain->cursor().shape() != Qt::BitmapCursor);
    TForm3 about;
    QCOMPARE(about.Image1->cursor().shape(), Qt::BitmapCursor);
}

void MainWindowTest::modeButtonsSwitchPanelsAndKeepQueriesAndHits() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QTest::keyClicks(form.EditSearch, QStringLiteral("b"));
    const QStringList prefix_hits = app_test::Rows(form.ListBoxEnd);
    QVERIFY(prefix_hits.contains(QStringLiteral("BOOK")));
    // The distance between the tops of two neighbouring rows is the row height. It needs at least
    // two hits for "b".
    QCOMPARE(form.ListBoxEnd->visualRect(form.ListBoxEnd->model()->index(1, 0)).top() -
                 form.ListBoxEnd->visualRect(form.ListBoxEnd->model()->index(0, 0)).top(),
             13);  // 13-pixel items

    struct Step {
        int button;
        QWidget* shown;
    };
    // Goes through all three panels, visits Panel4 twice and ends on Panel3, where the form
    // started, so the first query can be checked after a full round.
    const std::vector<Step> steps = {{2, form.Panel4}, {3, form.Panel5}, {2, form.Panel4}, {1, form.Panel3}};
    for (const Step& step : steps) {
        // The query and the search click come while Panel4 is still hidden, so the hits must
        // survive the switch that follows.
        if (step.shown == form.Panel4) {
            form.EditCross->setText(QStringLiteral("c+t"));
            QTest::mouseClick(form.Button(5), Qt::LeftButton);
        }
        QTest::mouseClick(form.Button(step.button), Qt::LeftButton);
        // Checks all three panels after each step: the chosen one is visible and the other two are
        // hidden.
        for (QWidget* panel : {static_cast<QWidget*>(form.Panel3), static_cast<QWidget*>(form.Panel4),
                               static_cast<QWidget*>(form.Panel5)})
            QCOMPARE(panel->isVisible(), panel == step.shown);
    }
    QCOMPARE(form.EditSearch->text(), QStringLiteral("b"));
    QCOMPARE(app_test::Rows(form.ListBoxEnd), prefix_hits);
    QCOMPARE(form.EditCross->text(), QStringLiteral("c+t"));
    // The plus stands for one unknown letter, so "c+t" finds CAT; the case of the query doesn't
    // matter.
    QVERIFY(app_test::Rows(form.ListBoxEndCross).contains(QStringLiteral("CAT")));
}

void MainWindowTest::helpButtonsShowTheirTexts() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    // Lines are joined by a bare carriage return, without a line feed. The text of button 15 also
    // ends with one, and the exact comparison depends on it.
    const QString cr(QLatin1Char('\r'));
    const std::vector<std::pair<int, QString>> cases = {
        {14, QStringLiteral("Для поиска в словаре") + cr + QStringLiteral("В верхнем поле введите слово и нажмите \"ИСКАТЬ\"") + cr +
                 QStringLiteral("в результате Вам будут выданы варианты слов,") + cr +
                 QStringLiteral("значения которых можно просмотреть нажав на одно их них")},
        {15, QStringLiteral("Опция \"КРОССВОРД\" позволяет искать слова в которых есть неизвестные буквы.") + cr +
                 QStringLiteral("В верхнем поле введите запрос в виде АБВ+++, где АБВ - известные буквы,") + cr +
                 QStringLiteral("а знаком \"+\" отмечены неизвестные, затем нажмите \"ИСКАТЬ\"") + cr},
        {16, QStringLiteral("Опция \"ПОИСК\" позволяет искать слова по базе слов.") + cr +
                 QStringLiteral("В верхнем поле вводите поочередно буквы интересующего Вас слова") + cr +
                 QStringLiteral("в нижнем окне будут выводиться возможные варианты слов.")},
    };
    for (const auto& [button, text] : cases) {
        // Cleared for each case so that the list can be compared as a whole: exactly one message,
        // with exactly this text.
        capture.texts.clear();
        // Buttons 14 and 15 are on Panel5 and Panel4, which start hidden, so the panel is shown
        // before the click.
        form.Button(button)->parentWidget()->show();
        QTest::mouseClick(form.Button(button), Qt::LeftButton);
        QCOMPARE(capture.texts, QStringList{text});
    }
}

void MainWindowTest::aboutWindowIsModalAndClosesOnAClick() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    // Declared after the form, its parent, so it is destroyed first and the form doesn't delete a
    // stack object.
    TForm3 about(&form);
    form.SetAboutWindow(&about);
    form.show();
    // Two rounds show that the window can be opened again after it has been closed.
    for (int press = 0; press < 2; ++press) {
        bool seen = false;
        // Must be queued before the click on button 4: that click doesn't return until the modal
        // window closes, so the timer fires inside the modal loop and does the checking there.
        QTimer::singleShot(0, this, [&] {
            // The result is stored and verified later. A failing QVERIFY here would leave just the
            // lambda, skip the closing click and keep the modal window open.
            seen = about.isVisible() && QApplication::activeModalWidget() == &about && !about.Image1->pixmap().isNull();
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            seen = seen && qAbs(about.geometry().center().x() - screen.center().x()) <= 1;
            // This click ends the modal loop and lets the click on button 4 return.
            QTest::mouseClick(about.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(200, 120));
        });
        QTest::mouseClick(form.Button(4), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(!about.isVisible());
    }
    QCOMPARE(about.size(), QSize(347, 246));
    QVERIFY(capture.texts.isEmpty());
}

void MainWindowTest::aboutWindowWithoutItsPictureIsNotShown() {
    DataFolder data;
    REQUIRE_DATA(data);
    data.Remove("data/cfg/splash_about.bmp");
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    TForm3 about(&form);
    form.SetAboutWindow(&about);
    form.show();
    bool shown = false;
    // A safety net: if the window did open, hiding it ends the modal loop, so the test fails on
    // the flag below and doesn't hang.
    QTimer::singleShot(0, this, [&] {
        shown = about.isVisible();
        about.hide();
    });
    QTest::mouseClick(form.Button(4), Qt::LeftButton);
    // With no modal loop having run, the zero timer may still be pending. It is run here, before
    // the flag is read and while the locals it refers to still exist.
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY2(capture.texts[0].startsWith(QStringLiteral("Cannot open file ")), qPrintable(capture.texts[0]));
    // The message must hold the full path, not just the file name.
    QVERIFY(capture.texts[0].contains(QString::fromStdString(data.Root() + "data/cfg/splash_about.bmp")));
}

void MainWindowTest::titleStripDragsWithTheLeftButtonOnly() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    // Sends press, move and release straight to the title strip and returns how far the window
    // moved. Each drag is measured from its own starting position, so the calls don't depend on
    // one another.
    const auto drag = [&](Qt::MouseButton button) {
        const QPoint start = form.pos();
        const QPoint grab(100, 15);
        const QPoint global = form.Image5->mapToGlobal(grab);
        QMouseEvent press(QEvent::MouseButtonPress, grab, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(form.Image5, &press);
        const QPoint to = global + QPoint(30, 20);
        // A move has no button that caused it, so the held button goes into the second button
        // argument. A release is the reverse: it names the button and leaves none held.
        QMouseEvent move(QEvent::MouseMove, form.Image5->mapFromGlobal(to), to, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(form.Image5, &move);
        // The local point is worked out again because the window may have moved. During a left
        // drag the move is sent at local (130, 35), and after the window follows by (30, 20) the
        // same global point is back at (100, 15).
        QMouseEvent release(QEvent::MouseButtonRelease, form.Image5->mapFromGlobal(to), to, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(form.Image5, &release);
        return form.pos() - start;
    };
    QCOMPARE(drag(Qt::RightButton), QPoint(0, 0));
    QCOMPARE(drag(Qt::MiddleButton), QPoint(0, 0));
    QCOMPARE(drag(Qt::LeftButton), QPoint(30, 20));
}

void MainWindowTest::copyButtonCopiesOnlyASelection() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text on the clipboard makes an unwanted copy visible: an empty selection must leave
    // it alone and not clear it.
    clipboard->setText(QStringLiteral("kept"));
    form.PageView().SetSelStart(0);
    QTest::mouseClick(form.Button(12), Qt::LeftButton);
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    // Extends from the start set above, so characters 0 to 4 are selected, the "about" that opens
    // the first page.
    form.PageView().SetSelLength(5);
    QTest::mouseClick(form.Button(12), Qt::LeftButton);
    QCOMPARE(clipboard->text(), QStringLiteral("about"));
}

void MainWindowTest::minimiseAndClose() {
    DataFolder data;
    REQUIRE_DATA(data);
    // Taken before the form exists, so that writes during start-up count as changes too.
    const auto before = data.Snapshot();
    MessageCapture capture;
    {
        TForm1 form(data.Root(), nullptr);
        form.show();
        // The spy has to be in place before the click, as it records only signals emitted after
        // its creation.
        QSignalSpy closed(&form, &TForm1::Closed);
        QTest::mouseClick(form.Button(10), Qt::LeftButton);
        QVERIFY(form.windowState() & Qt::WindowMinimized);
        // Undoes the minimising, so the close button is pressed on a normally shown window.
        form.showNormal();
        QTest::mouseClick(form.Button(11), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form.isVisible());
    }
    // Nothing was written into the data folder's tree.
    QCOMPARE(data.Snapshot(), before);
    QVERIFY(capture.texts.isEmpty());
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
