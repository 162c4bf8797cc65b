// The result lists over cells of any length: a row shows a bounded, marked
// prefix; the cell stays whole for the search and the look-up.
#include <QListView>
#include <QTest>
#include <QTextCursor>

#include <fstream>
#include <string>

#include "app/Unit1.h"
#include "app/rich_text_view.h"
#include "app/result_list_model.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::DoubleClickRow;
using app_test::MessageCapture;
using app_test::Rows;

namespace {

const QChar kEllipsis(0x2026);

// Binary mode writes the "\r\n" as it stands; text mode on Windows would turn it into "\r\r\n".
// The stream closes on return, so the line is on disk before the next step reads the file.
void AppendLine(const std::filesystem::path& file, const std::string& line) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << "\r\n";
}

}  // namespace

// The Qt Test runner calls each private slot as a test, and runs a slot once per row of its _data
// partner. The cases go from the bare ShownText function, through a painted list, to the whole
// window.
class ResultListModelTest : public QObject {
    Q_OBJECT
private slots:
    void shownTextIsTheCellOrItsMarkedPrefix_data() {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("shown");
        const std::size_t limit = ResultListModel::kShownBytes;
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("short") << QByteArray("APPLE") << QStringLiteral("APPLE");
        QTest::newRow("code page 1251") << QByteArray("\xca\xce\xd2") << QStringLiteral("КОТ");
        // This row and the next pin the boundary: a cell of exactly the limit gets no mark, one
        // byte more gives the limit's characters plus the ellipsis.
        QTest::newRow("exactly the limit") << QByteArray(static_cast<int>(limit), 'a')
                                           << QString(static_cast<int>(limit), QChar('a'));
        QTest::newRow("one past the limit") << QByteArray(static_cast<int>(limit) + 1, 'b')
                                            << QString(static_cast<int>(limit), QChar('b')) + kEllipsis;
        // In code page 1251 each byte is one character (0xE0 is U+0430), so a cut at limit bytes
        // leaves limit characters and splits none.
        QTest::newRow("Cyrillic cut") << QByteArray(static_cast<int>(limit) * 2, '\xe0')
                                      << QString(static_cast<int>(limit), QChar(0x0430)) + kEllipsis;
    }
    void shownTextIsTheCellOrItsMarkedPrefix() {
        QFETCH(QByteArray, cell);
        QFETCH(QString, shown);
        QCOMPARE(ResultListModel::ShownText(std::string_view(cell.constData(), static_cast<std::size_t>(cell.size()))),
                 shown);
    }

    // A cell of 192 MiB once crashed the list while it painted the row.
    void aHugeCellIsPaintedAsItsPrefix() {
        // 4 + 192 MiB - 3 bytes: one byte more than 192 MiB.
        const std::string huge = "HUGE" + std::string((std::size_t{192} << 20) - 3, 'x');
        const std::string cells[] = {"APPLE", huge, "BANANA"};
        QListView list;
        list.setUniformItemSizes(true);
        list.resize(200, 120);
        auto* model = new ResultListModel(&list);
        std::size_t longest_asked = 0;
        // The callback hands out views into cells, not copies, so cells must outlive the model's
        // reads; it also records the longest cell given out.
        model->SetRows(3, [&](int row) {
            const std::string_view cell = cells[row];
            longest_asked = std::max(longest_asked, cell.size());
            return cell;
        });
        list.setModel(model);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setCurrentIndex(model->index(1, 0));
        // grab() renders the list at once, so the huge row, made current above, is painted here at
        // the latest.
        const QImage painted = list.grab().toImage();
        QVERIFY(!painted.isNull());
        const QString shown = model->index(1, 0).data().toString();
        // The extra character is the ellipsis.
        QCOMPARE(shown.size(), static_cast<qsizetype>(ResultListModel::kShownBytes) + 1);
        QVERIFY(shown.startsWith(QStringLiteral("HUGEx")));
        QVERIFY(shown.endsWith(kEllipsis));
        QCOMPARE(Rows(&list), (QStringList{QStringLiteral("APPLE"), shown, QStringLiteral("BANANA")}));
        QCOMPARE(longest_asked, huge.size());  // the model reads the cell, never a copy cut short
    }

    // Through the window: the prefix list shows the cut headword, the
    // double-click looks up the whole of it.
    void aLongHeadwordIsListedCutAndLookedUpWhole() {
        DataFolder data;
        REQUIRE_DATA(data);
        const std::string tail(100000, 'q');
        const std::string headword = "CATZ" + std::string(tail.size(), 'Q');
        // The three appended lines make one entry, headword and page, and are written before the
        // form opens the folder.
        AppendLine(data.Path("data/cfg/text.cd"), headword);
        AppendLine(data.Path("data/cfg/cross.cd"), headword);
        AppendLine(data.Path("data/cfg/page.cd"), "030");
        // The page spells the word in lower case, hence toUpper() below; the short "cat" entry
        // would give a selection of the wrong length.
        QVERIFY(data.WritePage("030", app_test::RtfPage({QStringLiteral("cat - кот"),
                                                          QString::fromStdString("catz" + tail + " - a long word")})));
        MessageCapture capture;
        TForm1 form(data.Root(), nullptr);
        form.show();
        QTest::keyClicks(form.EditSearch, QStringLiteral("catz"));
        const QStringList rows = Rows(form.ListBoxEnd);
        QCOMPARE(rows.size(), 1);
        // Holds only while kShownBytes is below the headword's 100004 bytes; otherwise nothing is
        // cut and no ellipsis appears.
        QCOMPARE(rows[0], QString::fromStdString(headword.substr(0, ResultListModel::kShownBytes)) + kEllipsis);
        QVERIFY(form.ListBoxEnd->grab().toImage().width() > 0);
        DoubleClickRow(form.ListBoxEnd, 0);
        QCOMPARE(form.CurrentPage(), std::string("030.cd"));
        const QString selected = static_cast<RichTextViewWidget*>(form.RichEdit1)->SelectedText();
        // A look-up by the shown text could not select all 100004 characters.
        QCOMPARE(selected.size(), static_cast<qsizetype>(headword.size()));
        QCOMPARE(selected.toUpper(), QString::fromStdString(headword));
        QVERIFY(capture.texts.isEmpty());
    }
};

QTEST_MAIN(ResultListModelTest)
#include "result_list_model_test.moc"
