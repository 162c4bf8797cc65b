/*
 * Checks how the archive password is taken from settings text and from a dictionary.ini inside a
 * folder. The text cases call the parser directly and compare two results, the optional password
 * and the problem message, because one text can give both. The folder cases write, replace or
 * remove dictionary.ini in a temporary folder and expect the default password when the file yields
 * none. The last test puts different kinds of file system objects at that path and checks the
 * problem reported for each.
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
        {"another section", "[pages]\npassword=999\n", nullptr, ""},
        {"a key before any section", "password=999\n[archive]\n", nullptr, ""},
        {"comment lines", "[archive]\n#password=1\n;password=2\n", nullptr, ""},
        {"no newline at the end", "[archive]\npassword=7", "7", ""},
        {"empty value", "[archive]\npassword=\n", nullptr, "line 2: the archive password is empty"},
        {"empty value after a good one", "[archive]\npassword=5\npassword= \n", "5", "line 3: the archive password is empty"},
        {"broken section line", "[archive\npassword=5\n", nullptr, "line 1: a section name lacks its ']'"},
        {"not a settings file", "\x01\x02garbage\n\xFF", nullptr, ""},
        {"empty text", "", nullptr, ""},
    };
    for (const auto& c : cases) {
        std::string problem;
        const auto password = ArchivePasswordFromIni(c.ini, &problem);
        // The branch is needed because building a std::string from nullptr is undefined.
        if (c.password) {
            EXPECT_EQ(password, std::optional<std::string>(c.password)) << c.description;
        } else {
            EXPECT_FALSE(password) << c.description;
        }
        EXPECT_EQ(problem, c.problem) << c.description;
        EXPECT_EQ(ArchivePasswordFromIni(c.ini), password) << c.description << ": the problem is optional";
    }
}

TEST(Settings, PasswordBesideAFolderFallsBackOnTheDefault) {
    test_support::TempDir dir;
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "no file";
    test_support::WriteFile(dir / "dictionary.ini", "[archive]\npassword=Secret-42\n");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), "Secret-42");
    test_support::WriteFile(dir / "dictionary.ini", "[archive]\npassword=\n");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "empty value";
    // The file has to go first, as a directory cannot be created under a name that a file holds.
    std::filesystem::remove(dir / "dictionary.ini");
    std::filesystem::create_directory(dir / "dictionary.ini");
    EXPECT_EQ(ArchivePasswordBeside(dir.Path()), kDefaultArchivePassword) << "a folder in place of the file";
    EXPECT_EQ(ArchivePasswordBeside(dir / "missing-folder"), kDefaultArchivePassword);
}

TEST(Settings, AFileThatIsThereButCannotBeReadIsAProblemNamingIt) {
    test_support::TempDir dir;
    const std::string path = (dir / "dictionary.ini").string();
    struct Row {
        const char* description;
        std::function<void()> make;
        std::string problem;  // empty: none
    };
    // A plain open of a FIFO for reading waits for a writer, and /dev/zero has no end, so these
    // rows also show that the lookup returns. The last two rows sit on both sides of the size
    // limit: kMaxSettingsBytes is accepted, one byte more is refused.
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
        // Clears what the previous row made, including a folder. A symbolic link is removed
        // itself, not its target, and a path that does not exist is no error.
        std::filesystem::remove_all(path);
        row.make();
        std::string problem;
        // With or without the trailing separator.
        for (const std::string& folder : {dir.Path().string(), dir.Path().string() + "/"}) {
            const std::string password = ArchivePasswordBeside(folder, &problem);
            EXPECT_EQ(problem, row.problem) << row.description;
            // The expected password hangs on the description text, so renaming that row breaks the
            // check. The file of exactly 1 MiB is one long comment line of semicolons, hence the
            // default password without a problem.
            EXPECT_EQ(password, std::string(row.description) == std::string("a readable file") ? "x"
                                                                                             : kDefaultArchivePassword)
                << row.description;
        }
    }
}

}  // namespace
