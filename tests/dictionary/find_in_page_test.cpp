/*
 * Checks two ways of finding a word in a page, using a fake view whose selection, scrolling and
 * focus can be read back. FindInView searches from the top and prefers a paragraph that begins
 * with the word. FindDialog2Find goes on from the current selection and reports a miss through the
 * callback it is given. Both return the offset of the hit, or -1, and leave the hit selected, so
 * the tests compare the return value and the state of the view.
 */
#include "dictionary/find_in_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/dictionary/fake_rich_text_view.h"

namespace {

using dictionary::FindDialog2Find;
using dictionary::FindDialogState;
using dictionary::FindInView;
using test_support::FakeRichTextView;

// Expected offsets count code page 1251 bytes, one per letter. In the Cyrillic look-up case the
// second paragraph therefore starts at 10; in UTF-8 it would start at 18.
std::string Cp1251(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// Lines "line 0" ... "line N-1", one per paragraph, with the word on line `at`.
std::string PageWithWordOnLine(int lines, int at, const std::string& word) {
    // The '\n' is added to both kinds of line, so a page of 80 lines has an empty 81st display
    // line at its end.
    std::string text;
    for (int i = 0; i < lines; ++i) text += (i == at ? word + " - a word" : "line " + std::to_string(i)) + "\n";
    return text;
}

struct LookUpCase {
    const char* description;
    std::string text;
    std::string word;
    int wrap_width;
    int expected;  // offset selected, -1 for none
};

TEST(FindInView, SelectsTheEntryOfTheWordRatherThanAnEarlierOccurrence) {
    // In the first case "act" also occurs at 5, inside "abstract", and at 14 as a word, yet 18 is
    // expected because the second paragraph starts there. In the wrapped case the width of 10 puts
    // "act" at the start of a display line at 10, which must not win over the paragraph at 19.
    const std::vector<LookUpCase> cases = {
        {"inside an earlier entry, then as its own entry", "abstract: not act\nact: deed\n", "act", 1000, 18},
        {"letter case ignored at the paragraph start", "see ACT\nAct: deed\n", "act", 1000, 8},
        {"Cyrillic letter case ignored", Cp1251("\xd0\xb4\xd0\xbe\xd0\xbc\xd0\xb8\xd0\xba \xd0\xb4\xd0\xbe\xd0\xbc\n\xd0\x94\xd0\x9e\xd0\x9c\n"),
         Cp1251("\xd0\xb4\xd0\xbe\xd0\xbc"), 1000, 10},
        {"the paragraph start must be a whole word", "actor: one who acts\nact: deed\n", "act", 1000, 20},
        {"a wrapped line start is not a paragraph start", "abcdefghi act more\nact: deed\n", "act", 10, 19},
        {"the first paragraph of the text counts", "act: deed\nabstract\n", "act", 1000, 0},
        {"no paragraph start: the first occurrence anywhere", "abstract\nan act\n", "act", 1000, 5},
        {"only a paragraph start inside a longer word: first anywhere", "actor\nabstract\n", "act", 1000, 0},
        {"no occurrence at all", "hello world\n", "act", 1000, -1},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.description);
        FakeRichTextView view(c.text, c.wrap_width);
        // A selection left over from before shows that the look-up replaces it, and on a miss
        // clears it.
        view.SetSelStart(3);
        view.SetSelLength(2);
        EXPECT_EQ(FindInView(view, c.word), c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(view.SelStart(), c.expected);
            EXPECT_EQ(view.SelLength(), static_cast<int>(c.word.size()));
            EXPECT_EQ(platform::UpperCase1251(view.Selected()), platform::UpperCase1251(c.word));
        } else {
            // Silent: the caret is back at the top and nothing is selected.
            EXPECT_EQ(view.SelStart(), 0);
            EXPECT_EQ(view.SelLength(), 0);
        }
        // Holds for a miss as well as for a hit.
        EXPECT_GE(view.FocusCount(), 1);
    }
}

TEST(FindInView, ScrollsTenLinesFurtherForAHitBelowLineTwenty) {
    struct Case {
        int line;
        int expected_top;  // with 17 visible lines
    };
    // A hit on line L needs top L - 16 to be visible (or 0); past line 20 the
    // view goes 10 lines further.
    const std::vector<Case> cases = {{3, 0}, {20, 4}, {21, 5 + 10}, {25, 9 + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("headword on line " + std::to_string(c.line));
        FakeRichTextView view(PageWithWordOnLine(80, c.line, "zebra"), 1000, 17);
        ASSERT_GE(FindInView(view, "zebra"), 0);
        EXPECT_EQ(view.LineFromChar(view.SelStart()), c.line);
        EXPECT_EQ(view.TopLine(), c.expected_top);
    }
}

TEST(FindInView, StartsFromTheTopWhateverWasSelected) {
    FakeRichTextView view("act one\nact two\n");
    // The caret is put one character into the second "act", so a search from there would find
    // nothing.
    view.SetSelStart(9);
    view.SetSelLength(3);
    EXPECT_EQ(FindInView(view, "act"), 0);
}

TEST(FindDialog2Find, StepsThroughTheOccurrencesThenSaysNotFound) {
    FakeRichTextView view("The Cat sat. A Cat ran.\n");
    FindDialogState dialog;
    dialog.find_text = "cat";
    std::vector<std::string> messages;
    const auto show = [&](const std::string& m) { messages.push_back(m); };

    // The calls are linked by the selection in the view. After the hit at 4 the next search has to
    // begin beyond it, or it would return 4 again instead of 15.
    EXPECT_EQ(FindDialog2Find(view, dialog, show), 4);
    EXPECT_EQ(view.Selected(), "Cat");
    EXPECT_EQ(FindDialog2Find(view, dialog, show), 15);
    EXPECT_EQ(view.Selected(), "Cat");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FindDialog2Find(view, dialog, show), -1);
    // Stops the test here if no message came, since messages[0] would then be out of range.
    ASSERT_EQ(messages.size(), 1u);
    // The message quotes the query as typed, "cat", not the "Cat" of the page.
    EXPECT_EQ(messages[0], Cp1251("\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe \"cat\"\xd0\xbd\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xb9\xd0\xb4\xd0\xb5\xd0\xbd\xd0\xbe\r"));
    // The selection stays on the last hit; there is no wrap-around.
    EXPECT_EQ(view.SelStart(), 15);
    EXPECT_EQ(view.SelLength(), 3);
}

TEST(FindDialog2Find, HonoursItsOptionsAndIgnoresTheDirection) {
    struct Case {
        const char* description;
        std::string text;
        std::string find;
        bool whole_word, match_case, down;
        int caret;
        int expected;
    };
    const std::vector<Case> cases = {
        {"match case skips Cat", "Cat cat\n", "cat", false, true, true, 0, 4},
        {"match case with an upper-case query", "Cat CAT\n", "CAT", false, true, true, 0, 4},
        {"match case with no exact form", "Cat\n", "cAt", false, true, true, 0, -1},
        {"whole word skips catalogue", "catalogue cat\n", "cat", true, false, true, 0, 10},
        {"whole word with no whole word", "catalogue\n", "cat", true, false, true, 0, -1},
        {"without whole word inside a word", "catalogue\n", "cat", false, false, true, 0, 0},
        {"up still searches forward from the caret", "cat one cat two\n", "cat", false, false, false, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        FakeRichTextView view(c.text);
        // Leaves an empty selection, so the search can match at the caret itself, as the
        // "catalogue" case with offset 0 needs. In the "up" case the caret at 2 is past the first
        // "cat", and the hit at 8 can only come from searching forward.
        view.SetSelStart(c.caret);
        // The flags are passed in a different order from the one in Case. All three are bool, so a
        // mix-up would still compile.
        FindDialogState dialog{c.find, c.down, c.whole_word, c.match_case};
        int messages = 0;
        EXPECT_EQ(FindDialog2Find(view, dialog, [&](const std::string&) { ++messages; }), c.expected);
        // A miss is reported exactly once and a hit not at all.
        EXPECT_EQ(messages, c.expected < 0 ? 1 : 0);
        if (c.expected >= 0) {
            EXPECT_EQ(view.SelStart(), c.expected);
        }
    }
}

TEST(FindDialog2Find, NotFoundMessageIsMadeOfTheFourPieces) {
    // The query goes in unchanged: an empty one leaves just the pair of quotes, and quotes inside
    // it are not escaped.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"cat", "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe \"cat\"\xd0\xbd\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xb9\xd0\xb4\xd0\xb5\xd0\xbd\xd0\xbe\r"},
        {"", "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe \"\"\xd0\xbd\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xb9\xd0\xb4\xd0\xb5\xd0\xbd\xd0\xbe\r"},
        {"a \"b\"", "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe \"a \"b\"\"\xd0\xbd\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xb9\xd0\xb4\xd0\xb5\xd0\xbd\xd0\xbe\r"},
    };
    for (const auto& [text, utf8] : cases) EXPECT_EQ(dictionary::NotFoundMessage(text), Cp1251(utf8));
}

}  // namespace
