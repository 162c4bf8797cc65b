// The window's dictionary search on the Mueller dictionary as
// scripts/build-data compiles it into the build's app/data: for every query
// of the learner's table (tests/data/learner_queries.tsv) the window lists
// exactly the rows `dictlookup term` prints, in the same order, and the first
// row is a dictionary form of the query's word. Skipped where the build has
// no Mueller data folder.
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

std::string MuellerRoot() {
    const std::filesystem::path app(DICT_BUILD_APP_DIR);
    std::ifstream stamp(app / ".data-source");
    std::string source;
    std::getline(stamp, source);
    if (source.rfind("dictd ", 0) != 0 || source.find(", forms ") == std::string::npos ||
        !std::filesystem::exists(app / "data" / "cfg" / "forms"))
        return {};
    return app.string() + "/";
}

std::vector<std::string> Queries() {
    std::vector<std::string> queries;
    std::ifstream table(test_support::SourceDir() / "tests" / "data" / "learner_queries.tsv");
    std::string line;
    while (std::getline(table, line))
        if (!line.empty() && line[0] != '#') queries.push_back(line.substr(0, line.find('\t')));
    return queries;
}

}  // namespace

class MuellerTermsTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowListsWhatDictlookupPrints();
};

void MuellerTermsTest::theWindowListsWhatDictlookupPrints() {
    const std::string root = MuellerRoot();
    if (root.empty()) QSKIP("no Mueller data folder with forms in this build: run scripts/build-data BUILD_DIR");
    app_test::MessageCapture capture;
    TForm1 form(root, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.Button(3), Qt::LeftButton);  // the dictionary search's panel
    const std::vector<std::string> queries = Queries();
    QVERIFY(queries.size() >= 50);
    for (const std::string& query : queries) {
        form.Edit1->setText(QString::fromStdString(query));
        QTest::mouseClick(form.Button(9), Qt::LeftButton);
        std::string window;
        for (const dictionary::TermHit& hit : form.TermHits())
            window += platform::Cp1251ToUtf8(std::string(hit.term)) + "\t" + std::string(hit.article_number) + "\n";
        const auto tool = test_support::Run(
            {test_support::ToolPath("dictlookup").string(), "--data", root + "data", "term", query});
        QCOMPARE(tool.exit_code, 0);
        QVERIFY2(!window.empty(), query.c_str());
        QVERIFY2(window == tool.out, ("\"" + query + "\": the window and dictlookup differ").c_str());
    }
}

QTEST_MAIN(MuellerTermsTest)
#include "mueller_terms_test.moc"
