// The archive password setting: dictionary.ini beside the executable.
#include <QTest>

#include "app/settings.h"
#include "tests/support/test_support.h"

// Qt Test runs the slot once per row of the function with the same name plus _data. Each row's
// text becomes a dictionary.ini in that run's own temporary directory, and the password read from
// there must equal the expected one.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void passwordComesFromTheIniOrTheDefault_data() {
        QTest::addColumn<QString>("ini");  // empty: no file at all
        QTest::addColumn<QString>("expected");
        const QString fallback = QString::fromLatin1(app::kDefaultArchivePassword);
        QTest::newRow("no file") << QString() << fallback;
        QTest::newRow("a password") << "[archive]\npassword=12345678901234567890\n" << "12345678901234567890";
        QTest::newRow("commas stay part of it") << "[archive]\npassword=a,b,c\n" << "a,b,c";
        QTest::newRow("empty value") << "[archive]\npassword=\n" << fallback;
        QTest::newRow("another section") << "[pages]\npassword=999\n" << fallback;
        QTest::newRow("not an ini file") << QString::fromLatin1("\x01\x02garbage") << fallback;
    }
    void passwordComesFromTheIniOrTheDefault() {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        test_support::TempDir dir;
        // Skipping the write keeps a missing file distinct from a file that is there but holds an
        // empty password, which has a row of its own.
        if (!ini.isEmpty()) test_support::WriteFile(dir / "dictionary.ini", ini.toStdString());
        QCOMPARE(QString::fromStdString(app::ArchivePassword(dir.Path().string())), expected);
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
