// What «Произнести» speaks: English text only, the selection before the
// caret, and the headword of the entry that holds the caret.
#include "dictionary/pronunciation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dictionary::HeadwordIndex;
using dictionary::WordTable;

WordTable Words(const std::vector<std::string>& headwords) {
    WordTable words;
    for (std::size_t line = 0; line < headwords.size(); ++line) {
        words.SetCell(line, WordTable::kHeadword, headwords[line]);
        words.SetCell(line, WordTable::kPageCode, "030");
    }
    return words;
}

// A page as the view holds it: paragraphs joined by '\n'.
const std::u16string kPage =
    u"C\n"                                    // 0: the letter's heading (a headword too)
    u"cat\n"                                  // 2
    u"[kæt] n.\n"                             // 6
    u"1) кошка, кот\n"                        // 15
    u"to let the cat out of the bag\n"        // 29
    u"  cat's-paw  \n"                        // 59: a heading with blanks around it
    u"[ˈkætspɔː] n. орудие в чьих-л. руках\n"  // 73
    u"кот\n";                                 // a Russian paragraph that is a cell of no headword

TEST(Pronunciation, EnglishTextIsLatinLettersWithPunctuation) {
    struct Case {
        std::u16string text;
        bool english;
    } cases[] = {
        {u"cat", true},
        {u"cat's-paw", true},
        {u"to let the cat out of the bag", true},
        {u"café", true},                 // an accented Latin letter
        {u"\u201Cquoted\u201D — yes", true},  // typographic quotes and a dash
        {u"кот", false},
        {u"cat кот", false},             // mixed: Cyrillic refused
        {u"ˈkʌt", false},                // a transcription: IPA letters
        {u"123", false},                 // no letter at all
        {u"", false},
        {u"   ", false},
        {u"αβγ cat", false},             // another script
    };
    for (const Case& c : cases) EXPECT_EQ(dictionary::IsEnglishText(c.text), c.english) << std::string(c.text.begin(), c.text.end());
}

TEST(Pronunciation, TheSelectionIsSpokenTrimmedWhenItIsEnglish) {
    const HeadwordIndex headwords(Words({"C", "CAT", "CAT'S-PAW"}));
    // "let the cat" inside the example, with the blank before it.
    EXPECT_EQ(dictionary::TextToPronounce(kPage, 31, 12, headwords), std::u16string(u"let the cat"));
    // A Russian selection is refused, even inside an English entry.
    EXPECT_EQ(dictionary::TextToPronounce(kPage, 18, 5, headwords), std::nullopt);
    // The transcription is not read out: the headword and the part of the
    // transcription selected with it gives the headword, the transcription alone nothing.
    EXPECT_EQ(dictionary::TextToPronounce(kPage, 2, 8, headwords), std::u16string(u"cat"));
    EXPECT_EQ(dictionary::TextToPronounce(kPage, 6, 5, headwords), std::nullopt);
    EXPECT_EQ(dictionary::TextToPronounce(kPage, 7, 8, headwords), std::u16string(u"n."));  // "æt] n." ends outside
    // A selection reaching past the end is cut at the end.
    EXPECT_EQ(dictionary::TextToPronounce(u"dog", 1, 100, headwords), std::u16string(u"og"));
}

TEST(Pronunciation, TheCaretSpeaksTheHeadwordOfItsEntry) {
    const HeadwordIndex headwords(Words({"C", "CAT", "CAT'S-PAW", "THE", "BAG"}));
    struct Case {
        int caret;
        std::u16string spoken;
    } cases[] = {
        {0, u"C"},            // in the letter's heading
        {3, u"cat"},          // inside the heading itself
        {10, u"cat"},         // in the transcription
        {20, u"cat"},         // in the Russian sense
        {40, u"cat"},         // in the example, whose "the" and "bag" are headwords inside a longer paragraph
        {62, u"cat's-paw"},   // in the heading with blanks: trimmed
        {90, u"cat's-paw"},   // in its body
        {static_cast<int>(kPage.size()), u"cat's-paw"},  // the caret at the very end
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictionary::TextToPronounce(kPage, c.caret, 0, headwords), c.spoken) << "caret " << c.caret;
}

TEST(Pronunciation, NoHeadingBeforeTheCaretSpeaksNothing) {
    const HeadwordIndex headwords(Words({"CAT"}));
    EXPECT_EQ(dictionary::TextToPronounce(u"Введение\nтекст\ncat\nкошка", 10, 0, headwords), std::nullopt);
    EXPECT_EQ(dictionary::TextToPronounce(u"Введение\nтекст\ncat\nкошка", 20, 0, headwords), std::u16string(u"cat"));
    EXPECT_EQ(dictionary::TextToPronounce(u"", 0, 0, headwords), std::nullopt);
    EXPECT_EQ(dictionary::TextToPronounce(u"cat", -1, 0, headwords), std::nullopt);
    EXPECT_EQ(dictionary::TextToPronounce(u"cat", 4, 0, headwords), std::nullopt);  // past the end
}

TEST(Pronunciation, ACyrillicHeadingIsNotSpoken) {
    // A headword cell written in Cyrillic (a hostile or foreign index) is found
    // as the heading but is not English.
    const HeadwordIndex headwords(Words({"\xCA\xCE\xD2"}));  // КОТ in code page 1251
    EXPECT_TRUE(headwords.Contains(u"кот"));
    EXPECT_EQ(dictionary::TextToPronounce(u"кот\nзверь", 6, 0, headwords), std::nullopt);
}

TEST(Pronunciation, ALineOfATermArticleSpeaksItsHeadword) {
    const HeadwordIndex headwords(Words({"AGIO", "OPEN WORK"}));
    const std::u16string article = u"АЖИО\nagio — ажио, лаж\nАЖУРНЫЙ\nopen work — ажурная ткань\n";
    EXPECT_EQ(dictionary::TextToPronounce(article, 8, 0, headwords), std::u16string(u"agio"));
    EXPECT_EQ(dictionary::TextToPronounce(article, 40, 0, headwords), std::u16string(u"open work"));
    // The Russian heading of the article before any English line.
    EXPECT_EQ(dictionary::TextToPronounce(article, 2, 0, headwords), std::nullopt);
}

TEST(Pronunciation, TranscriptionsAreLeftOut) {
    struct Case {
        std::u16string text, kept;
    } cases[] = {
        {u"cat [kæt] n.", u"cat  n."},
        {u"[kæt]", u""},
        {u"cat [kæ", u"cat "},          // unclosed: the rest
        {u"æt] n. cat", u" n. cat"},    // unopened: what is before
        {u"a [b] c [d] e", u"a  c  e"},
        {u"no brackets", u"no brackets"},
    };
    for (const Case& c : cases) EXPECT_EQ(dictionary::WithoutTranscriptions(c.text), c.kept);
}

TEST(Pronunciation, HeadwordsAreMatchedWithLetterCaseIgnored) {
    const HeadwordIndex headwords(Words({"CAT", "", "cat", "DOG"}));
    EXPECT_EQ(headwords.Size(), 2u);  // the lower-case cell upper-cased is CAT again; the empty one is none
    EXPECT_TRUE(headwords.Contains(u"Cat"));
    EXPECT_TRUE(headwords.Contains(u"dog"));
    EXPECT_FALSE(headwords.Contains(u"do"));
    EXPECT_FALSE(headwords.Contains(u"cat\u0101"));  // a letter code page 1251 lacks
    EXPECT_FALSE(headwords.Contains(u""));
}

TEST(Pronunciation, AnEndlessParagraphIsNeverAHeading) {
    const std::string long_headword(300, 'A');
    const HeadwordIndex headwords(Words({long_headword, "CAT"}));
    const std::u16string long_paragraph(300, u'a');
    EXPECT_FALSE(headwords.Contains(long_paragraph));
    EXPECT_EQ(dictionary::TextToPronounce(u"cat\n" + long_paragraph, 200, 0, headwords), std::u16string(u"cat"));
}

}  // namespace
