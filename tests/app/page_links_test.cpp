// The page's links through the main window, offscreen, on the sample data
// folder: drawn as links, the pointing hand over them, and a click opens the
// entry of the headword the link names exactly as a double-click on that
// headword's prefix hit does (page, selection and scroll).
#include <QApplication>
#include <QTest>

#include <string>

#include "app/Unit1.h"
#include "app/rich_text_view.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::DoubleClickRow;
using app_test::MessageCapture;
using app_test::Rows;

namespace {

RichTextViewWidget* View(TForm1& form) { return static_cast<RichTextViewWidget*>(form.RichEdit1); }

struct Shown {
    std::string page;
    int sel_start = 0;
    int sel_length = 0;
    double view_top = 0;
    bool operator==(const Shown&) const = default;
};
Shown What(TForm1& form) {
    return {form.CurrentPage(), form.PageView().SelStart(), form.PageView().SelLength(), View(form)->ViewTop()};
}
char* ToString(const Shown& s) {
    return QTest::toString(QStringLiteral("%1 sel %2+%3 top %4")
                               .arg(QString::fromStdString(s.page))
                               .arg(s.sel_start)
                               .arg(s.sel_length)
                               .arg(s.view_top));
}

// The middle of a link's first character, in the viewport.
QPoint Middle(RichTextViewWidget* view, const platform::RtfLink& link) {
    const QPointF left = view->PointOf(static_cast<int>(link.start));
    const QPointF right = view->PointOf(static_cast<int>(link.start) + 1);
    return QPointF((left.x() + right.x()) / 2, left.y()).toPoint();
}

// Types the word into the prefix field and double-clicks its own row.
void OpenByPrefixHit(TForm1& form, const QString& word) {
    form.EditSearch->clear();
    QTest::keyClicks(form.EditSearch, word);
    const int row = static_cast<int>(Rows(form.ListBoxEnd).indexOf(word.toUpper()));
    QVERIFY(row >= 0);
    DoubleClickRow(form.ListBoxEnd, row);
}

// The link to "pie" in the entry of "apple" ("{см. тж. pie}" in the sample),
// brought into view (the caret put after it).
int PieLink(TForm1& form) {
    RichTextViewWidget* view = View(form);
    for (std::size_t i = 0; i < view->Links().size(); ++i) {
        const platform::RtfLink& link = view->Links()[i];
        if (link.target != u"PIE") continue;
        form.PageView().SetSelStart(static_cast<int>(link.start + link.length));
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

class PageLinksTest : public QObject {
    Q_OBJECT
private slots:
    void linksAreDrawnAsLinks();
    void aClickOpensTheEntryAsItsPrefixHitDoes();
    void aDragFromALinkSelectsAndOpensNothing();
};

void PageLinksTest::linksAreDrawnAsLinks() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    OpenByPrefixHit(form, QStringLiteral("apple"));
    RichTextViewWidget* view = View(form);
    const int link = PieLink(form);
    QVERIFY(link >= 0);
    const platform::RtfLink& pie = view->Links()[static_cast<std::size_t>(link)];
    QCOMPARE(view->toPlainText().mid(static_cast<int>(pie.start), static_cast<int>(pie.length)), QStringLiteral("pie"));
    const QTextCharFormat format = view->FormatAt(static_cast<int>(pie.start));
    QVERIFY(format.fontUnderline());
    QCOMPARE(format.foreground().color(), view->palette().color(QPalette::Link));
    QVERIFY(!view->FormatAt(static_cast<int>(pie.start) - 2).fontUnderline());  // "тж." before it
    // The pointing hand over the link, the text pointer beside it.
    const QPoint over = Middle(view, pie);
    QVERIFY2(view->viewport()->rect().contains(over),
             qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(over.x()).arg(over.y()).arg(view->viewport()->width()).arg(view->viewport()->height())));
    QCOMPARE(view->LinkAt(over), link);
    QTest::mouseMove(view->viewport(), over);
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QPoint before = Middle(view, {pie.start - 6, 1, u""});
    QTest::mouseMove(view->viewport(), before);
    QCOMPARE(view->viewport()->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(view->LinkAt(before), -1);
}

void PageLinksTest::aClickOpensTheEntryAsItsPrefixHitDoes() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    OpenByPrefixHit(form, QStringLiteral("apple"));
    RichTextViewWidget* view = View(form);
    const int link = PieLink(form);
    QVERIFY(link >= 0);
    const QPoint at = Middle(view, view->Links()[static_cast<std::size_t>(link)]);
    QVERIFY(view->viewport()->rect().contains(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(form.CurrentPage(), std::string("160.cd"));
    QCoreApplication::processEvents();
    const Shown by_link = What(form);
    QCOMPARE(view->SelectedText().toUpper(), QStringLiteral("PIE"));

    // The same entry reached the usual way, from the page the link was on.
    QTest::mouseClick(form.LetterButton(1), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    OpenByPrefixHit(form, QStringLiteral("pie"));
    QCOMPARE(What(form), by_link);
}

void PageLinksTest::aDragFromALinkSelectsAndOpensNothing() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    OpenByPrefixHit(form, QStringLiteral("apple"));
    RichTextViewWidget* view = View(form);
    const int link = PieLink(form);
    QVERIFY(link >= 0);
    const platform::RtfLink pie = view->Links()[static_cast<std::size_t>(link)];
    const QPoint from = Middle(view, pie);
    const QPoint to = Middle(view, {pie.start - 6, 1, u""});
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::processEvents();
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QVERIFY(view->SelLength() > 0);
}

QTEST_MAIN(PageLinksTest)
#include "page_links_test.moc"
