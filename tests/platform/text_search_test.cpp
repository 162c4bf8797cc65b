/*
 * Checks case folding, letter classification and substring search over UTF-16 text, and that the
 * committed character tables still match their generator. The search cases are rows of one table,
 * decoded from UTF-8 and run through a single loop, so a new case needs only a new row. The table
 * test runs python3 and skips itself when that Python carries another Unicode version.
 */
#include "platform/text_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/code_page_decoder.h"
#include "tests/support/test_support.h"

namespace {

using platform::FindInText;
using platform::TextSearchOptions;

// 65001 is the code page number of UTF-8. Offsets in the cases therefore count UTF-16 units, not
// bytes: in "Привет, МИР" the hit is at 8, though the letters before it take two bytes each.
std::u16string U(std::string_view utf8) { return platform::DecodeCodePage(utf8, 65001); }

struct Case {
    const char* description;
    const char* text;     // UTF-8
    const char* pattern;  // UTF-8
    long long start;
    // Counted from start, and a hit must lie wholly inside: in "xx cat" the hit at 3 ends at 6, so
    // a length of 5 from 0 misses it.
    long long length;
    // The neighbours that decide this are taken from the whole text, not just the range: in "cats"
    // with length 3, the s at index 3 still rules the hit out.
    bool whole_word;
    bool match_case;
    // Index from the beginning of the text, not from start, or -1 for no hit: "cat cat" searched
    // from 1 gives 4.
    int expected;
};

// The LLONG_MAX row starts at 2, so a plain start + length would overflow a signed 64-bit sum; the
// search must bound the range without it.
const Case kCases[] = {
    {"Latin case ignored", "The Cat sat", "cat", 0, 100, false, false, 4},
    {"match case: cat is not Cat", "The Cat sat", "cat", 0, 100, false, true, -1},
    {"match case finds the same case", "The Cat sat cat", "cat", 0, 100, false, true, 12},
    {"Cyrillic case ignored", "Привет, МИР", "мир", 0, 100, false, false, 8},
    {"Cyrillic Ё and ё", "ЁЛКА", "ёлка", 0, 100, false, false, 0},
    {"Cyrillic match case", "МИР мир", "мир", 0, 100, false, true, 4},
    {"Greek final sigma folds with sigma", "ΟΔΟΣ", "οδος", 0, 100, false, false, 0},
    {"Latin-1 letters fold", "CAFÉ", "café", 0, 100, false, false, 0},
    {"inside a word without whole word", "catalogue", "cat", 0, 100, false, false, 0},
    {"whole word: cat is not in catalogue", "catalogue", "cat", 0, 100, true, false, -1},
    {"whole word skips an inner hit for a later one", "catalogue cat", "cat", 0, 100, true, false, 10},
    {"whole word against punctuation", "(cat).", "cat", 0, 100, true, false, 1},
    {"whole word against digits", "3cat cat4 cat", "cat", 0, 100, true, false, 10},
    {"whole word against Cyrillic letters", "кот котик", "кот", 0, 100, true, false, 0},
    {"whole word: a Cyrillic letter is a letter", "котик", "кот", 0, 100, true, false, -1},
    {"whole word at the text's ends", "cat", "cat", 0, 3, true, false, 0},
    {"whole word looks beyond the range's end", "cats", "cat", 0, 3, true, false, -1},
    {"whole word looks before the start", "xcat", "cat", 1, 3, true, false, -1},
    {"whole word: a paragraph end separates", "a\ncat\nb", "cat", 0, 100, true, false, 2},
    {"from a start offset", "cat cat", "cat", 1, 100, false, false, 4},
    {"start on the hit", "cat cat", "cat", 4, 3, false, false, 4},
    {"the hit must end within the range", "xx cat", "cat", 0, 5, false, false, -1},
    {"a range running past the end", "xx cat", "cat", 2, 1000, false, false, 3},
    {"a range at the type's limit", "xx cat", "cat", 2, LLONG_MAX, false, false, 3},
    {"no hit", "dog", "cat", 0, 100, false, false, -1},
    {"empty pattern finds nothing", "dog", "", 0, 100, false, false, -1},
    {"start past the end", "cat", "cat", 5, 100, false, false, -1},
    {"negative start counts from 0", "cat", "cat", -4, 100, false, false, 0},
    {"negative length finds nothing", "cat", "cat", 0, -1, false, false, -1},
    {"pattern longer than the text", "ca", "cat", 0, 100, false, false, -1},
    {"a search across a line break", "a\u2028b", "a\u2028b", 0, 10, false, false, 0},
};

TEST(TextSearch, Cases) {
    for (const auto& c : kCases) {
        // The options are filled by position, whole_word before match_case. Both are bool, so
        // swapping them would still compile.
        EXPECT_EQ(FindInText(U(c.text), U(c.pattern), c.start, c.length, TextSearchOptions{c.whole_word, c.match_case}),
                  c.expected)
            << c.description;
    }
}

TEST(TextSearch, FoldCaseAndLetters) {
    EXPECT_EQ(platform::FoldCase(u'A'), u'a');
    EXPECT_EQ(platform::FoldCase(u'Я'), u'я');
    EXPECT_EQ(platform::FoldCase(u'Ї'), u'ї');
    // A letter already in lower case, like a character without case, must come back unchanged.
    EXPECT_EQ(platform::FoldCase(u'я'), u'я');
    EXPECT_EQ(platform::FoldCase(u'1'), u'1');
    EXPECT_TRUE(platform::IsLetterOrDigit(u'ж'));
    EXPECT_TRUE(platform::IsLetterOrDigit(u'٣'));  // an Arabic-Indic digit
    EXPECT_TRUE(platform::IsLetterOrDigit(u'中'));
    EXPECT_FALSE(platform::IsLetterOrDigit(u'-'));
    EXPECT_FALSE(platform::IsLetterOrDigit(u'«'));
    EXPECT_FALSE(platform::IsLetterOrDigit(char16_t{0x2028}));
    EXPECT_FALSE(platform::IsLetterOrDigit(u'_'));
}

// The case and letter tables come from tools/gen_text_tables.py; regenerating
// them with a Python of the same Unicode version gives the committed file.
TEST(TextSearch, TablesMatchTheirGenerator) {
    // end='' drops the newline, so the version can be placed directly inside the parentheses
    // searched for below.
    const auto version = test_support::Run(
        {"python3", "-c", "import unicodedata; print(unicodedata.unidata_version, end='')"});
    ASSERT_EQ(version.exit_code, 0) << version.err;
    const std::string committed =
        test_support::ReadFile(test_support::SourceDir() / "platform/text_search_tables.inc");
    // Another Unicode version can classify or fold characters differently, so a mismatch there
    // would not show that the committed file is stale.
    if (committed.find("(Unicode " + version.out + ")") == std::string::npos)
        GTEST_SKIP() << "python3 has Unicode " << version.out << ", the tables another version";
    const auto generated =
        test_support::Run({"python3", (test_support::SourceDir() / "tools/gen_text_tables.py").string()});
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    // The generator writes the table to standard output, and the comparison is exact, so even a
    // change in spacing or in its header fails.
    EXPECT_EQ(generated.out, committed);
}

}  // namespace
