// The window over data folders that hold anything but what they should: every
// handler runs, failures are reported in message boxes, nothing crashes.
#include <QTest>
#include <QTimer>

#include <random>
#include <sys/stat.h>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/rich_text_view.h"
#include "dictionary/find_in_page.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::MessageCapture;

namespace {

// Replaces every file of the folder's tree with what make_bytes gives for it.
void Spoil(const DataFolder& data, const std::function<std::string(const std::filesystem::path&, std::size_t)>& make_bytes) {
    // The paths are gathered before the first write, so the tree does not change under the
    // iterator that walks it.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path("data")))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Both arguments are worked out before WriteFile runs, so make_bytes gets the old size and can
    // still read the old content, which the "half" kind relies on.
    for (const auto& file : files) test_support::WriteFile(file, make_bytes(file, std::filesystem::file_size(file)));
}

// Presses everything a user can press.
void UseEverything(TForm1& form, TForm3& about) {
    for (int number = 1; number <= 26; ++number) QTest::mouseClick(form.LetterButton(number), Qt::LeftButton);
    QTest::mouseClick(form.Button(17), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(form.Button(7), Qt::LeftButton);
        QTest::mouseClick(form.Button(8), Qt::LeftButton);
    }
    QTest::keyClicks(form.EditSearch, QStringLiteral("a"));
    // Called directly rather than through a double-click on a row, so the handler also runs when
    // spoiled data left the list empty.
    form.ListBoxEndDblClick();
    // A plus stands for one letter (c+t finds CAT), so this asks for words of three letters,
    // whatever they are.
    form.EditCross->setText(QStringLiteral("+++"));
    QTest::mouseClick(form.Button(5), Qt::LeftButton);
    form.ListBoxEndCrossDblClick();
    // A Cyrillic letter, unlike the Latin one typed above: Edit1 searches the Russian words.
    form.Edit1->setText(QStringLiteral("а"));
    QTest::mouseClick(form.Button(9), Qt::LeftButton);
    // When there is a hit, the first call opens the article, so the second runs with it already
    // open.
    form.ListBoxEndBDblClick();
    form.ListBoxEndBDblClick();
    QTest::mouseClick(form.Button(6), Qt::LeftButton);
    form.FindDialog2->find_text_->setText(QStringLiteral("a"));
    QTest::mouseClick(form.FindDialog2->find_next_, Qt::LeftButton);
    // The timer has to be queued before the click. If the click shows the window in an event loop
    // of its own, it does not return until the window is hidden, and only a timer already waiting
    // can do that from inside the loop.
    QTimer::singleShot(0, &about, [&about] { about.hide(); });
    QTest::mouseClick(form.Button(4), Qt::LeftButton);
    QTest::mouseClick(form.Button(12), Qt::LeftButton);
    QTest::mouseClick(form.Button(13), Qt::LeftButton);
}

}  // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row. Each run makes its own DataFolder, so what one spoils does not reach the next.
class HostileDataTest : public QObject {
    Q_OBJECT
private slots:
    void everyHandlerSurvivesASpoiledFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("empty files") << "empty";
        QTest::newRow("every file cut in half") << "half";
        QTest::newRow("bitmap and zip headers over garbage") << "headers";
        QTest::newRow("no data folder at all") << "none";
        QTest::newRow("folders in place of the files") << "folders";
    }
    void everyHandlerSurvivesASpoiledFolder() {
        QFETCH(QString, kind);
        DataFolder data;
        REQUIRE_DATA(data);
        // A fixed seed gives the same sequence on each run; which file gets which part of it
        // follows the order of the directory walk.
        std::mt19937 random(1234);
        if (kind == "none") {
            data.Remove("data");
        } else if (kind == "folders") {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path("data")))
                if (entry.is_regular_file()) files.push_back(entry.path());
            // The file must go first, since create_directory fails where a file already has the
            // name.
            for (const auto& file : files) {
                std::filesystem::remove(file);
                std::filesystem::create_directory(file);
            }
        } else {
            Spoil(data, [&](const std::filesystem::path& file, std::size_t size) {
                std::string bytes;
                if (kind == "empty") return bytes;
                if (kind == "half") return test_support::ReadFile(file).substr(0, size / 2);
                // At least 64 bytes, so a file of 10 bytes grows to 64 and even an empty one has
                // room for the four header bytes.
                bytes.resize(std::max<std::size_t>(size, 64));
                for (char& c : bytes) c = static_cast<char>(random());
                // Four bytes replace four, so the size stays and only the signature looks right: a
                // reader that checks it goes on into the garbage.
                if (kind == "headers") bytes.replace(0, 4, file.extension() == ".bmp" ? "BM\xff\x7f" : "PK\x03\x04");
                return bytes;
            });
        }
        MessageCapture capture;
        // A QPointer turns null if the form deletes the splash, which makes the delete at the end
        // harmless in either case.
        QPointer<TSplashForm> splash = new TSplashForm(data.Root());
        TForm1 form(data.Root(), splash);
        // Declared after its parent, so it is destroyed first and leaves the form's list of
        // children; the other way round the form would delete an object on the stack.
        TForm3 about(&form);
        form.SetAboutWindow(&about);
        form.show();
        UseEverything(form, about);
        QVERIFY(form.isVisible());
        // Only these two kinds leave no regular file under data, so only they are held to giving a
        // message.
        if (kind == "none" || kind == "folders") QVERIFY(!capture.texts.isEmpty());  // the failures were told
        delete splash.data();
    }

    // dictionary.ini beside the program that cannot be read: reported once,
    // by its name and why, at once (a FIFO nobody writes to never blocks the
    // start), and the pages are read with the default password.
    void anUnreadableSettingsFileIsReportedAndTheProgramStarts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO") << "fifo" << "not a regular file";
        // The reason is the same as for the FIFO: what counts is the target of the link, not the
        // link itself.
        QTest::newRow("a link to /dev/zero") << "zero" << "not a regular file";
        QTest::newRow("a folder") << "folder" << "a folder, not a file";
        QTest::newRow("a sparse file of 4 GiB") << "large" << "larger than 1 MiB";
    }
    void anUnreadableSettingsFileIsReportedAndTheProgramStarts() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        DataFolder data;
        REQUIRE_DATA(data);
        const std::filesystem::path ini = data.Path(dictionary::kSettingsFileName);
        if (kind == "fifo") QCOMPARE(::mkfifo(ini.c_str(), 0600), 0);
        if (kind == "zero") std::filesystem::create_symlink("/dev/zero", ini);
        if (kind == "folder") std::filesystem::create_directory(ini);
        if (kind == "large") {
            // resize_file needs a file that exists. The size, 4294967296 bytes, does not fit in 32
            // bits, hence the 64-bit operand of the shift; cut to 32 bits it would read as 0.
            test_support::WriteFile(ini, "");
            std::filesystem::resize_file(ini, std::uint64_t{4} << 30);
        }
        // The capture stands before the form because the report comes from the form's constructor:
        // it is counted without show() or an event loop.
        MessageCapture capture;
        TForm1 form(data.Root(), nullptr);
        QCOMPARE(capture.texts.size(), 1);
        QVERIFY2(capture.texts[0].contains(QString::fromStdString(ini.string())), qPrintable(capture.texts[0]));
        QVERIFY2(capture.texts[0].contains(why), qPrintable(capture.texts[0]));
        QCOMPARE(form.Viewer().CurrentPage(), std::string("010.cd"));
        QVERIFY2(form.PageView().TextLength() > 100, "the first page shows its text");
    }

    // A settings file written by an editor on Windows (a byte-order mark, CR
    // LF) is read; one that holds a key not understood is reported once, by
    // the file and the line, never with the password, and what it sets is
    // still used.
    void aSettingsFileWithAMarkIsReadAndOneNotUnderstoodIsReported() {
        DataFolder data;
        REQUIRE_DATA(data);
        const std::filesystem::path ini = data.Path(dictionary::kSettingsFileName);
        const std::string password = dictionary::kDefaultArchivePassword;
        for (const bool understood : {true, false}) {
            test_support::WriteFile(ini, "\xEF\xBB\xBF[archive]\r\npassword=" + password + "\r\n" +
                                             (understood ? "" : "zoom=2\r\n"));
            MessageCapture capture;
            TForm1 form(data.Root(), nullptr);
            QCOMPARE(capture.texts.size(), understood ? 0 : 1);
            if (!understood) {
                QVERIFY2(capture.texts[0].contains(QString::fromStdString(ini.string() + ":3:")), qPrintable(capture.texts[0]));
                QVERIFY2(capture.texts[0].contains("zoom"), qPrintable(capture.texts[0]));
                QVERIFY(!capture.texts[0].contains(QString::fromStdString(password)));
            }
            QVERIFY2(form.PageView().TextLength() > 100, "the first page shows its text");
        }
    }

    // Pages made to hurt, one paragraph of one letter: as the first page and
    // clicked, each is shown and scrolled to its end with only the screens
    // shown laid out.
    void endlessParagraphPagesShowAndScroll() {
        DataFolder data;
        REQUIRE_DATA(data);
        // The space after rtf1 ends the control word and is not text, so the view's length is
        // exactly the count of letters, 16777216 here.
        const std::string endless = "{\\rtf1 " + std::string(std::size_t{16} << 20, 'a') + "}";
        // Written before the form is built, since its constructor already loads page 010.
        QVERIFY(data.WritePage("010", endless));
        QVERIFY(data.WritePage("190", "{\\rtf1 " + std::string(std::size_t{1} << 20, 'w') + "}"));
        MessageCapture capture;
        TForm1 form(data.Root(), nullptr);
        form.show();
        auto* view = static_cast<RichTextViewWidget*>(form.RichEdit1);
        // 0 stands for no click: the page shown at the start. Letter 19 opens 190, and letter 1
        // goes back to 010, so the long page is also loaded over another one.
        for (const int letter : {0, 19, 1}) {
            if (letter) QTest::mouseClick(form.LetterButton(letter), Qt::LeftButton);
            const int length = letter == 19 ? (1 << 20) : (16 << 20);
            QCOMPARE(view->TextLength(), length);
            // repaint draws at once, without waiting for the event loop, so this screen is laid
            // out before the next key.
            view->viewport()->repaint();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            view->viewport()->repaint();
            const QRectF end = view->LineRect(view->TextLength());
            QVERIFY(end.top() >= 0 && end.bottom() <= view->viewport()->height());
            QTest::keyClick(view, Qt::Key_PageUp);
            // The top, the end and a screen above it have been visited by now. The limit is the
            // same for both lengths, so layout work that grows with the text fails here.
            QVERIFY2(view->ExactPieceCount() < 16, qPrintable(QString::number(view->ExactPieceCount())));
            // Neither page holds a b, so the search has no hit to stop at.
            QCOMPARE(dictionary::FindInView(form.PageView(), "b"), -1);
        }
        // The misses above add no message, because FindInView is called directly and not through
        // the find dialog.
        QVERIFY(capture.texts.isEmpty());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here for its slots to
// be found.
QTEST_MAIN(HostileDataTest)
#include "hostile_data_test.moc"
