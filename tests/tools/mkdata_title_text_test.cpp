// The title line of the splash and about pictures: initials stay with the
// name when the line wraps.
//
// mkdata is a program, not a library, so its pure source file is compiled
// into this test directly.
#include "tools/mkdata/title_text.cpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeepInitialsTogether, JoinsInitialsToTheNameAndNothingElse) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        // The Mueller title: the space before "В." may still break.
        {"Англо-русский словарь В. К. Мюллера", "Англо-русский словарь В.\u00A0К.\u00A0Мюллера"},
        {"V. K. Mueller's English-Russian dictionary", "V.\u00A0K.\u00A0Mueller's English-Russian dictionary"},
        {"Ё. Ёлкин", "Ё.\u00A0Ёлкин"},
        // A period after a word, a lower-case letter or a capital inside a word is no initial.
        {"Словарь. Издание 7", "Словарь. Издание 7"},
        {"см. тж. go", "см. тж. go"},
        {"No. 1", "No. 1"},
        {"АБ. В", "АБ. В"},
        // Ends: an initial at the very end, a lone period, empty text.
        {"Мюллер В.", "Мюллер В."},
        {". ", ". "},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mkdata::KeepInitialsTogether(c.title), c.expected) << c.title;
    }
}

TEST(KeepInitialsTogether, LeavesTextThatIsNotUtf8Unchanged) {
    const std::string bytes = "\xC2\xC5\xCB. \xCA. \xFF";  // code page 1251, not UTF-8
    EXPECT_EQ(mkdata::KeepInitialsTogether(bytes), bytes);
}

}  // namespace
