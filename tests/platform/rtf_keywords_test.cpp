// The RTF reader's table of control words: a word is known only when it is
// the whole word. Every word of the table with its last letter cut, where
// that is no word of the table itself, is an unknown word: skipped, and the
// text after it kept (\doccom is no \doccomm, whose destination would drop
// the text).
#include "platform/rtf_reader.cpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const std::string& rtf) { return platform::ReadRtf(rtf).PlainText(); }

bool InTable(std::string_view word) {
    for (const auto& keyword : platform::kKeywords)
        if (keyword.name == word) return true;
    return false;
}

TEST(RtfKeywords, EveryWordCutByItsLastLetterIsUnknown) {
    std::size_t tried = 0;
    for (const auto& keyword : platform::kKeywords) {
        const std::string_view cut = keyword.name.substr(0, keyword.name.size() - 1);
        if (cut.empty() || InTable(cut)) continue;
        ++tried;
        const std::string word(cut);
        // As a word of the text, as the first word of a group, and as the
        // first word of a group marked ignorable only when unknown.
        EXPECT_EQ(Text("{\\rtf1 before \\" + word + " after\\par}"), u"before after") << word;
        EXPECT_EQ(Text("{\\rtf1 before {\\" + word + " inside} after\\par}"), u"before inside after") << word;
        EXPECT_EQ(Text("{\\rtf1 before {\\" + word + "12 inside} after\\par}"), u"before inside after") << word;
    }
    // Most of the table's words are tried (only those whose cut is a word of
    // their own are not).
    EXPECT_GE(tried, platform::kKeywordCount * 3 / 4);
}

TEST(RtfKeywords, TheWholeWordsStillAct) {
    // The counterpart: the whole word is known (a skipped destination drops
    // its text; a character word stands for its character).
    EXPECT_EQ(Text("{\\rtf1 before {\\doccomm inside} after\\par}"), u"before  after");
    EXPECT_EQ(Text("{\\rtf1 a\\emdash b\\par}"), u"a\u2014b");
}

}  // namespace
