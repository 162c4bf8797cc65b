/*
 * Checks the path, octal number and drive helpers and the opening of files, mostly by comparing
 * literal inputs with expected results. The drive tests put a scripted FakeDrive behind
 * DriveReadyServices, so that the loop of query, prompt and retry can run on a system without
 * drive letters, and then count the calls it received. The prompt hook outlives a single call, so
 * its test clears it at both ends. The opening test works on real files in a temporary directory.
 */
#include "unzip/file_helpers.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PathForms, SeparatorsAndTrailingBackslash) {
    EXPECT_EQ(unzip::ToBackslashes("a/b/c.txt"), "a\\b\\c.txt");
    EXPECT_EQ(unzip::ToBackslashes("//x\\y/"), "\\\\x\\y\\");
    EXPECT_EQ(unzip::ToBackslashes(""), "");
    EXPECT_EQ(unzip::AppendBackslash("C:\\x"), "C:\\x\\");
    EXPECT_EQ(unzip::AppendBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(unzip::AppendBackslash("x/"), "x/\\");  // only "\" counts as a separator here
    // An empty path stays empty, since a lone backslash would name the root instead.
    EXPECT_EQ(unzip::AppendBackslash(""), "");
}

TEST(PathForms, Extension) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // The extension keeps its dot and its case and starts at the last dot after the last
    // separator, so a.tar.uue gives .uue.
    const Case cases[] = {
        {"C:\\dict\\data\\page\\010.cd", ".cd"},
        {"C:x.UUE", ".UUE"},
        {"010", ""},
        {"dir.d\\name", ""},  // the dot of a folder is no extension
        {"dir.d/name", ""},
        {"a.tar.uue", ".uue"},
        {"x.", "."},
        {"folder\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unzip::ExtensionPart(c.path), c.extension) << c.path;
}

TEST(OemToAnsiPath, ConvertsCp866NamesAndSeparators) {
    // "Словарь/Буква.rtf" in code page 866, and the same in 1251 with "\".
    const std::string oem = "\x91\xab\xae\xa2\xa0\xe0\xec/\x81\xe3\xaa\xa2\xa0.rtf";
    const std::string ansi = "\xd1\xeb\xee\xe2\xe0\xf0\xfc\\\xc1\xf3\xea\xe2\xe0.rtf";
    EXPECT_EQ(unzip::OemToAnsiPath(oem), ansi);
    EXPECT_EQ(unzip::OemToAnsiPath("page/010.rtf"), "page\\010.rtf");
    EXPECT_EQ(unzip::OemToAnsiPath("010.rtf"), "010.rtf");
    EXPECT_EQ(unzip::OemToAnsiPath(""), "");
}

TEST(OctalToInt, DigitsOnlyOthersSkipped) {
    struct Case {
        // A std::string, because the row with a NUL must carry its length of 8; a char pointer
        // would end the text before that byte.
        std::string text;
        std::int32_t expected;
    };
    // Each octal digit adds three bits: 644 is 6*64 + 4*8 + 4 = 420, and 12a7 reads as 127, which
    // is 87. Eleven sevens make 33 one bits, of which the low 32 remain, hence -1.
    const Case cases[] = {
        {"0000644 ", 420},
        {std::string("0000644\0", 8), 420},
        {"12a7", 87},  // the letter is skipped, not a terminator
        {"", 0},
        {"89", 0},
        {" 1 0 ", 8},
        {"17777777777", 0x7FFFFFFF},
        {"37777777777", -1},         // 32 bits, wrapped like the register
        {"77777777777", -1},         // the top bits fall off
    };
    for (const Case& c : cases) EXPECT_EQ(unzip::OctalToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DriveReady, PathsOfThisSystemNeedNoDrive) {
    // Linux paths carry no drive letters: every path is ready at once.
    EXPECT_TRUE(unzip::DriveReady("data\\page\\010.cd"));
    EXPECT_TRUE(unzip::DriveReady("\\\\server\\share\\010.cd"));
    EXPECT_TRUE(unzip::DriveReady("/tmp/x"));
}

// Plays both the drive and the user: answers and replies are the script, queried and prompts the
// record. The lambdas from Services hold this, so the object must outlive them and stay at its
// address.
struct FakeDrive {
    std::vector<bool> answers;  // successive results of the volume query
    std::vector<platform::DrivePromptAnswer> replies;
    std::vector<char> queried;
    std::vector<std::string> prompts;

    unzip::DriveReadyServices Services() {
        unzip::DriveReadyServices s;
        s.paths_have_drive_letters = true;
        s.query_root = [this](char drive, std::string& error_text) {
            queried.push_back(drive);
            // The call is already recorded, so the size less one is its index. Beyond the script
            // the drive is not ready, and testing the size first keeps the index in range.
            const bool ok = queried.size() <= answers.size() && answers[queried.size() - 1];
            error_text = ok ? "" : "The device is not ready.";
            return ok;
        };
        s.ask = [this](const std::string& text) {
            prompts.push_back(text);
            // When the replies run out the answer is Cancel, because an endless Retry on an
            // unready drive would never let the loop finish.
            return prompts.size() <= replies.size() ? replies[prompts.size() - 1]
                                                    : platform::DrivePromptAnswer::Cancel;
        };
        return s;
    }
};

TEST(DriveReady, WindowsStyleDrivesAreQueriedAndPrompted) {
    using platform::DrivePromptAnswer;
    // The paths below use a small e, but the prompt shows a capital; the query's error text
    // follows after an empty line.
    const std::string prompt = "E:\\ is not accessible.\r\n\r\nThe device is not ready.";
    struct Case {
        const char* description;
        std::string path;
        std::vector<bool> answers;
        std::vector<DrivePromptAnswer> replies;
        bool expected;
        std::size_t queries;
        std::size_t prompts;
    };
    const Case cases[] = {
        {"a relative path is not tested", "data\\page\\010.cd", {}, {}, true, 0, 0},
        {"a network path is not tested", "\\\\server\\x", {}, {}, true, 0, 0},
        {"two characters are not tested", "e:", {}, {}, true, 0, 0},
        {"a ready drive", "e:\\x.cd", {true}, {}, true, 1, 0},
        {"Cancel gives false and asks once", "e:\\x.cd", {false}, {DrivePromptAnswer::Cancel}, false, 1, 1},
        {"Retry after the medium is in", "e:\\x.cd", {false, true}, {DrivePromptAnswer::Retry}, true, 2, 1},
        {"Retry twice, then Cancel", "e:\\x.cd", {false, false, false},
         {DrivePromptAnswer::Retry, DrivePromptAnswer::Retry, DrivePromptAnswer::Cancel}, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        FakeDrive fake{c.answers, c.replies, {}, {}};
        EXPECT_EQ(unzip::DriveReady(c.path, fake.Services()), c.expected);
        // Each failed query brings one prompt, and Cancel ends without another query: Retry,
        // Retry, Cancel makes 3 and 3, one Retry and then success 2 and 1.
        EXPECT_EQ(fake.queried.size(), c.queries);
        ASSERT_EQ(fake.prompts.size(), c.prompts);
        for (const std::string& text : fake.prompts) EXPECT_EQ(text, prompt);
        for (const char drive : fake.queried) EXPECT_EQ(drive, 'e');
    }
}

TEST(DriveReady, AFailingPromptCountsAsCancel) {
    FakeDrive fake{{false}, {}, {}, {}};
    unzip::DriveReadyServices services = fake.Services();
    // The body only throws, so without the written return type the lambda would return void and
    // not fit the field.
    services.ask = [](const std::string&) -> platform::DrivePromptAnswer {
        throw std::runtime_error("no window");
    };
    EXPECT_FALSE(unzip::DriveReady("c:\\x", services));
}

TEST(DrivePrompt, HookAnswersOrCancelWithoutOne) {
    platform::SetDrivePrompt({});
    EXPECT_EQ(platform::AskDrivePrompt("x"), platform::DrivePromptAnswer::Cancel);
    std::string seen;
    platform::SetDrivePrompt([&](const std::string& text) {
        seen = text;
        return platform::DrivePromptAnswer::Retry;
    });
    EXPECT_EQ(platform::AskDrivePrompt(unzip::DrivePromptText('q', "why")), platform::DrivePromptAnswer::Retry);
    EXPECT_EQ(seen, "Q:\\ is not accessible.\r\n\r\nwhy");
    // The hook refers to the local variable seen, so it must be removed before the test returns.
    platform::SetDrivePrompt({});
}

TEST(OpenFileForRead, OpensReadableFilesOnly) {
    test_support::TempDir dir;
    test_support::WriteFile(dir / "page" / "010.cd", "PK\x03\x04 page");
    // A path is the system's bytes, opened as it stands: "страница.cd" in
    // UTF-8 and the same word in 1251 bytes (not UTF-8) are two files.
    const std::string utf8_name = "\xd1\x81\xd1\x82\xd1\x80\xd0\xb0\xd0\xbd\xd0\xb8\xd1\x86\xd0\xb0.cd";
    const std::string cp1251_name = "\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0.cd";
    test_support::WriteFile(dir / utf8_name, "abc");
    test_support::WriteFile(dir / cp1251_name, "abcdefg");
    const std::string root = dir.Path().string();

    // The same object is used for the later opens without a close in between, so opening must also
    // replace a file already held.
    platform::ByteFile file;
    ASSERT_TRUE(unzip::OpenFileForRead(file, root + "/page/010.cd"));
    char buffer[16];
    ASSERT_EQ(file.Read(buffer, sizeof buffer), 9u);
    EXPECT_EQ(std::string(buffer, 4), "PK\x03\x04");

    ASSERT_TRUE(unzip::OpenFileForRead(file, root + "/" + utf8_name));
    EXPECT_EQ(file.Size(), 3);
    ASSERT_TRUE(unzip::OpenFileForRead(file, root + "/" + cp1251_name));
    EXPECT_EQ(file.Size(), 7);

    EXPECT_FALSE(unzip::OpenFileForRead(file, root + "/page/011.cd"));
    // The 7-byte file was still open before the failed attempt, so a failure must also let go of
    // the earlier file.
    EXPECT_FALSE(file.IsOpen());
    // Linux lets a folder be opened for reading, so success of the open call alone would not be
    // enough to refuse it.
    EXPECT_FALSE(unzip::OpenFileForRead(file, root + "/page"));  // a folder
    EXPECT_FALSE(unzip::OpenFileForRead(file, ""));
}

TEST(SystemPath, OnlyTheSeparatorChanges) {
    EXPECT_EQ(unzip::SystemPath("\\home\\u\\010.cd"), "/home/u/010.cd");
    // 1251 bytes, UTF-8 bytes and bytes of neither stay as they are.
    EXPECT_EQ(unzip::SystemPath("\\\xc7\xe0\\\xd0\x97\\\xff\xfe"), "/\xc7\xe0/\xd0\x97/\xff\xfe");
}

}  // namespace
