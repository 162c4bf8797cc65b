// The three rules of the automatic look-up, in their order: a paragraph that
// is the word alone, else a paragraph that begins with the word, else the
// first occurrence anywhere. Each case runs on the fake view (whose display
// lines wrap on their own) and on the window-less DocumentView of the
// terminal tools.
#include "dictionary/find_in_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/document_view.h"
#include "platform/codepage.h"
#include "tests/dictionary/fake_rich_text_view.h"

namespace {

using dictionary::FindInView;
using test_support::FakeRichTextView;

std::string Cp1251(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

struct RuleCase {
    const char* description;
    std::string text;  // code page 1251, '\n' ends a paragraph
    std::string word;
    int expected;      // offset selected, -1 for none
};

std::vector<RuleCase> RuleCases() {
    return {
        // Rule 1: the heading, even where earlier paragraphs begin with the word.
        {"an example under an earlier entry begins with the word", "table\nthe ten tables\nthe\n[the]\n", "the", 21},
        {"the heading is the last paragraph, without a paragraph end", "table\nthe ten tables\nthe", "the", 21},
        {"letter case ignored", "go on\nGO\n", "go", 6},
        {"blanks and tabs at the heading's ends: the word itself is selected", "go on\n \t go \t\n", "go", 9},
        {"a no-break space at its end", "go on\ngo\xA0\n", "go", 6},
        {"Cyrillic letter case ignored", Cp1251("дом отдыха\nДОМ\n"), Cp1251("дом"), 11},
        {"the first of two headings", "turn\nturn\n", "turn", 0},
        {"a phrase as a heading", "ad hoc committee\nad hoc\n", "ad hoc", 17},
        {"a blank inside is not trimmed", "ad  hoc\nad hoc\n", "ad hoc", 8},
        {"a longer paragraph is not the word alone", "the end\nthen\nthe.\n", "the", 0},
        {"the word alone inside a longer word's paragraph does not count", "theatre\nthe\n", "the", 8},
        // Rule 2: no paragraph is the word alone.
        {"no heading: the paragraph that begins with the word", "abstract act\nact: deed\n", "act", 13},
        {"no heading: a paragraph start inside a longer word is skipped", "actor\nabstract\nact - deed\n", "act", 15},
        // Rule 3: no paragraph begins with it.
        {"no paragraph begins with it: the first occurrence", "abstract\nan act\n", "act", 5},
        {"no occurrence at all", "hello\n", "act", -1},
        {"an empty page", "", "act", -1},
    };
}

TEST(FindInViewRule, EachRuleInItsOrderOnTheFakeView) {
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.description);
        FakeRichTextView view(c.text);
        EXPECT_EQ(FindInView(view, c.word), c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(view.SelStart(), c.expected);
            EXPECT_EQ(platform::UpperCase1251(view.Selected()), platform::UpperCase1251(c.word));
        } else {
            EXPECT_EQ(view.SelStart(), 0);
            EXPECT_EQ(view.SelLength(), 0);
        }
    }
}

TEST(FindInViewRule, EachRuleInItsOrderOnTheDocumentView) {
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.description);
        dictionary::DocumentView view;
        view.LoadFromBytes(c.text);  // plain 1251 text: each line a paragraph
        EXPECT_EQ(FindInView(view, c.word), c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(view.SelLength(), static_cast<int>(c.word.size()));
        }
    }
}

// A heading that wraps on the screen is still one paragraph; a display line
// that holds the word alone inside a longer paragraph is not a heading.
TEST(FindInViewRule, ParagraphsNotDisplayLines) {
    {
        FakeRichTextView view("xxxx turn\nturn\n", 5);  // "xxxx " | "turn" on display lines
        EXPECT_EQ(FindInView(view, "turn"), 10);
    }
    {
        FakeRichTextView view("turn\n", 2);  // the heading itself wraps: "tu" | "rn"
        EXPECT_EQ(FindInView(view, "turn"), 0);
    }
}

struct RangeCase {
    const char* description;
    int start;
    int length;
    int expected;
};

// FindWholeParagraph returns the paragraph's start (blanks included), only
// for paragraphs starting at or after start whose word lies within the range.
TEST(FindInViewRule, FindWholeParagraphKeepsToItsRange) {
    const std::string text = "go\nto go\n  go\ngo";  // paragraphs at 0, 3, 9, 14
    const std::vector<RangeCase> cases = {
        {"from the top", 0, 100, 0},
        {"past the first paragraph's start", 1, 100, 9},
        {"a paragraph with blanks at its start: its own offset", 3, 100, 9},
        {"the range ends before the word", 3, 9, -1},
        {"the range ends just after the word", 3, 10, 9},
        {"the last paragraph", 10, 100, 14},
        {"an empty range", 0, 0, -1},
        {"a negative start counts from the top", -5, 100, 0},
    };
    FakeRichTextView view(text);
    dictionary::DocumentView document;
    document.LoadFromBytes(text);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(view.FindWholeParagraph("go", c.start, c.length), c.expected);
        EXPECT_EQ(document.FindWholeParagraph("go", c.start, c.length), c.expected);
    }
}

TEST(FindInViewRule, MatchWholeParagraphTrimsOnlyWhiteSpace) {
    struct Case {
        std::u16string paragraph;
        int expected;  // blanks before the word, -1 when the paragraph is not the word alone
    };
    const std::vector<Case> cases = {
        {u"Life", 0},      {u"\u2028life\u00A0", 1}, {u"\u3000\u2002LIFE\t\r", 2},
        {u"life.", -1},    {u"-life", -1},            {u"li fe", -1},
        {u"", -1},         {u"   ", -1},              {u"\u0416life", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dictionary::PageText::MatchWholeParagraph(c.paragraph, u"life"), c.expected);
    EXPECT_EQ(dictionary::PageText::MatchWholeParagraph(u" \u0416\u0418\u0417\u041D\u042C ", u"\u0436\u0438\u0437\u043D\u044C"), 1);
    EXPECT_EQ(dictionary::PageText::MatchWholeParagraph(u"", u""), -1);
}

}  // namespace
