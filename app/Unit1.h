// The main window: a frameless, fixed 640 x 480 skinned window with the page
// view, the three search-mode panels, the letter buttons, the window buttons
// and the article panel. The handlers keep the names of the window's controls
// and events; the work behind them lives in dictionary/.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/find_dialog.h"
#include "app/picture_button.h"
#include "app/Unit3.h"
#include "app/result_list_model.h"
#include "dictionary/english_forms.h"
#include "dictionary/index_tables.h"
#include "dictionary/page_viewer.h"
#include "dictionary/rich_text_view.h"
#include "dictionary/russian_forms.h"
#include "dictionary/search_hits.h"
#include "dictionary/word_search.h"

class TSplashForm;
class RichTextViewWidget;
class MainWindowKeys;

// A panel whose picture fills it; the panel's colour shows where it does not.
class PicturePanel : public QWidget {
    Q_OBJECT
public:
    PicturePanel(const QImage& picture, const QColor& colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QColor colour_;
};

// The see-through area over the title strip that drags the window.
class DragArea : public QWidget {
    Q_OBJECT
public:
    explicit DragArea(QWidget* parent);

signals:
    void MouseDown(Qt::MouseButtons buttons, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TForm1;
    bool moving_by_hand_ = false;
    QPoint grab_offset_;
};

// The letter and abbreviation buttons and their fixed page archives.
struct LetterPage {
    const char* face;  // UTF-8
    const char* file;
    int left, top;
    bool shown;
};
extern const std::array<LetterPage, 33> kLetterPages;

// The texts of the three help buttons (lines separated by CR).
QString HelpTextDictionary();  // LMDMMButton14Click
QString HelpTextCrossword();   // LMDMMButton15Click
QString HelpTextPrefix();      // LMDMMButton16Click

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // data_root: the folder that holds data/, with a trailing separator. The
    // creation handler runs here; the splash (may be null) is destroyed on
    // the first showing of the window.
    TForm1(std::string data_root, TSplashForm* splash, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetAboutWindow(TForm3* about) { Form3 = about; }

    // --- handlers ----------------------------------------------------------
    void FormCreate();
    void FormShow();
    void LMDMMButton1Click();   // prefix-search panel
    void LMDMMButton2Click();   // crossword panel
    void LMDMMButton3Click();   // dictionary panel
    void LMDMMButton4Click();   // about window
    void LMDMMButton5Click();   // crossword search
    void LMDMMButton6Click();   // find dialog
    void LMDMMButton7Click();   // previous page
    void LMDMMButton8Click();   // next page
    void LMDMMButton9Click();   // dictionary search
    void LMDMMButton10Click();  // minimise
    void LMDMMButton11Click();  // close
    void LMDMMButton12Click();  // copy the page selection
    void LMDMMButton13Click();  // hide the article panel
    void LMDMMButton14Click();  // help: dictionary
    void LMDMMButton15Click();  // help: crossword
    void LMDMMButton16Click();  // help: prefix search
    void LMDMMButton17Click();  // abbreviations page
    void LMDMMButton_Click(int number);  // LMDMMButton_1Click ... LMDMMButton_33Click
    void EditSearchChange();
    void ListBoxEndDblClick();
    void ListBoxEndCrossDblClick();
    void ListBoxEndBDblClick();
    void RichEdit1LinkClick(const std::string& target_1251);  // a click on a link of the page
    void FindDialog1Find();
    void FindDialog2Find();
    void FindDialog3Find();
    void Image5MouseDown(Qt::MouseButtons buttons, QPoint position);

    // --- state, for the tests ----------------------------------------------
    const std::string& DataRoot() const { return data_root_; }
    const std::string& CurrentPage() const { return viewer_->CurrentPage(); }
    const std::string& CurrentArticle() const { return hits_->CurrentArticle(); }
    const dictionary::TermTable& Terms() const { return terms_; }
    const dictionary::WordTable& Words() const { return words_; }
    const std::vector<dictionary::PrefixHit>& PrefixHits() const { return prefix_hits_; }
    // The English forms of the headwords; PrefixHits() starts with the
    // PrefixBaseFormRows() rows of the query's base forms.
    const dictionary::EnglishForms& EnglishForms() const { return english_forms_; }
    std::size_t PrefixBaseFormRows() const { return prefix_base_rows_.size(); }
    const std::vector<dictionary::CrosswordHit>& CrosswordHits() const { return cross_hits_; }
    const std::vector<dictionary::TermHit>& TermHits() const { return term_hits_; }
    dictionary::PageViewer& Viewer() { return *viewer_; }
    dictionary::PageExtractor& Extractor() { return *extractor_; }
    dictionary::RichTextView& PageView() { return *page_view_; }
    dictionary::RichTextView& ArticleView() { return *article_view_; }
    PictureButton* Button(int number) const { return buttons_.at(static_cast<std::size_t>(number)); }
    PictureButton* LetterButton(int number) const { return letter_buttons_.at(static_cast<std::size_t>(number - 1)); }
    std::vector<PictureButton*> AllButtons() const;

    // --- controls ----------------------------------------------------------
    DragArea* Image5;
    QLabel* RxLabel1;
    QWidget* RichEdit1;
    PicturePanel* Panel3;
    PicturePanel* Panel4;
    PicturePanel* Panel5;
    PicturePanel* Panel6;
    QWidget* RichEdit2;
    QLineEdit* EditSearch;
    QListView* ListBoxEnd;
    QLineEdit* EditCross;
    QListView* ListBoxEndCross;
    QLineEdit* Edit1;
    QListView* ListBoxEndB;
    FindDialog* FindDialog2;
    QPointer<TForm3> Form3;
    MainWindowKeys* Keys = nullptr;  // the keyboard (app/keyboard.h)

signals:
    void Closed();  // the main window was closed: the program ends

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    PictureButton* AddButton(int number, const skin::Faces& faces, QWidget* parent, int left, int top);
    QListView* AddList(QWidget* parent, QRect geometry, ResultListModel*& model);
    QLineEdit* AddEdit(QWidget* parent, QRect geometry);
    static std::vector<std::size_t> SelectedRows(const QListView* list);
    // Runs a page request (a letter, previous/next, the abbreviations button,
    // a page hit) now or, when one is being served already, after it: the
    // archive reader lets window messages run in the middle of an extraction,
    // a second extraction must not start then, and a click is never lost.
    // The requests run one after another in the order they were made.
    void RunPageRequest(std::function<void()> request);

    std::string data_root_;
    QPointer<TSplashForm> splash_;
    bool shown_once_ = false;
    QPixmap background_;

    dictionary::TermTable terms_;
    // Read at the first dictionary search, not at start-up.
    dictionary::RussianForms russian_forms_;
    dictionary::WordTable words_;
    std::vector<dictionary::PrefixHit> prefix_hits_;
    dictionary::EnglishForms english_forms_;
    std::vector<std::string> prefix_base_rows_;  // what the leading base-form rows show
    std::vector<dictionary::CrosswordHit> cross_hits_;
    std::vector<dictionary::TermHit> term_hits_;

    std::unique_ptr<dictionary::PageExtractor> extractor_;
    dictionary::RichTextView* page_view_ = nullptr;
    dictionary::RichTextView* article_view_ = nullptr;
    std::unique_ptr<dictionary::PageViewer> viewer_;
    std::unique_ptr<dictionary::SearchHits> hits_;

    ResultListModel* prefix_model_ = nullptr;
    ResultListModel* cross_model_ = nullptr;
    ResultListModel* term_model_ = nullptr;

    std::deque<std::function<void()>> page_requests_;
    bool serving_page_requests_ = false;

    std::array<PictureButton*, 18> buttons_{};  // LMDMMButton1 .. LMDMMButton17 at their numbers
    std::array<PictureButton*, 33> letter_buttons_{};
};
