// Hostile data folders under the real window, offscreen: every file the
// program reads (the five index files, the title file, the splash picture,
// the first page archive, the page folder, a term article) in turn missing,
// empty, a folder, unreadable, failing while read, or random bytes. For each,
// the number of message boxes is what the start-up, page and article rules
// give (one for a file that cannot be opened or read, none for content,
// none for a page archive), the state after it is theirs, and the program
// goes on: it still searches, pages and closes.
//
// "Unreadable" and "failing while read" are injected through the byte file's
// test hook (the tests may run as root, whom file modes do not stop).
#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/rich_text_view.h"
#include "dictionary/settings.h"
#include "dictionary/index_tables.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "tests/app/app_fixture.h"

using app_test::DataFolder;
using app_test::MessageCapture;

namespace {

namespace fs = std::filesystem;

enum class Damage { kMissing, kEmpty, kFolder, kUnreadable, kReadFails, kRandom, kHuge };

const char* DamageName(Damage damage) {
    switch (damage) {
    case Damage::kMissing: return "missing";
    case Damage::kEmpty: return "empty";
    case Damage::kFolder: return "a folder";
    case Damage::kUnreadable: return "unreadable";
    case Damage::kReadFails: return "read fails";
    case Damage::kRandom: return "random bytes";
    case Damage::kHuge: return "8 GiB";
    }
    return "?";
}

// 3000 bytes of a fixed seed, rich in the bytes the formats care about.
std::string RandomBytes() {
    std::mt19937 random(20261218);
    std::string bytes;
    const char special[] = {'\r', '\n', 26, 0, '{', '\\', '}', 'P', 'K', 3, 4};
    for (int i = 0; i < 3000; ++i) {
        const unsigned value = random();
        bytes += value % 5 == 0 ? special[(value >> 8) % sizeof special] : static_cast<char>(value >> 16);
    }
    return bytes;
}

// Applies the damage to data/<relative>; the returned guard holds the hook
// for the two injected kinds.
std::unique_ptr<platform::ByteFileHook> Damaged(DataFolder& data, const std::string& relative, Damage damage) {
    const fs::path path = data.Path(relative);
    switch (damage) {
    case Damage::kMissing: fs::remove_all(path); break;
    case Damage::kEmpty: test_support::WriteFile(path, ""); break;
    case Damage::kFolder:
        fs::remove_all(path);
        fs::create_directories(path / "inside");
        break;
    case Damage::kRandom: test_support::WriteFile(path, RandomBytes()); break;
    case Damage::kHuge:
        test_support::WriteFile(path, "");
        fs::resize_file(path, std::uintmax_t{8} << 30);
        break;
    case Damage::kUnreadable:
    case Damage::kReadFails: {
        const std::string name = "/" + relative;
        const platform::ByteFileOp failing =
            damage == Damage::kUnreadable ? platform::ByteFileOp::kOpen : platform::ByteFileOp::kRead;
        const int error_code = damage == Damage::kUnreadable ? EACCES : EIO;
        auto previous = std::make_unique<platform::ByteFileHook>(platform::SetByteFileHook(
            [name, failing, error_code](platform::ByteFileOp op, const std::string& p, std::size_t&) {
                return op == failing && p.ends_with(name) ? error_code : 0;
            }));
        return previous;
    }
    }
    return nullptr;
}

struct HookRestore {
    std::unique_ptr<platform::ByteFileHook> previous;
    void Restore() {
        if (previous) platform::SetByteFileHook(std::move(*previous));
        previous.reset();
    }
    ~HookRestore() { Restore(); }
};

bool Fails(Damage damage) {
    return damage == Damage::kMissing || damage == Damage::kFolder || damage == Damage::kUnreadable ||
           damage == Damage::kReadFails;
}

// No message ever holds the archive password.
void ExpectNoPassword(const MessageCapture& capture) {
    for (const QString& text : capture.texts)
        QVERIFY2(!text.contains(QString::fromLatin1(dictionary::kDefaultArchivePassword)), qPrintable(text));
}

QString PageText(TForm1& form) { return static_cast<RichTextViewWidget*>(form.RichEdit1)->toPlainText(); }

// The program goes on: a search, a letter button, previous/next, and close.
void StillRuns(TForm1& form) {
    QTest::keyClicks(form.EditSearch, QStringLiteral("a"));
    QTest::mouseClick(form.LetterButton(2), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("020.cd"));
    QTest::mouseClick(form.Button(8), Qt::LeftButton);
    QTest::mouseClick(form.Button(7), Qt::LeftButton);
    QVERIFY(form.isVisible());
    form.close();
    QVERIFY(!form.isVisible());
}

}  // namespace

class DataFolderWindowTest : public QObject {
    Q_OBJECT
private slots:
    void indexAndTitleFiles_data();
    void indexAndTitleFiles();
    void splashPicture_data();
    void splashPicture();
    void firstPageArchive_data();
    void firstPageArchive();
    void pageFolder_data();
    void pageFolder();
    void termArticle_data();
    void termArticle();
};

void DataFolderWindowTest::indexAndTitleFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("damage_value");
    for (const char* file : {"data/cfg/lb.bs", "data/cfg/lb_1.bs", "data/cfg/text.cd", "data/cfg/cross.cd",
                             "data/cfg/page.cd", "data/cfg/main.cfg"}) {
        for (const Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kFolder, Damage::kUnreadable,
                                    Damage::kReadFails, Damage::kRandom}) {
            QTest::addRow("%s %s", file, DamageName(damage)) << QString(file) << static_cast<int>(damage);
        }
    }
}

void DataFolderWindowTest::indexAndTitleFiles() {
    QFETCH(QString, file);
    QFETCH(int, damage_value);
    const auto damage = static_cast<Damage>(damage_value);
    DataFolder data;
    REQUIRE_DATA(data);
    const std::string title = dictionary::ReadTitle(data.Root() + "data/cfg/main.cfg");
    const bool title_file = file.endsWith(QStringLiteral("main.cfg"));
    MessageCapture capture;
    HookRestore hook{Damaged(data, file.toStdString(), damage)};
    QPointer<TSplashForm> splash = new TSplashForm(data.Root());
    TForm1 form(data.Root(), splash);
    form.show();
    if (Fails(damage)) {
        QCOMPARE(capture.texts.size(), 1);
        QVERIFY2(capture.texts[0].contains(QFileInfo(file).fileName()), qPrintable(capture.texts[0]));
        if (title_file) {
            // The show handler stops: no title, the splash stays.
            QCOMPARE(form.RxLabel1->text(), QString());
            QVERIFY(splash);
            QCOMPARE(form.CurrentPage(), std::string("010.cd"));
        } else {
            // The creation handler stops: no first page, the title still shows.
            QCOMPARE(form.CurrentPage(), std::string());
            QCOMPARE(PageText(form), QString());
            QCOMPARE(form.RxLabel1->text(), QString::fromStdString(platform::Cp1251ToUtf8(title)));
            QVERIFY(!splash);
        }
    } else {
        QVERIFY2(capture.texts.isEmpty(), qPrintable(capture.texts.join(QStringLiteral(" | "))));
        QCOMPARE(form.CurrentPage(), std::string("010.cd"));
        QVERIFY(!splash);
    }
    delete splash.data();
    ExpectNoPassword(capture);
    hook.Restore();
    StillRuns(form);
}

void DataFolderWindowTest::splashPicture_data() {
    QTest::addColumn<int>("damage");
    for (const Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kFolder, Damage::kUnreadable,
                                Damage::kReadFails, Damage::kRandom, Damage::kHuge})
        QTest::addRow("%s", DamageName(damage)) << static_cast<int>(damage);
}

// Whatever is wrong with the picture, it is reported once and start-up goes on.
void DataFolderWindowTest::splashPicture() {
    QFETCH(int, damage);
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    HookRestore hook{Damaged(data, "data/cfg/splash.bmp", static_cast<Damage>(damage))};
    QPointer<TSplashForm> splash = new TSplashForm(data.Root());
    QCOMPARE(capture.texts.size(), 1);
    QVERIFY(splash->Image1->pixmap().isNull());
    TForm1 form(data.Root(), splash);
    form.show();
    QCOMPARE(capture.texts.size(), 1);
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QVERIFY(!splash);
    ExpectNoPassword(capture);
    hook.Restore();
    StillRuns(form);
}

void DataFolderWindowTest::firstPageArchive_data() {
    QTest::addColumn<int>("damage");
    for (const Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kFolder, Damage::kUnreadable,
                                Damage::kRandom, Damage::kHuge, Damage::kReadFails})
        QTest::addRow("%s", DamageName(damage)) << static_cast<int>(damage);
}

// A page archive that cannot be extracted shows as an empty page, silently.
// The one exception is a read failing while the kind of the archive is being
// detected: detection lets the platform's error through to whoever assigned
// the archive, so it leaves the page display and the default report shows it.
void DataFolderWindowTest::firstPageArchive() {
    QFETCH(int, damage);
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    HookRestore hook{Damaged(data, "data/page/010.cd", static_cast<Damage>(damage))};
    TForm1 form(data.Root(), nullptr);
    form.show();
    if (static_cast<Damage>(damage) == Damage::kReadFails) {
        QCOMPARE(capture.texts.size(), 1);
        QVERIFY2(capture.texts[0].contains(QStringLiteral("010.cd")), qPrintable(capture.texts[0]));
    } else {
        QVERIFY2(capture.texts.isEmpty(), qPrintable(capture.texts.join(QStringLiteral(" | "))));
    }
    QCOMPARE(form.CurrentPage(), std::string("010.cd"));
    QCOMPARE(PageText(form), QString());
    ExpectNoPassword(capture);
    hook.Restore();
    StillRuns(form);
}

void DataFolderWindowTest::pageFolder_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("messages");
    QTest::newRow("missing: reported, nothing read") << 0 << 1;
    QTest::newRow("a file in its place: reported, nothing read") << 1 << 1;
    QTest::newRow("empty: silent, empty first page") << 2 << 0;
}

void DataFolderWindowTest::pageFolder() {
    QFETCH(int, kind);
    QFETCH(int, messages);
    DataFolder data;
    REQUIRE_DATA(data);
    const fs::path folder = data.Path("data/page");
    fs::remove_all(folder);
    if (kind == 1) test_support::WriteFile(folder, "not a folder");
    if (kind == 2) fs::create_directories(folder);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QCOMPARE(capture.texts.size(), messages);
    QCOMPARE(form.CurrentPage(), std::string(messages ? "" : "010.cd"));
    QCOMPARE(PageText(form), QString());
    QCOMPARE(form.Words().RowCount() > 0, messages == 0);
    // Previous and next over the empty listing do nothing.
    QTest::mouseClick(form.Button(8), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string(messages ? "" : "010.cd"));
    QTest::mouseClick(form.LetterButton(2), Qt::LeftButton);
    QCOMPARE(form.CurrentPage(), std::string("020.cd"));
    QCOMPARE(PageText(form), QString());
    ExpectNoPassword(capture);
    form.close();
}

void DataFolderWindowTest::termArticle_data() {
    QTest::addColumn<int>("damage_value");
    for (const Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kFolder, Damage::kUnreadable,
                                Damage::kReadFails, Damage::kRandom, Damage::kHuge})
        QTest::addRow("%s", DamageName(damage)) << static_cast<int>(damage);
}

// A term article that cannot be read is reported once, and the same number
// is not tried again; content of any kind shows without a message.
void DataFolderWindowTest::termArticle() {
    QFETCH(int, damage_value);
    const auto damage = static_cast<Damage>(damage_value);
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    HookRestore hook{Damaged(data, "data/term/1.txt", damage)};
    TForm1 form(data.Root(), nullptr);
    form.show();
    form.Edit1->setText(QStringLiteral("адрес"));
    QTest::mouseClick(form.Button(9), Qt::LeftButton);
    app_test::DoubleClickRow(form.ListBoxEndB, 0);
    QVERIFY(form.Panel6->isVisible());
    QCOMPARE(form.CurrentArticle(), std::string("1"));
    const bool fails = Fails(damage) || damage == Damage::kHuge;
    QCOMPARE(capture.texts.size(), fails ? 1 : 0);
    if (fails) QVERIFY2(capture.texts[0].contains(QStringLiteral("1.txt")), qPrintable(capture.texts[0]));
    app_test::DoubleClickRow(form.ListBoxEndB, 0);
    QCOMPARE(capture.texts.size(), fails ? 1 : 0);
    ExpectNoPassword(capture);
    hook.Restore();
    StillRuns(form);
}

QTEST_MAIN(DataFolderWindowTest)
#include "data_folder_window_test.moc"
