#include "unzip/file_helpers.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using unzip::MatchFileSpec;

TEST(PathForms, SeparatorsAndTrailingBackslash) {
    EXPECT_EQ(unzip::ToBackslashes("a/b/c.txt"), "a\\b\\c.txt");
    EXPECT_EQ(unzip::ToBackslashes("//x\\y/"), "\\\\x\\y\\");
    EXPECT_EQ(unzip::ToBackslashes(""), "");
    EXPECT_EQ(unzip::AppendBackslash("C:\\x"), "C:\\x\\");
    EXPECT_EQ(unzip::AppendBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(unzip::AppendBackslash("x/"), "x/\\");  // only "\" counts as a separator here
    EXPECT_EQ(unzip::AppendBackslash(""), "");
}

TEST(PathForms, Extension) {
    struct Case {
        const char* path;
        const char* extension;
    };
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

struct MatchCase {
    std::string name;
    std::string pattern;
    bool expected;
    const char* why;
};

TEST(MatchFileSpec, CasesOfTheMatchingRules) {
    const MatchCase cases[] = {
        {"010.rtf", "010.rtf", true, "equal"},
        {"010.RTF", "010.rtf", true, "case of a to z ignored"},
        {"README", "*.*", true, "the name gets .* appended"},
        {"a.txt", "*.", true, "the final dot is removed, leaving a lone star"},
        {"abc", "abc.", true, "the final dot is removed"},
        {"a?c", "abc", true, "wildcards work from either side"},
        {"abc", "a?c", true, "? in the pattern"},
        {"a/b.txt", "a\\b.txt", true, "separators unified"},
        {"", "*", true, "empty name against a leading star"},
        {"page\\010.rtf", "010.rtf", false, "the whole stored path is compared"},
        {"page\\010.rtf", "*010.rtf", true, "the star covers the directory"},
        {"a*c", "ab", false, "nothing left for the c"},
        {"", "", false, "both empty"},
        {"\xc0\xc1\xc2.rtf", "\xe0\xe1\xe2.rtf", false, "Cyrillic letters are not folded"},
        {"\xc0\xc1\xc2.rtf", "\xc0\xc1\xc2.RTF", true, "Cyrillic equal, Latin folded"},
        {"*", "", true, "a star name against an empty pattern"},
        {"**", "", true, "only stars remain in the name"},
        {"*x", "", false, "a leading star, but the x remains"},
        {"", "*x", false, "a leading star, but the x remains"},
        {"", "**", true, "only stars remain in the pattern"},
        {"", "*.*", true, "the empty name gets .* appended"},
        {"x*..", "xy*q", false, "the rest after the star, \".\", loses its dot; *q then leaves q alone"},
        {"x", "", false, "a plain name against an empty pattern"},
        {"", "?", false, "an empty name needs a leading star"},
        {"abc", "*", true, "a lone star takes everything"},
        {"a", "a*", true, "a trailing star may cover nothing"},
        {"a", "a*b", false, "the b after the star is missing"},
        {"abcbd", "*b*d", true, "the second star finds the later b"},
        {"abcbe", "*b*d", false, "no d anywhere"},
        {"ab", "abc", false, "the pattern goes on"},
        {"abc", "ab", false, "the name goes on"},
        {"README", "*", true, "no .* in the pattern, nothing appended"},
        {"README", "*.txt", false, "no extension to match"},
        {"a.", "a", true, "the final dot of the name is removed"},
        {"a..", "a", false, "only one final dot goes at the top level"},
        {"a..", "a*", true, "the star then reaches the remaining dot"},
        {"{}[]", "{}[]", true, "punctuation compared byte for byte"},
        {"a[b", "A[B", true, "only letters fold"},
        {"a@b", "A`B", false, "@ and ` are not letters"},
        {"010.rtf", "0?0.*", true, "both wildcards"},
        {"dir\\", "dir", false, "a separator is an ordinary character"},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected)
            << "name \"" << c.name << "\", pattern \"" << c.pattern << "\": " << c.why;
    }
}

// The steps of the rule written down plainly: strings copied at every try,
// nothing remembered. Exponential in the number of stars, so only for short
// texts; the routine under test must give the same answer everywhere.
bool PlainMatch(std::string a, std::string b) {
    for (char& c : a)
        if (c == '/') c = '\\';
    for (char& c : b)
        if (c == '/') c = '\\';
    if (!a.empty() && a.back() == '.')
        a.pop_back();
    else if (a.find('.') == std::string::npos && b.find(".*") != std::string::npos)
        a += ".*";
    if (!b.empty() && b.back() == '.')
        b.pop_back();
    else if (b.find('.') == std::string::npos && a.find(".*") != std::string::npos)
        b += ".*";
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    bool result = true;
    std::size_t i = 0, j = 0;
    if (a.empty())
        result = !b.empty() && b[0] == '*';  // then on to the final check
    else if (b.empty())
        result = a[0] == '*';
    while (result && i < a.size() && j < b.size()) {
        if (a[i] == '?' || b[j] == '?') {
            ++i, ++j;
        } else if (a[i] == '*') {
            ++i;
            if (i == a.size()) {
                j = b.size();
            } else {
                bool found = false;
                for (std::size_t k = j; k < b.size() && !found; ++k) found = PlainMatch(a.substr(i), b.substr(k));
                if (found) i = a.size(), j = b.size();
                else result = false;
            }
        } else if (b[j] == '*') {
            ++j;
            if (j == b.size()) {
                i = a.size();
            } else {
                bool found = false;
                for (std::size_t k = i; k < a.size() && !found; ++k) found = PlainMatch(a.substr(k), b.substr(j));
                if (found) i = a.size(), j = b.size();
                else result = false;
            }
        } else if (fold(a[i]) == fold(b[j])) {
            ++i, ++j;
        } else {
            result = false;
        }
    }
    if (result && i == a.size()) {
        while (j < b.size() && b[j] == '*') ++j;
        if (j < b.size()) result = false;
    }
    if (result && j == b.size()) {
        while (i < a.size() && a[i] == '*') ++i;
        if (i < a.size()) result = false;
    }
    return result;
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnRandomTexts) {
    // Few letters, many dots and wildcards, so that the dot rules and the
    // star tries meet in every combination.
    const std::string alphabet = "aAb.*?\\/";
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> length(0, 7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    auto text = [&] {
        std::string s(length(random), ' ');
        for (char& c : s) c = alphabet[letter(random)];
        return s;
    };
    int disagreements = 0;
    for (int n = 0; n < 200000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = text();
        const bool expected = PlainMatch(name, pattern);
        if (MatchFileSpec(name, pattern) != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected;
        }
    }
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnLongTexts) {
    // Texts of 50 to 90 characters, on both sides of the 64-character width
    // at which the table changes its form, the pattern made from the name
    // (so that matches are common) with a few "?" and at most two stars.
    std::mt19937 random(16);
    std::uniform_int_distribution<std::size_t> length(50, 90);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "aAbB.";
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name(length(random), ' ');
        for (char& c : name) c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        std::string pattern;
        int stars = 0;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int roll = percent(random);
            if (roll < 8) {
                pattern += '?';
            } else if (roll < 11 && stars < 2) {
                pattern += '*';
                ++stars;
                i += static_cast<std::size_t>(percent(random) % 12);  // the run the star stands for
            } else if (roll < 13) {
                pattern += 'b';  // a likely mismatch
            } else {
                pattern += name[i];
            }
        }
        if (percent(random) < 30) pattern += '.';
        if (percent(random) < 10) name += '.';
        if (percent(random) < 50) std::swap(name, pattern);
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected;
        }
    }
    EXPECT_GT(matches, 100);  // both answers well represented
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnTextsEndingInDots) {
    // Each try one level deeper removes one more final dot: texts with
    // several final dots (and no ".*", which takes another way), short ones
    // with many stars and long ones with few.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> percent(0, 99);
    auto text = [&](std::size_t length, const std::string& alphabet, int stars) {
        std::string s;
        while (s.size() < length) {
            char c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
            if (c == '*' && stars-- <= 0) c = 'a';
            if (c == '*' && !s.empty() && s.back() == '.') c = '?';
            s += c;
        }
        s += std::string(static_cast<std::size_t>(percent(random) % 5), '.');
        return s;
    };
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 60000 && disagreements < 10; ++n) {
        const bool long_texts = n % 10 == 0;
        const std::size_t length = long_texts ? 40 + static_cast<std::size_t>(percent(random) % 20)
                                              : static_cast<std::size_t>(percent(random) % 8);
        const int stars = long_texts ? 2 : 8;
        const std::string name = text(length, long_texts ? "aab?*" : "ab.*?", stars);
        const std::string pattern = percent(random) < 50 ? text(length, "ab.*?", stars) : name;
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected;
        }
    }
    EXPECT_GT(matches, 1000);
}

// Texts with ".*" on either side, where the dot rules append ".*" to
// remainders: short texts of dots, stars and "?" around the pair ".*",
// against the plain rule; the table over remainders alone as well, which
// decides every pair when asked.
TEST(MatchFileSpec, AgreesWithThePlainRuleOnTextsWithDotStar) {
    std::mt19937 random(1612);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "a.*?.*b..A";
    auto text = [&] {
        std::string s;
        const std::size_t length = static_cast<std::size_t>(percent(random) % 9);
        while (s.size() < length) {
            if (percent(random) < 20) s += ".*";
            else s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        }
        if (percent(random) < 25) s += std::string(1 + static_cast<std::size_t>(percent(random) % 3), '.');
        return s;
    };
    int disagreements = 0, matches = 0, with_dot_star = 0;
    for (int n = 0; n < 200000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = percent(random) < 15 ? name : text();
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        with_dot_star += name.find(".*") != std::string::npos || pattern.find(".*") != std::string::npos;
        const bool got = MatchFileSpec(name, pattern);
        const bool table = unzip::detail::MatchFileSpecByTailTable(name, pattern);
        if (got != expected || table != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected
                          << ", MatchFileSpec " << got << ", the table " << table;
        }
    }
    EXPECT_GT(matches, 10000);
    EXPECT_GT(with_dot_star, 100000);
}

// The same on texts of every kind, including those the other tables decide.
TEST(MatchFileSpec, TheTailTableAgreesWithThePlainRuleOnAnyText) {
    const std::string alphabet = "aAb.*?\\/";
    std::mt19937 random(18122026);
    std::uniform_int_distribution<std::size_t> length(0, 7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    auto text = [&] {
        std::string s(length(random), ' ');
        for (char& c : s) c = alphabet[letter(random)];
        return s;
    };
    int disagreements = 0;
    for (int n = 0; n < 100000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = text();
        const bool expected = PlainMatch(name, pattern);
        if (unzip::detail::MatchFileSpecByTailTable(name, pattern) != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected;
        }
    }
}

// Long texts with ".*", too long for the plain rule: the table against the
// memoised search over remainders, two independent ways to the same answer.
TEST(MatchFileSpec, LongTextsWithDotStarAgreeWithTheSearch) {
    std::mt19937 random(2512);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name;
        const std::size_t length = 30 + static_cast<std::size_t>(percent(random) % 90);
        while (name.size() < length) {
            const int roll = percent(random);
            name += roll < 15 ? "*" : roll < 22 ? ".*" : roll < 30 ? "." : roll < 36 ? "?" : roll < 70 ? "a" : "b";
        }
        std::string pattern;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int roll = percent(random);
            if (roll < 6) pattern += '?';
            else if (roll < 9) pattern += ".*";
            else if (roll < 12) pattern += '*', i += static_cast<std::size_t>(percent(random) % 8);
            else if (roll < 14) pattern += 'b';
            else pattern += name[i];
        }
        if (percent(random) < 20) pattern += "..";
        if (percent(random) < 50) std::swap(name, pattern);
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) {
            ++disagreements;
            ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected;
        }
    }
    EXPECT_GT(matches, 300);
}

TEST(MatchFileSpec, ManyStarsOnBothSidesStillFinish) {
    // Tried naively this pair takes on the order of 2^100 steps. The x at the
    // end of the name has nothing in the pattern to meet but stars,
    // after which the pattern still needs its y.
    std::string name, pattern;
    for (int i = 0; i < 120; ++i) name += "a*";
    name += "x";
    for (int i = 0; i < 100; ++i) pattern += "*a";
    EXPECT_FALSE(MatchFileSpec(name, pattern + "y"));
    EXPECT_TRUE(MatchFileSpec(name, pattern + "*"));

    // A stored name may hold 65535 bytes; each star nests one more try, far
    // deeper than a thread's stack would take as plain recursion.
    const std::string stars(65535, '*');
    EXPECT_TRUE(MatchFileSpec(stars, "010.rtf"));
    EXPECT_FALSE(MatchFileSpec(stars.substr(1) + "x", "010.rtf"));  // no x to meet

    // The same with ".*" among the stars, where the dot rules extend
    // remainders: a long name against the memoised search, and the longest
    // name (runs of stars longer than any pattern, so it answers as the
    // shorter one does) within the table's bounds.
    for (const std::string pattern : {"010.rtf", "*.*", "0?0.rt*", "x"}) {
        SCOPED_TRACE(pattern);
        auto name = [](std::size_t length) {
            std::string text(length, '*');
            text[length / 3] = '.';
            text[2 * length / 3] = '.';
            return text + "x.";
        };
        const bool result = MatchFileSpec(name(3000), pattern);
        EXPECT_EQ(result, unzip::detail::MatchFileSpecBySearch(name(3000), pattern));
        EXPECT_EQ(MatchFileSpec(name(65530), pattern), result);
    }
}

TEST(OctalToInt, DigitsOnlyOthersSkipped) {
    struct Case {
        std::string text;
        std::int32_t expected;
    };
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
            const bool ok = queried.size() <= answers.size() && answers[queried.size() - 1];
            error_text = ok ? "" : "The device is not ready.";
            return ok;
        };
        s.ask = [this](const std::string& text) {
            prompts.push_back(text);
            return prompts.size() <= replies.size() ? replies[prompts.size() - 1]
                                                    : platform::DrivePromptAnswer::Cancel;
        };
        return s;
    }
};

TEST(DriveReady, WindowsStyleDrivesAreQueriedAndPrompted) {
    using platform::DrivePromptAnswer;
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
        EXPECT_EQ(fake.queried.size(), c.queries);
        ASSERT_EQ(fake.prompts.size(), c.prompts);
        for (const std::string& text : fake.prompts) EXPECT_EQ(text, prompt);
        for (const char drive : fake.queried) EXPECT_EQ(drive, 'e');
    }
}

TEST(DriveReady, AFailingPromptCountsAsCancel) {
    FakeDrive fake{{false}, {}, {}, {}};
    unzip::DriveReadyServices services = fake.Services();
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
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(unzip::OpenFileForRead(file, root + "/page"));  // a folder
    EXPECT_FALSE(unzip::OpenFileForRead(file, ""));
}

TEST(SystemPath, OnlyTheSeparatorChanges) {
    EXPECT_EQ(unzip::SystemPath("\\home\\u\\010.cd"), "/home/u/010.cd");
    // 1251 bytes, UTF-8 bytes and bytes of neither stay as they are.
    EXPECT_EQ(unzip::SystemPath("\\\xc7\xe0\\\xd0\x97\\\xff\xfe"), "/\xc7\xe0/\xd0\x97/\xff\xfe");
}

}  // namespace
