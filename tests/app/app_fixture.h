// Shared by the Qt tests of the window: a data folder built by mkdata from its
// sample (plus pages of our own, zipped with Info-ZIP zip -P), the message
// boxes captured instead of shown, and small helpers over the result lists.
#pragma once

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <map>
#include <string>

#include "app/message_box.h"
#include "dictionary/settings.h"
#include "platform/codepage.h"
#include "tests/support/test_support.h"

namespace app_test {

namespace fs = std::filesystem;

// The folder of a fake executable: <temp>/data/{cfg,page,term} as mkdata
// writes them.
class DataFolder {
public:
    DataFolder() : root_(dir_.Path().string() + "/") {
        const test_support::CommandResult made =
            test_support::Run({test_support::ToolPath("mkdata").string(), "--sample", "--out", root_ + "data"});
        ok_ = made.exit_code == 0;
        error_ = made.err;
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Root() const { return root_; }
    fs::path Path(const std::string& relative) const { return dir_.Path() / relative; }
    void Remove(const std::string& relative) { fs::remove_all(Path(relative)); }

    // data/page/<code>.cd holding <code>.rtf, encrypted with the default
    // password and deflated, as Info-ZIP zip makes it.
    bool WritePage(const std::string& code, const std::string& rtf) {
        const fs::path work = dir_.Path() / "zip-work";
        fs::create_directories(work);
        test_support::WriteFile(work / (code + ".rtf"), rtf);
        const fs::path archive = Path("data/page/" + code + ".cd");
        fs::remove(archive);
        const test_support::CommandResult zipped = test_support::Run(
            {"zip", "-q", "-j", "-P", dictionary::kDefaultArchivePassword, archive.string(), (work / (code + ".rtf")).string()});
        return zipped.exit_code == 0;
    }

    // Every file of the folder with its size and modification time.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot() const {
        std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
            if (entry.is_regular_file()) files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
        }
        return files;
    }

private:
    test_support::TempDir dir_;
    std::string root_;
    bool ok_ = false;
    std::string error_;
};

// An RTF page in code page 1251, one paragraph per line.
inline std::string RtfPage(const QStringList& paragraphs) {
    std::string body;
    for (const QString& paragraph : paragraphs) {
        for (const QChar c : paragraph) {
            if (c.unicode() < 128) {
                body += static_cast<char>(c.unicode());
            } else {
                const std::string utf8 = QString(c).toStdString();
                const std::optional<std::string> cp1251 = platform::Utf8ToCp1251(utf8);
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", cp1251 ? static_cast<unsigned char>((*cp1251)[0]) : '?');
                body += hex;
            }
        }
        body += "\\par\n";
    }
    return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\f0\\fs20\n" + body + "}";
}

inline QStringList Rows(const QListView* list) {
    QStringList rows;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) rows << model->index(row, 0).data().toString();
    return rows;
}

inline void DoubleClickRow(QListView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint centre = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// Captures the texts of the message boxes while it lives.
class MessageCapture {
public:
    MessageCapture() {
        app::SetMessageBoxHook([this](const QString& text) { texts << text; });
    }
    ~MessageCapture() { app::SetMessageBoxHook(nullptr); }
    QStringList texts;
};

}  // namespace app_test

#define REQUIRE_DATA(folder)                                                             \
    do {                                                                                 \
        if (!test_support::HaveCommand("zip")) QSKIP("the program zip is not installed"); \
        QVERIFY2((folder).Ok(), (folder).Error().c_str());                               \
    } while (0)
