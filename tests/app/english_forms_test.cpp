// The English forms in the window's prefix search: typed keys list the base
// form's rows first ("CITY (cities)"), then every prefix hit in line order; a
// double-click on a base-form row opens the headword's entry exactly as a
// double-click on its own prefix hit does (page, selection, scroll); and on
// the Mueller data folder of the build the window lists what dictlookup
// prefix prints, row for row, for a table of queries.
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/rich_text_view.h"
#include "dictionary/english_forms.h"
#include "dictionary/word_search.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"

using app_test::DoubleClickRow;
using app_test::MessageCapture;
using app_test::Rows;

namespace {

namespace fs = std::filesystem;

RichTextViewWidget* View(QWidget* widget) { return static_cast<RichTextViewWidget*>(widget); }

QString FromCp1251(std::string_view bytes) { return QString::fromStdString(platform::Cp1251ToUtf8(bytes)); }

// The list the window must show for query: the rows of each base form,
// labelled, then PrefixSearch's hits in their order.
QStringList ExpectedRows(const TForm1& form, const std::string& query) {
    QStringList rows;
    for (const std::string& base : form.EnglishForms().BaseForms(query))
        for (std::size_t k = 0; k < form.EnglishForms().HeadwordLines(base).size(); ++k)
            rows << FromCp1251(dictionary::BaseFormRowText(base, query));
    std::vector<dictionary::PrefixHit> hits;
    dictionary::PrefixSearch(form.Words(), query, hits);
    for (const dictionary::PrefixHit& hit : hits) rows << FromCp1251(hit.headword);
    return rows;
}

// A sample data folder compiled with wordnet-base where it is installed.
class SampleWithForms {
public:
    SampleWithForms() : root_(dir_.Path().string() + "/") {
        std::vector<std::string> argv{test_support::ToolPath("mkdata").string(), "--sample", "--out", root_ + "data"};
        if (const auto wordnet = test_support::PackageFiles("wordnet-base", {"/index.noun"})) {
            argv.insert(argv.end(), {"--english", fs::path((*wordnet)[0]).parent_path().string()});
            english_ = true;
        }
        const test_support::CommandResult made = test_support::Run(argv);
        ok_ = made.exit_code == 0;
        error_ = made.err;
    }
    bool Ok() const { return ok_; }
    bool English() const { return english_; }
    const std::string& Error() const { return error_; }
    const std::string& Root() const { return root_; }

private:
    test_support::TempDir dir_;
    std::string root_;
    bool ok_ = false;
    bool english_ = false;
    std::string error_;
};

// The folder holding the Mueller data/ of this build compiled with the
// English forms, with a trailing separator; empty when there is none.
std::string MuellerRoot() {
    const fs::path app(DICT_BUILD_APP_DIR);
    std::ifstream stamp(app / ".data-source");
    std::string source;
    std::getline(stamp, source);
    if (source.rfind("dictd ", 0) != 0 || source.find(", english ") == std::string::npos) return {};
    return app.string() + "/";
}

}  // namespace

class EnglishFormsTest : public QObject {
    Q_OBJECT
private slots:
    void typedFormsListTheirBaseFirstThenEveryPrefixHit();
    void aBaseFormRowOpensTheEntryAsItsOwnHitDoes();
    void muellerWindowAndDictlookupListTheSame();
    void anUnreadableFormsFileIsReportedAndTheRulesStillRun();
};

void EnglishFormsTest::typedFormsListTheirBaseFirstThenEveryPrefixHit() {
    SampleWithForms data;
    QVERIFY2(data.Ok(), data.Error().c_str());
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    struct Case {
        const char* typed;
        const char* first;  // the first row; nullptr: no base form
    };
    // Sample headwords: city, child, book, cat, go, glass ...
    const Case cases[] = {
        {"cities", "CITY (cities)"}, {"books", "BOOK (books)"}, {"Books", "BOOK (books)"}, {"cats", "CAT (cats)"},
        {"glasses", "GLASS (glasses)"}, {"book", nullptr}, {"c", nullptr}, {"ca", nullptr},
    };
    for (const Case& c : cases) {
        form.EditSearch->clear();
        QTest::keyClicks(form.EditSearch, QString::fromLatin1(c.typed));
        const QStringList rows = Rows(form.ListBoxEnd);
        QCOMPARE(rows, ExpectedRows(form, c.typed));
        if (c.first) {
            QVERIFY2(!rows.isEmpty(), c.typed);
            QCOMPARE(rows.front(), QString::fromLatin1(c.first));
            QCOMPARE(form.PrefixBaseFormRows(), std::size_t{1});
        } else {
            QCOMPARE(form.PrefixBaseFormRows(), std::size_t{0});
        }
        // The hits behind the rows: base rows carry the headword and its page.
        QCOMPARE(form.PrefixHits().size(), static_cast<std::size_t>(rows.size()));
    }
    if (data.English()) {
        // Irregular forms come from wordnet-base's exception lists.
        form.EditSearch->clear();
        QTest::keyClicks(form.EditSearch, QStringLiteral("children"));
        QVERIFY(!Rows(form.ListBoxEnd).isEmpty());
        QCOMPARE(Rows(form.ListBoxEnd).front(), QStringLiteral("CHILD (children)"));
        form.EditSearch->clear();
        QTest::keyClicks(form.EditSearch, QStringLiteral("went"));
        QVERIFY(!Rows(form.ListBoxEnd).isEmpty());
        QCOMPARE(Rows(form.ListBoxEnd).front(), QStringLiteral("GO (went)"));
    }
    // Clearing the field empties the list, base rows and all.
    form.EditSearch->clear();
    QVERIFY(Rows(form.ListBoxEnd).isEmpty());
    QCOMPARE(form.PrefixBaseFormRows(), std::size_t{0});
    QVERIFY(capture.texts.isEmpty());
}

void EnglishFormsTest::aBaseFormRowOpensTheEntryAsItsOwnHitDoes() {
    SampleWithForms data;
    QVERIFY2(data.Ok(), data.Error().c_str());
    MessageCapture capture;
    for (const char* form_typed : {"cities", "books", "glasses"}) {
        // The headword's own hit, double-clicked on a fresh window.
        TForm1 own(data.Root(), nullptr);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        const std::vector<std::string> bases = own.EnglishForms().BaseForms(form_typed);
        QCOMPARE(bases.size(), std::size_t{1});
        QTest::keyClicks(own.EditSearch, FromCp1251(bases[0]).toLower());
        QVERIFY(!own.PrefixHits().empty());
        QCOMPARE(std::string(own.PrefixHits()[0].headword), bases[0]);
        DoubleClickRow(own.ListBoxEnd, 0);
        // The form's base row, double-clicked on another fresh window.
        TForm1 form(data.Root(), nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(form.EditSearch, QString::fromLatin1(form_typed));
        QCOMPARE(form.PrefixBaseFormRows(), std::size_t{1});
        DoubleClickRow(form.ListBoxEnd, 0);
        QCOMPARE(form.CurrentPage(), own.CurrentPage());
        QCOMPARE(form.PageView().SelStart(), own.PageView().SelStart());
        QCOMPARE(form.PageView().SelLength(), own.PageView().SelLength());
        QVERIFY(form.PageView().SelLength() > 0);
        QCOMPARE(View(form.RichEdit1)->SelectedText().toUpper(), FromCp1251(bases[0]));
        QCOMPARE(View(form.RichEdit1)->FirstVisibleLine(), View(own.RichEdit1)->FirstVisibleLine());
    }
    QVERIFY(capture.texts.isEmpty());
}

void EnglishFormsTest::muellerWindowAndDictlookupListTheSame() {
    const std::string root = MuellerRoot();
    if (root.empty()) QSKIP("no Mueller data folder with the English forms in this build: run scripts/build-data BUILD_DIR");
    MessageCapture capture;
    TForm1 form(root, nullptr);
    form.show();
    const char* queries[] = {"books", "cities", "stopped", "babies", "bigger", "happier", "playing", "goes", "does",
                             "went", "left", "mice", "children", "news", "glasses", "series", "leaves", "better",
                             "s", "co", "book", "x", "zzz"};
    for (const char* query : queries) {
        form.EditSearch->setText(QString::fromLatin1(query));
        const test_support::CommandResult listed = test_support::Run(
            {test_support::ToolPath("dictlookup").string(), "--data", root + "data", "prefix", query});
        QCOMPARE(listed.exit_code, 0);
        QStringList rows, pages;
        for (const QString& line : QString::fromStdString(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            rows << line.section(QLatin1Char('\t'), 0, 0);
            pages << line.section(QLatin1Char('\t'), 1, 1);
        }
        QCOMPARE(Rows(form.ListBoxEnd), rows);
        QStringList window_pages;
        for (const dictionary::PrefixHit& hit : form.PrefixHits()) window_pages << FromCp1251(hit.page_code);
        QCOMPARE(window_pages, pages);
        QCOMPARE(rows, ExpectedRows(form, query));
    }
    form.EditSearch->setText(QStringLiteral("books"));
    QCOMPARE(Rows(form.ListBoxEnd).front(), QStringLiteral("BOOK (books)"));
    QVERIFY(capture.texts.isEmpty());
}

void EnglishFormsTest::anUnreadableFormsFileIsReportedAndTheRulesStillRun() {
    SampleWithForms data;
    QVERIFY2(data.Ok(), data.Error().c_str());
    const fs::path classes = fs::path(data.Root()) / "data" / dictionary::kWordClassFile;
    fs::remove(classes);
    fs::create_directories(classes);  // a folder where the file should be
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY2(capture.texts[0].startsWith(QStringLiteral("Cannot read the English forms: ")), qPrintable(capture.texts[0]));
    QVERIFY(capture.texts[0].contains(QStringLiteral("wordclass.cd")));
    QTest::keyClicks(form.EditSearch, QStringLiteral("cities"));
    QVERIFY(!Rows(form.ListBoxEnd).isEmpty());
    QCOMPARE(Rows(form.ListBoxEnd).front(), QStringLiteral("CITY (cities)"));
}

QTEST_MAIN(EnglishFormsTest)
#include "english_forms_test.moc"
