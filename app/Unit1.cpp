// The main window TForm1: its controls, skin and handlers, which hand the work to dictionary/.
#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/bitmap_file.h"
#include "app/keyboard.h"
#include "app/rich_text_view.h"
#include "app/message_box.h"
#include "dictionary/settings.h"
#include "app/skin.h"
#include "dictionary/find_in_page.h"
#include "dictionary/index_loader.h"
#include "dictionary/page_links.h"
#include "dictionary/term_search.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/codepage.h"

// --- the letter buttons -------------------------------------------------------

const std::array<LetterPage, 33> kLetterPages = {{
    {"A", "010.cd", 456, 316, true}, {"B", "020.cd", 480, 316, true}, {"C", "030.cd", 504, 316, true},
    {"D", "040.cd", 528, 316, true}, {"E", "050.cd", 552, 316, true}, {"F", "060.cd", 576, 316, true},
    {"G", "070.cd", 600, 316, true}, {"H", "080.cd", 456, 340, true}, {"I", "090.cd", 480, 340, true},
    {"J", "100.cd", 504, 340, true}, {"K", "110.cd", 528, 340, true}, {"L", "120.cd", 552, 340, true},
    {"M", "130.cd", 576, 340, true}, {"N", "140.cd", 600, 340, true}, {"O", "150.cd", 456, 364, true},
    {"P", "160.cd", 480, 364, true}, {"Q", "170.cd", 504, 364, true}, {"R", "180.cd", 528, 364, true},
    {"S", "190.cd", 552, 364, true}, {"T", "200.cd", 576, 364, true}, {"U", "210.cd", 600, 364, true},
    {"V", "220.cd", 456, 388, true}, {"W", "230.cd", 480, 388, true}, {"X", "240.cd", 504, 388, true},
    {"Y", "250.cd", 528, 388, true}, {"Z", "260.cd", 552, 388, true},
    // Pages reachable only through previous/next: their buttons are never shown.
    {"1", "301.cd", 460, 432, false}, {"2", "302.cd", 490, 432, false}, {"3", "303.cd", 516, 432, false},
    {"4", "304.cd", 544, 432, false}, {"5", "305.cd", 572, 432, false}, {"6", "306.cd", 598, 432, false},
    {"Я", "330.cd", 450, 456, false},
}};

namespace {

// This page is not in kLetterPages, so neither the letter buttons nor LMDMMButton_Click can name
// it; LMDMMButton17Click asks the viewer for it by this file name.
constexpr const char* kAbbreviationsPage = "sokr.cd";

// The separators stand between the lines, so three texts give two CRs, or three when
// final_line_end is set. The literals must be UTF-8.
QString Lines(std::initializer_list<const char*> lines, bool final_line_end = false) {
    QStringList texts;
    for (const char* line : lines) texts << QString::fromUtf8(line);
    QString text = texts.join(QLatin1Char('\r'));
    if (final_line_end) text += QLatin1Char('\r');
    return text;
}

// The query of a field in code page 1251; nothing when the field holds a
// character that the code page cannot hold (no cell can hold it either).
std::optional<std::string> Query(const QLineEdit* field) {
    // The callers treat an absent result as a search that finds nothing and clear their hits. That
    // differs from an empty query, which LMDMMButton5Click answers by keeping its earlier hits.
    return platform::Utf8ToCp1251(field->text().toStdString());
}

}  // namespace

QString HelpTextDictionary() {
    return Lines({"Для поиска в словаре", "В верхнем поле введите слово и нажмите \"ИСКАТЬ\"",
                  "в результате Вам будут выданы варианты слов,",
                  "значения которых можно просмотреть нажав на одно их них"});
}

QString HelpTextCrossword() {
    // Unlike the two other help texts, this one asks Lines for a closing CR and so ends with a
    // line break.
    return Lines({"Опция \"КРОССВОРД\" позволяет искать слова в которых есть неизвестные буквы.",
                  "В верхнем поле введите запрос в виде АБВ+++, где АБВ - известные буквы,",
                  "а знаком \"+\" отмечены неизвестные, затем нажмите \"ИСКАТЬ\""},
                 true);
}

QString HelpTextPrefix() {
    return Lines({"Опция \"ПОИСК\" позволяет искать слова по базе слов.",
                  "В верхнем поле вводите поочередно буквы интересующего Вас слова",
                  "в нижнем окне будут выводиться возможные варианты слов."});
}

// --- small controls ---------------------------------------------------------------

PicturePanel::PicturePanel(const QImage& picture, const QColor& colour, QWidget* parent)
    : QWidget(parent), picture_(QPixmap::fromImage(picture)), colour_(colour) {}

void PicturePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fill has to come first, since it covers the whole rectangle and would wipe out the
    // picture. The picture is drawn unscaled from the top left corner, and the colour remains to
    // its right and below it.
    painter.fillRect(rect(), colour_);
    painter.drawPixmap(0, 0, picture_);
}

// The widget paints nothing of its own, and without a system background the window's skin stays
// visible through it.
DragArea::DragArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

void DragArea::mousePressEvent(QMouseEvent* event) {
    // This passes the state of all the buttons held down, not just the one that was pressed, which
    // is why Image5MouseDown tests it with a mask. The position is relative to this widget, not to
    // the window.
    emit MouseDown(event->buttons(), event->position().toPoint());
}

void DragArea::mouseMoveEvent(QMouseEvent* event) {
    // This works only after Image5MouseDown has set moving_by_hand_, that is, when the window
    // system did not take over the move. The grab offset is in window coordinates, so the
    // difference is the window's new top left corner: grabbed at (100, 10) with the mouse now at
    // (500, 300) on the screen, the window goes to (400, 290).
    if (moving_by_hand_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - grab_offset_);
}

// The release of any button ends the move by hand; the next press has to ask the window system
// again.
void DragArea::mouseReleaseEvent(QMouseEvent*) { moving_by_hand_ = false; }

// --- the window -----------------------------------------------------------------------

TForm1::TForm1(std::string data_root, TSplashForm* splash, QWidget* parent)
    : QWidget(parent),
      data_root_(std::move(data_root)),
      splash_(splash),
      russian_forms_(dictionary::DataPath(data_root_ + "data/", dictionary::kFormsFile)) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(skin::kWindowSize);
    setFont(skin::WindowFont());
    background_ = QPixmap::fromImage(skin::Background());

    // dictionary.ini lies beside the same real executable as the data folder.
    // One that is there but cannot be read, or holds what is not understood,
    // is reported, and the pages are read with the password it sets or the
    // default: a damaged settings file never keeps the program from starting.
    std::string settings_problem;
    extractor_ = std::make_unique<dictionary::UnZipPageExtractor>(
        dictionary::ArchivePasswordBeside(data_root_, &settings_problem));
    if (!settings_problem.empty())
        app::ReportFailure(std::runtime_error("Settings file " + settings_problem));
    // This must run before the viewer and the hits are built below: page_view_ and article_view_
    // are null until BuildControls creates the two widgets, and both are dereferenced there.
    BuildControls();
    Keys = new MainWindowKeys(*this);
    viewer_ = std::make_unique<dictionary::PageViewer>(*extractor_, *page_view_, data_root_ + "data/");
    hits_ = std::make_unique<dictionary::SearchHits>(*viewer_, *page_view_, *article_view_, data_root_ + "data/");
    CentreOnScreen(this);
    // This comes last because FormCreate uses the buttons and the viewer. Running it through
    // RunHandler turns a failure into a report, so the constructor still completes and the window
    // can be shown without its data.
    app::RunHandler([this] { FormCreate(); });
}

// Members are destroyed in reverse order of declaration: first hits_, then viewer_, then
// extractor_, so each goes before the object it was built on. The view widgets are children of the
// window and live until the QWidget base is destroyed. Keep that order when moving members in the
// header.
TForm1::~TForm1() = default;

PictureButton* TForm1::AddButton(int number, const skin::Faces& faces, QWidget* parent, int left, int top) {
    auto* button = new PictureButton(faces, parent);
    button->move(left, top);
    // The number is the index itself, so slot 0 stays empty. A number above 17 makes at() throw.
    // The parent owns the button; the array only refers to it.
    buttons_.at(static_cast<std::size_t>(number)) = button;
    return button;
}

QListView* TForm1::AddList(QWidget* parent, QRect geometry, ResultListModel*& model) {
    auto* list = new QListView(parent);
    list->setGeometry(geometry);
    list->setUniformItemSizes(true);  // every row 13 pixels: no measuring of tens of thousands of rows
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFont(skin::WindowFont(11));
    // The model belongs to the list and is deleted with it. The caller's pointer, one of
    // prefix_model_, cross_model_ and term_model_, is set through the reference so that the search
    // handlers can reach the model later.
    model = new ResultListModel(list);
    list->setModel(model);
    // An item view receives its mouse events on the viewport, not on the list itself, so the
    // filter has to sit there; eventFilter compares against the same viewports.
    list->viewport()->installEventFilter(this);
    return list;
}

QLineEdit* TForm1::AddEdit(QWidget* parent, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    edit->setFont(skin::WindowFont(11));
    edit->setTextMargins(0, 0, 0, 0);
    return edit;
}

void TForm1::BuildControls() {
    using skin::LargeIcon;
    Image5 = new DragArea(this);
    // The strip covers x from 0 to 574 and ends above y 33, so it stays clear of the minimise
    // button at x 576 and of the large buttons at y 39, and takes no clicks from them.
    Image5->setGeometry(0, -2, 575, 35);
    connect(Image5, &DragArea::MouseDown, this, &TForm1::Image5MouseDown);

    RxLabel1 = new QLabel(this);
    RxLabel1->setGeometry(18, 8, 5, 16);
    RxLabel1->setFont(skin::WindowFont(13));
    RxLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title strip drags the window under it too

    // The outer lambda copies the handler because it runs long after this function has returned.
    // The inner one may capture by reference, since RunHandler finishes before the click handler
    // returns. Every button connected this way reports its failures in the same manner.
    const auto connect_click = [this](PictureButton* button, void (TForm1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { app::RunHandler([&] { (this->*handler)(); }); });
    };

    // The first argument is the button's number in buttons_, and it matches the number in the
    // handler's name. The order of these calls does not affect the numbering.
    connect_click(AddButton(10, skin::MinimiseButton(), this, 576, 6), &TForm1::LMDMMButton10Click);
    connect_click(AddButton(11, skin::CloseButton(skin::kFaceGreen), this, 604, 2), &TForm1::LMDMMButton11Click);
    connect_click(AddButton(7, skin::LargeButton(LargeIcon::ArrowLeft, QStringLiteral("назад")), this, 5, 39),
                  &TForm1::LMDMMButton7Click);
    connect_click(AddButton(8, skin::LargeButton(LargeIcon::ArrowRight, QStringLiteral("вперед")), this, 87, 39),
                  &TForm1::LMDMMButton8Click);
    connect_click(AddButton(1, skin::LargeButton(LargeIcon::Binoculars, QStringLiteral("поиск")), this, 173, 39),
                  &TForm1::LMDMMButton1Click);
    connect_click(AddButton(3, skin::LargeButton(LargeIcon::Book, QStringLiteral("словарь")), this, 261, 39),
                  &TForm1::LMDMMButton3Click);
    connect_click(AddButton(2, skin::LargeButton(LargeIcon::Crossword, QStringLiteral("кроссворд")), this, 349, 39),
                  &TForm1::LMDMMButton2Click);
    connect_click(AddButton(4, skin::LargeButton(LargeIcon::Question, QStringLiteral("о ...")), this, 437, 39),
                  &TForm1::LMDMMButton4Click);

    auto* page_view = new RichTextViewWidget(this);
    page_view->setGeometry(18, 122, 405, 293);
    page_view->setFrameShape(QFrame::NoFrame);
    page_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One widget is kept under two types: RichEdit1 serves for geometry and screen positions,
    // while page_view_ is the interface that the code in dictionary/ works with. RichEdit2 and
    // article_view_ are paired in the same way below.
    RichEdit1 = page_view;
    page_view_ = page_view;
    page_view->OnLinkClick = [this](const std::string& target) { app::RunHandler([this, target] { RichEdit1LinkClick(target); }); };

    connect_click(AddButton(12, skin::NotepadButton(), this, 17, 429), &TForm1::LMDMMButton12Click);
    connect_click(AddButton(6, skin::MagnifierButton(), this, 367, 428), &TForm1::LMDMMButton6Click);

    // The three mode panels over the upper frame of the right column.
    Panel3 = new PicturePanel(skin::ModePanel(QStringLiteral("поиск"), QSize(186, 185)), skin::kPanelColour, this);
    // The three mode panels share this place, and exactly one is meant to be visible. At the start
    // it is this one, as Panel4 and Panel5 are hidden once they are filled.
    Panel3->setGeometry(448, 110, 186, 185);
    EditSearch = AddEdit(Panel3, QRect(12, 30, 159, 19));
    ListBoxEnd = AddList(Panel3, QRect(12, 56, 159, 97), prefix_model_);
    connect_click(AddButton(16, skin::HelpButton(), Panel3, 148, 156), &TForm1::LMDMMButton16Click);
    // textChanged also fires when the text is set by code, not just when it is typed, so filling
    // the field from the program runs the search too.
    connect(EditSearch, &QLineEdit::textChanged, this, [this] { app::RunHandler([this] { EditSearchChange(); }); });

    Panel4 = new PicturePanel(skin::ModePanel(QStringLiteral("кроссворд"), QSize(187, 185)), skin::kPanelColour, this);
    Panel4->setGeometry(448, 110, 187, 185);
    EditCross = AddEdit(Panel4, QRect(14, 30, 159, 19));
    ListBoxEndCross = AddList(Panel4, QRect(14, 52, 159, 93), cross_model_);
    connect_click(AddButton(5, skin::CaptionButton(QStringLiteral("искать")), Panel4, 22, 150), &TForm1::LMDMMButton5Click);
    connect_click(AddButton(15, skin::HelpButton(), Panel4, 146, 150), &TForm1::LMDMMButton15Click);
    Panel4->hide();

    Panel5 = new PicturePanel(skin::ModePanel(QStringLiteral("словарь"), QSize(186, 185)), skin::kPanelColour, this);
    Panel5->setGeometry(448, 110, 186, 185);
    Edit1 = AddEdit(Panel5, QRect(12, 28, 161, 19));
    ListBoxEndB = AddList(Panel5, QRect(12, 52, 161, 97), term_model_);
    connect_click(AddButton(9, skin::CaptionButton(QStringLiteral("искать")), Panel5, 22, 154), &TForm1::LMDMMButton9Click);
    connect_click(AddButton(14, skin::HelpButton(), Panel5, 154, 154), &TForm1::LMDMMButton14Click);
    Panel5->hide();

    // Button numbers start at 1 and the arrays at 0: number 1 is the face A with 010.cd, number 27
    // is the hidden face 1 with 301.cd. The hidden buttons are created as well, so letter_buttons_
    // has no null entry for AllButtons to return.
    for (int number = 1; number <= 33; ++number) {
        const LetterPage& page = kLetterPages[static_cast<std::size_t>(number - 1)];
        auto* button = new PictureButton(skin::LetterButton(QString::fromUtf8(page.face)), this);
        button->move(page.left, page.top);
        button->setVisible(page.shown);
        letter_buttons_[static_cast<std::size_t>(number - 1)] = button;
        // The number is captured by value, because the loop variable is gone by the time a button
        // is clicked.
        connect(button, &QAbstractButton::clicked, this,
                [this, number] { app::RunHandler([&] { LMDMMButton_Click(number); }); });
    }
    connect_click(AddButton(17, skin::CaptionButton(QStringLiteral("сокращения")), this, 482, 422),
                  &TForm1::LMDMMButton17Click);

    // The article panel lies over the left part of the page view while shown.
    Panel6 = new PicturePanel(skin::ArticlePanel(), skin::kPanelColour, this);
    // The panel ends at y 420, so the copy and find buttons below the page view, at y 429 and 428,
    // stay within reach while an article is open.
    Panel6->setGeometry(40, 120, 351, 301);
    connect_click(AddButton(13, skin::CloseButton(skin::kTitleGreen), Panel6, 308, 2), &TForm1::LMDMMButton13Click);
    auto* article_view = new RichTextViewWidget(Panel6);
    article_view->setGeometry(6, 36, 337, 261);
    article_view->setFrameShape(QFrame::NoFrame);
    article_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit2 = article_view;
    article_view_ = article_view;
    Panel6->hide();
    Panel6->raise();

    FindDialog2 = new FindDialog(this);
    connect(FindDialog2, &FindDialog::Find, this, [this] { app::RunHandler([this] { FindDialog2Find(); }); });
}

std::vector<PictureButton*> TForm1::AllButtons() const {
    // Slot 0 is skipped because it is always null. The result holds 17 numbered and 33 letter
    // buttons, 50 in all. FormCreate dereferences each of them, so a number left out in
    // BuildControls would crash at start-up.
    std::vector<PictureButton*> all(buttons_.begin() + 1, buttons_.end());
    all.insert(all.end(), letter_buttons_.begin(), letter_buttons_.end());
    return all;
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

// --- start-up and shutdown ------------------------------------------------------

void TForm1::FormCreate() {
    // The pointing hand on every picture button; everything else keeps the standard pointer.
    const QCursor hand = skin::PointingHand();
    for (PictureButton* button : AllButtons()) button->setCursor(hand);

    // A missing page folder ends the handler here: no index file is read.
    viewer_->ListPages();
    TSplashForm* splash = splash_.data();
    // The callback moves the splash bar on while the tables load. It checks for null because the
    // window may be created without a splash.
    dictionary::LoadIndexTables(data_root_ + "data/", terms_, words_, [splash] {
        if (splash) splash->Advance();
    });
    // This needs the word table filled, so it has to follow LoadIndexTables.
    english_forms_.IndexHeadwords(words_);
    // A problem here comes back as text instead of an exception. It is reported and the first page
    // is still shown, whereas an exception from the steps above ends the handler before any page
    // appears.
    const std::string forms_problem = english_forms_.LoadData(data_root_ + "data/");
    if (!forms_problem.empty()) app::ReportFailure(std::runtime_error("Cannot read the English forms: " + forms_problem));
    // This is called directly and not through RunPageRequest: the window has not been shown yet,
    // so no click can be waiting or arrive in the middle.
    viewer_->ShowPage(dictionary::kFirstPage);
}

void TForm1::FormShow() {
    const std::string title = dictionary::ReadTitle(data_root_ + "data/" + dictionary::kTitleFile);
    // The title is read as code page 1251 bytes and has to be converted to UTF-8 before Qt can
    // take it.
    const QString text = QString::fromStdString(platform::Cp1251ToUtf8(title));
    RxLabel1->setText(text);
    RxLabel1->adjustSize();  // the width follows the text
    // adjustSize may change the height too, so the height of 16 set in BuildControls is restored
    // and only the new width is kept.
    RxLabel1->resize(RxLabel1->width(), 16);
    setWindowTitle(text);
    QApplication::setApplicationDisplayName(text);
    // Deleting through the QPointer does nothing when there is no splash. It also clears the
    // QPointer in main, whose own delete after the event loop then has no effect. As the last step
    // it is not reached if something above throws, and then main removes the splash.
    delete splash_.data();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is never hidden and shown again: the show handler runs once.
    if (shown_once_) return;
    // The flag is set before the handler runs, so a failure in FormShow does not make it run
    // again. Qt also sends a show event when a minimised window is restored, and the flag keeps
    // that from repeating the work.
    shown_once_ = true;
    app::RunHandler([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (FindDialog2) FindDialog2->hide();
    // main connects this signal to quit and has switched off quitting on the last closed window,
    // so the program ends through this signal.
    emit Closed();
}

// --- window buttons -----------------------------------------------------------

void TForm1::LMDMMButton1Click() {
    // Each of the three mode buttons shows its own panel and hides the two others, which keeps one
    // visible at a time. Hiding does not touch the query or the hits, so they are still there when
    // the panel returns. A new mode panel has to be added to all three handlers.
    Panel3->show();
    Panel5->hide();
    Panel4->hide();
}

void TForm1::LMDMMButton2Click() {
    Panel4->show();
    Panel5->hide();
    Panel3->hide();
}

void TForm1::LMDMMButton3Click() {
    Panel5->show();
    Panel3->hide();
    Panel4->hide();
}

void TForm1::LMDMMButton4Click() {
    // SetAboutWindow is called after the constructor, and the QPointer turns null if the about
    // window is destroyed, so a press outside that span does nothing.
    if (!Form3) return;
    // Loaded on every press; a picture that cannot be loaded is reported and
    // the window is not shown.
    const QImage picture = app::LoadBitmapFile(data_root_ + "data/cfg/splash_about.bmp");
    Form3->Image1->setPixmap(QPixmap::fromImage(picture));
    CentreOnScreen(Form3);
    Form3->exec();
}

void TForm1::LMDMMButton10Click() { showMinimized(); }

void TForm1::LMDMMButton11Click() { close(); }

void TForm1::LMDMMButton12Click() { page_view_->CopyToClipboard(); }

void TForm1::LMDMMButton13Click() { Panel6->hide(); }

void TForm1::LMDMMButton14Click() { app::ShowInformation(HelpTextDictionary()); }

void TForm1::LMDMMButton15Click() { app::ShowInformation(HelpTextCrossword()); }

void TForm1::LMDMMButton16Click() { app::ShowInformation(HelpTextPrefix()); }

void TForm1::Image5MouseDown(Qt::MouseButtons buttons, QPoint position) {
    if (!(buttons & Qt::LeftButton)) return;  // other buttons do nothing
    // The window system's move mode, as if the title bar had been grabbed;
    // where it refuses, the window follows the mouse by hand.
    QWindow* handle = windowHandle();
    // The handle is null as long as the window has no native window. When the system accepts the
    // move it handles the mouse itself, and the two lines below must not run, or both would move
    // the window.
    if (handle && handle->startSystemMove()) return;
    Image5->moving_by_hand_ = true;
    // The press position is converted from the strip's coordinates to the window's. The strip
    // starts at y -2, so a press at (100, 12) in it is stored as (100, 10).
    Image5->grab_offset_ = Image5->mapTo(this, position);
}

// --- pages ------------------------------------------------------------------------

void TForm1::RunPageRequest(std::function<void()> request) {
    // The request is queued even when nothing is running, so there is a single path for all of
    // them. If a click arrives while a page is being extracted, this function is entered a second
    // time, adds its request and returns; the loop of the first call then picks it up.
    page_requests_.push_back(std::move(request));
    if (serving_page_requests_) return;  // runs when the one in hand is done
    serving_page_requests_ = true;
    while (!page_requests_.empty()) {
        // The request is taken out of the queue before it runs, because running it can let in
        // clicks that append to the same queue.
        const std::function<void()> next = std::move(page_requests_.front());
        page_requests_.pop_front();
        // A failure is reported and the requests after it still run.
        app::RunHandler(next);
    }
    // This line is reached even after a failed request, since RunHandler deals with the failure
    // inside the loop. If an exception passed it, the flag would stay set and later requests would
    // wait in the queue without being run.
    serving_page_requests_ = false;
}

void TForm1::LMDMMButton7Click() {
    // Previous and next step from the page current when they run, so six
    // clicks move six pages.
    RunPageRequest([this] { viewer_->PreviousPage(); });
}

void TForm1::LMDMMButton8Click() {
    RunPageRequest([this] { viewer_->NextPage(); });
}

void TForm1::LMDMMButton17Click() {
    RunPageRequest([this] { viewer_->ShowPage(kAbbreviationsPage); });
}

void TForm1::LMDMMButton_Click(int number) {
    // Valid numbers are 1 to 33, matching kLetterPages; anything else is ignored without a
    // message.
    if (number < 1 || number > static_cast<int>(kLetterPages.size())) return;
    const std::string file = kLetterPages[static_cast<std::size_t>(number - 1)].file;
    RunPageRequest([this, file] { viewer_->ShowPage(file); });
}

// --- searches ---------------------------------------------------------------------

void TForm1::EditSearchChange() {
    const std::optional<std::string> query = Query(EditSearch);
    // The base-form rows are cleared before the query is checked, so a query that cannot be
    // converted leaves none of them behind to be shown over an empty hit list.
    prefix_base_rows_.clear();
    if (query) {
        // The search puts the base-form hits first and returns how many there are. Their row texts
        // are built here once and stored, because the model is handed views and needs strings that
        // stay alive behind them.
        const std::size_t base_rows = dictionary::PrefixSearchWithForms(words_, english_forms_, *query, prefix_hits_);
        for (std::size_t row = 0; row < base_rows; ++row)
            prefix_base_rows_.push_back(dictionary::BaseFormRowText(prefix_hits_[row].headword, *query));
    } else {
        prefix_hits_.clear();
    }
    // The model gets a row count and a function that reads the vectors whenever a row is needed,
    // not a copy of the rows. With 2 base forms among 50 hits, rows 0 and 1 come from
    // prefix_base_rows_ and rows 2 to 49 show their headwords. Any change to these vectors must be
    // followed by SetRows, or the view could ask for rows that no longer exist.
    prefix_model_->SetRows(static_cast<int>(prefix_hits_.size()), [this](int row) -> std::string_view {
        const auto k = static_cast<std::size_t>(row);
        return k < prefix_base_rows_.size() ? std::string_view(prefix_base_rows_[k]) : prefix_hits_[k].headword;
    });
}

void TForm1::LMDMMButton5Click() {
    const std::optional<std::string> query = Query(EditCross);
    if (!query) {
        // A query outside the code page empties the list, and the call to SetRows below then shows
        // zero rows.
        cross_hits_.clear();
    } else if (!dictionary::CrosswordSearch(words_, *query, cross_hits_)) {
        return;  // an empty query leaves the earlier hits in place
    }
    cross_model_->SetRows(static_cast<int>(cross_hits_.size()),
                          [this](int row) { return cross_hits_[static_cast<std::size_t>(row)].crossword_form; });
}

void TForm1::LMDMMButton9Click() {
    const std::optional<std::string> query = Query(Edit1);
    if (query) {
        // The forms object is passed by pointer and stays a member, so what it reads for the first
        // search is kept for the later ones.
        dictionary::LearnerTermSearch(terms_, &russian_forms_, *query, term_hits_);
    } else {
        term_hits_.clear();
    }
    term_model_->SetRows(static_cast<int>(term_hits_.size()),
                         [this](int row) { return term_hits_[static_cast<std::size_t>(row)].term; });
}

// --- hits ---------------------------------------------------------------------------

std::vector<std::size_t> TForm1::SelectedRows(const QListView* list) {
    // The lists allow a single selection, so this holds one row at most, and none when nothing is
    // selected.
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        rows.push_back(static_cast<std::size_t>(index.row()));
    return rows;
}

// The hit is taken when the double-click is made: the lists may change
// before a request that waits runs.
void TForm1::ListBoxEndDblClick() {
    const std::optional<std::size_t> chosen = dictionary::ChosenItem(prefix_hits_.size(), SelectedRows(ListBoxEnd));
    if (!chosen) return;
    // The hit is copied into a vector of its own, which the queued request carries along. Typing
    // another letter before it runs replaces prefix_hits_ but not this copy. As the row has
    // already been settled by ChosenItem, the list of selected rows is passed empty.
    const std::vector<dictionary::PrefixHit> hit{prefix_hits_[*chosen]};
    RunPageRequest([this, hit] { hits_->PrefixHitDblClick(hit, {}); });
}

// A click on a link of the page (a cross-reference): the headword it names is
// opened as a double-click on its prefix hit opens it.
void TForm1::RichEdit1LinkClick(const std::string& target_1251) {
    const std::optional<dictionary::PrefixHit> hit = dictionary::LinkedHeadword(words_, target_1251);
    // A link that names no headword in the word table is ignored without a message.
    if (!hit) return;
    const std::vector<dictionary::PrefixHit> hits{*hit};
    RunPageRequest([this, hits] { hits_->PrefixHitDblClick(hits, {}); });
}

void TForm1::ListBoxEndCrossDblClick() {
    const std::optional<std::size_t> chosen = dictionary::ChosenItem(cross_hits_.size(), SelectedRows(ListBoxEndCross));
    if (!chosen) return;
    const std::vector<dictionary::CrosswordHit> hit{cross_hits_[*chosen]};
    RunPageRequest([this, hit] { hits_->CrosswordHitDblClick(hit, {}); });
}

void TForm1::ListBoxEndBDblClick() {
    // Unlike the page hits, this runs at once and not through RunPageRequest, so it can use the
    // current hits and selection without copying them. The article panel is brought up by the
    // callback, which leaves the moment of showing it to TermHitDblClick.
    hits_->TermHitDblClick(term_hits_, SelectedRows(ListBoxEndB), [this] {
        Panel6->show();
        Panel6->raise();
    });
}

void TForm1::FindDialog1Find() { dictionary::FindInView(*page_view_, hits_->PageFindText()); }

void TForm1::FindDialog3Find() { dictionary::FindInView(*article_view_, hits_->ArticleFindText()); }

void TForm1::FindDialog2Find() {
    const std::optional<dictionary::FindDialogState> state = FindDialog2->State();
    if (!state) {
        // A text the page cannot hold is not in it.
        app::ShowInformation(QStringLiteral("Слово \"") + FindDialog2->FindText() + QStringLiteral("\"не найдено\r"));
        return;
    }
    // The search runs over the page view, not the article. Its messages arrive in code page 1251,
    // hence the separate display function.
    dictionary::FindDialog2Find(*page_view_, *state, [](const std::string& message) { app::ShowInformation1251(message); });
}

void TForm1::LMDMMButton6Click() {
    // Beside the page text, never over the lines it is about to select.
    FindDialog2->ShowBeside(QRect(RichEdit1->mapToGlobal(QPoint(0, 0)), RichEdit1->size()), frameGeometry());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The row is already selected when this arrives, because the first press of a double-click
        // is an ordinary click that the list has handled. Returning true keeps the event from the
        // list's own double-click handling.
        if (watched == ListBoxEnd->viewport()) {
            app::RunHandler([this] { ListBoxEndDblClick(); });
            return true;
        }
        if (watched == ListBoxEndCross->viewport()) {
            app::RunHandler([this] { ListBoxEndCrossDblClick(); });
            return true;
        }
        if (watched == ListBoxEndB->viewport()) {
            app::RunHandler([this] { ListBoxEndBDblClick(); });
            return true;
        }
    }
    // Everything else, including double-clicks with other buttons, goes on to the widget, so
    // selecting and scrolling in the lists work as usual.
    return QWidget::eventFilter(watched, event);
}
