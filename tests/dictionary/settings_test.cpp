/*
 * Checks how the archive password is read, first from INI text alone and then from a
 * dictionary.ini inside a folder. The text reader returns an optional password and reports the
 * first problem through an optional out parameter, so a password and a problem can come together.
 * The folder reader gives back a plain string, with the default password wherever the file
 * supplies none. The last test puts unusual things at the file's path and checks that the problem
 * names that path.
 */
#include "dictionary/settings.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using dictionary::ArchivePasswordBeside;
using dictionary::ArchivePasswordFromIni;
using dictionary::kDefaultArchivePassword;

TEST(Settings, PasswordFromIniText) {
    struct Case {
        const char* description;
        const char* ini;
        const char* password;  // nullptr: the text sets none
        const char* problem;   // "" when there is none
    } const cases[] = {
        {"plain", "[archive]\npassword=12345678901234567890\n", "12345678901234567890", ""},
        {"CR LF, blanks and letter case", "; comment\r\n[ ARCHIVE ]\r\n  Password =  99887766 \r\n", "99887766", ""},
        {"commas and quotes are part of it", "[archive]\npassword=a,b \"c\"\n", "a,b \"c\"", ""},
        {"the last value wins", "[archive]\npassword=1\npassword=2\n", "2", ""},
        {"bytes stay as they are", "[archive]\npassword=\xD0\x9A\xEA\n", "\xD0\x9A\xEA", ""},
        {"another section", "[pages]\npassword=999\n", nullptr,
         "line 1: unknown section 'pages' (the one section is [archive])"},
        {"a key before any section", "password=999\n[archive]\n", nullptr,
         "line 1: the key 'password' comes before any section"},
        {"an unknown key beside the password", "[archive]\npasword=Secret-1\npassword=2\n", "2",
         "line 2: unknown key 'pasword' in [archive] (the one key is password)"},
        {"a line that is no key", "[archive]\nSecret-1\n", nullptr,
         "line 2: neither a section, a key=value line nor a comment"},
        {"a name that is not ASCII is not echoed", "[\xD0\xB0\xD1\x80]\n", nullptr,
         "line 1: unknown section (a name that is not plain ASCII) (the one section is [archive])"},
        {"the first problem is told", "[x]\n[archive]\nk=1\n", nullptr,
         "line 1: unknown section 'x' (the one section is [archive])"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[archive]\npassword=77\n", "77", ""},
        {"mark and CR LF", "\xEF\xBB\xBF; made on Windows\r\n[Archive]\r\npassword=78\r\n", "78", ""},
        {"a mark only at the start", "[archive]\n\xEF\xBB\xBFpassword=79\n", nullptr,
         "line 2: unknown key (a name that is not plain ASCII) in [archive] (the one key is password)"},
        {"a UTF-16 mark is not understood", "\xFF\xFE[", nullptr,
         "line 1: neither a section, a key=value line nor a comment"},
        {"comment lines", "[archive]\n#password=1\n;password=2\n", nullptr, ""},
        {"no newline at the end", "[archive]\npassword=7", "7", ""},
        {"empty value", "[archive]\npassword=\n", nullptr, "line 2: the archive password is empty"},
        {"empty value after a good one", "[archive]\npassword=5\npassword= \n", "5", "line 3: the archive password is empty"},
        {"broken section line", "[archive\npassword=5\n", nullptr, "line 1: a section name lacks its ']'"},
        {"not a settings file", "\x01\x02garbage\n\xFF", nullptr,
         "line 1: neither a section, a key=value line nor a comment"},
        {"empty text", "", nullptr, ""},
    };
    for (const auto& c : cases) {
        // A fresh string per case, so a message left by the case before cannot pass for this
        // one's.
        std::string problem;
        const auto password = ArchivePasswordFromIni(c.ini, &problem);
        // No message holds a value of the file.
        EXPECT_EQ(problem.find("Secret"), std::string::npos) << c.description;
        // The expected text is wrapped in an optional string, so one comparison covers both that a
        // password was found and what its bytes are.
        if (c.password) {
            EXPECT_EQ(password, std::optional<std::string>(c.password)) << c.description;
        } else {
            EXPECT_FALSE(password) << c.description;
        }
        EXPECT_EQ(problem, c.problem) << c.description;
        EXPECT_EQ(ArchivePasswordFromIni(c.ini), password) << c.description << ": the problem is optional";
    }
}

// The steps share one folder and keep changing the same file, so their order matters: the check
// for a missing file has to come before the first write.
TEST(Settings, PasswordBesideAFolderFallsBackOnTheDefault) {
    test_support::TempDir dir;
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "no file";
    test_support::WriteFile(dir / "dictionary.ini", "[archive]\npassword=Secret-42\n");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), "Secret-42");
    {
        // A mark, CR LF, and a key not understood: what the file sets holds,
        // and the problem names the file and the line.
        test_support::WriteFile(dir / "dictionary.ini", "\xEF\xBB\xBF[archive]\r\npassword=Secret-43\r\nzoom=2\r\n");
        std::string problem;
        EXPECT_EQ(ArchivePasswordBeside(dir.Path(), &problem), "Secret-43");
        EXPECT_EQ(problem, (dir / "dictionary.ini").string() + ":3: unknown key 'zoom' in [archive] (the one key is password)");
    }
    // The two passwords read before must leave no trace: an empty value gives the default, not
    // Secret-43.
    test_support::WriteFile(dir / "dictionary.ini", "[archive]\npassword=\n");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "empty value";
    // The file must go first, since a folder cannot be created under a name that a file already
    // holds.
    std::filesystem::remove(dir / "dictionary.ini");
    std::filesystem::create_directory(dir / "dictionary.ini");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "a folder in place of the file";
    EXPECT_EQ(ArchivePasswordBeside(dir / "missing-folder"), kDefaultArchivePassword);
}

TEST(Settings, AFileThatIsThereButCannotBeReadIsAProblemNamingIt) {
    test_support::TempDir dir;
    const std::string path = (dir / "dictionary.ini").string();
    // make puts something at path, and problem is the full message expected for it. An empty
    // problem does not mean a password was found: a missing file is no problem either.
    struct Row {
        const char* description;
        std::function<void()> make;
        std::string problem;  // empty: none
    };
    // Opening a FIFO to read can block until a writer comes, and /dev/zero has no end, so a reader
    // that did not check the kind of file first could hang here. The link is judged by what it
    // leads to. The size limit is inclusive: kMaxSettingsBytes passes and one byte more is
    // refused. A file of semicolons is a single comment line, so the accepted one gives neither
    // password nor problem.
    const Row rows[] = {
        {"no file", [] {}, ""},
        {"a readable file", [&] { test_support::WriteFile(path, "[archive]\npassword=x\n"); }, ""},
        {"a folder", [&] { std::filesystem::create_directory(path); }, path + ": a folder, not a file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         path + ": not a regular file (a FIFO, a device or a socket)"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         path + ": not a regular file (a FIFO, a device or a socket)"},
        {"one byte past 1 MiB",
         [&] { test_support::WriteFile(path, std::string(dictionary::kMaxSettingsBytes + 1, ';')); },
         path + ": larger than 1 MiB"},
        {"exactly 1 MiB", [&] { test_support::WriteFile(path, std::string(dictionary::kMaxSettingsBytes, ';')); }, ""},
    };
    for (const Row& row : rows) {
        // The row before may have left a file, a folder, a FIFO or a link. remove_all clears each
        // of them, removes a link without touching its target, and accepts a path where nothing
        // exists.
        std::filesystem::remove_all(path);
        row.make();
        std::string problem;
        // With or without the trailing separator.
        for (const std::string& folder : {dir.Path().string(), dir.Path().string() + "/"}) {
            const std::string password = ArchivePasswordBeside(folder, &problem);
            // The expected path has a single separator, so the folder given with a trailing slash
            // must not yield a doubled one in the message.
            EXPECT_EQ(problem, row.problem) << row.description;
            // The row that sets a password is picked by its description, so renaming that row
            // means changing this line too. The other rows expect the default.
            EXPECT_EQ(password, std::string(row.description) == std::string("a readable file") ? "x"
                                                                                             : kDefaultArchivePassword)
                << row.description;
        }
    }
}

}  // namespace
