// The window on the Mueller dictionary as scripts/build-data compiles it into
// the build's app/data (Debian's mueller7-dict): every page of the folder is
// shown through the next button, and on every page the automatic look-up of
// its last headword selects that headword's own entry, shows it on the
// screen and lays out only a few screens of the page, however long it is.
// Skipped where the build has no Mueller data folder.
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Unit1.h"
#include "app/rich_text_view.h"
#include "dictionary/find_in_page.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"

namespace {

// The folder holding data/, with a trailing separator, or empty when the
// build has no data folder compiled from the Mueller dictionary.
std::string MuellerRoot() {
    const std::filesystem::path app(DICT_BUILD_APP_DIR);
    std::ifstream stamp(app / ".data-source");
    std::string source;
    std::getline(stamp, source);
    if (source.rfind("dictd ", 0) != 0 || !std::filesystem::exists(app / "data" / "page" / "190.cd")) return {};
    return app.string() + "/";
}

}  // namespace

class MuellerPagesTest : public QObject {
    Q_OBJECT
private slots:
    void everyPageAndTheLookUpOfItsLastHeadword();
};

void MuellerPagesTest::everyPageAndTheLookUpOfItsLastHeadword() {
    const std::string root = MuellerRoot();
    if (root.empty()) QSKIP("no Mueller data folder in this build: run scripts/build-data BUILD_DIR");
    app_test::MessageCapture capture;
    TForm1 form(root, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* view = static_cast<RichTextViewWidget*>(form.RichEdit1);
    const std::vector<std::string>& listing = form.Viewer().Listing();
    QVERIFY(listing.size() >= 27);

    // The last headword of each page code, in table order.
    std::map<std::string, std::string> last;
    for (std::size_t row = 0; row < form.Words().RowCount(); ++row)
        last[std::string(form.Words().CellAt(row, dictionary::WordTable::kPageCode))] =
            std::string(form.Words().CellAt(row, dictionary::WordTable::kHeadword));

    QTest::mouseClick(form.Button(7), Qt::LeftButton);  // previous from 010: the first page
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (i > 0) QTest::mouseClick(form.Button(8), Qt::LeftButton);
        QCOMPARE(form.CurrentPage(), listing[i]);
        const std::string code = listing[i].substr(0, listing[i].size() - 3);
        QVERIFY2(view->TextLength() > 0, listing[i].c_str());
        view->viewport()->repaint();
        if (!last.count(code)) continue;  // a page without headwords (abbreviations)
        const std::string& word = last[code];
        const int p = dictionary::FindInView(*view, word);
        QVERIFY2(p >= 0, word.c_str());
        QVERIFY2(view->IsParagraphStart(p), word.c_str());
        QCOMPARE(view->SelectedText().toLower(), QString::fromStdString(platform::Cp1251ToUtf8(word)).toLower());
        view->viewport()->repaint();
        const QRectF box = view->LineRect(p);
        QVERIFY2(box.top() >= 0 && box.bottom() <= view->viewport()->height(), word.c_str());
        // Far down a long page, the word stands 10 lines above the bottom
        // line, unless the end of the page stopped the view.
        const bool at_end = view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum();
        if (view->LineFromChar(p) > 60 && !at_end) QVERIFY2(box.bottom() < view->viewport()->height() - 5 * box.height(), word.c_str());
        // A short page is laid out whole for exact line numbers; a long one never.
        if (view->TextLength() > 20000)
            QVERIFY2(view->ExactPieceCount() < 400,
                 qPrintable(QString("%1: %2 of %3 laid out").arg(listing[i].c_str()).arg(view->ExactPieceCount()).arg(view->PieceCount())));
    }
}

QTEST_MAIN(MuellerPagesTest)
#include "mueller_pages_test.moc"
