// How mkdata writes one entry of the Mueller markup: the transcription with
// the signs a dictionary prints, wrapped lines inside brackets, the levels of
// senses, sub-senses and examples. The entries are small samples in the
// markup of the dictd edition (taken from its entries, shortened); the pages
// are read back by the program's own RTF reader, as the page view reads them.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this test directly.
#include "tools/mkdata/entry_markup.cpp"
#include "tools/mkdata/entry_rtf.cpp"
#include "tools/mkdata/rtf_writer.cpp"
#include "tools/mkdata/text.cpp"
#include "tools/mkdata/transcription.cpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page_decoder.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"

namespace {

std::u32string U32(const char* utf8) { return platform::DecodeUtf8(utf8).value(); }
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
std::string Utf8Of(std::u32string_view text) {
    std::u16string units;
    for (const char32_t c : text) {
        if (c > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return Utf8(units);
}

// The entry as the page view holds it: each paragraph's text and left indent.
struct ShownParagraph {
    std::string text;  // UTF-8
    int indent = 0;    // twips
};

std::vector<ShownParagraph> ShowEntry(const char* headword, const char* body_utf8, const mkdata::HeadwordSet& headwords = {}) {
    mkdata::RtfWriter rtf;
    mkdata::WriteEntryRtf(rtf, headword, mkdata::SplitParagraphs(U32(body_utf8)), headwords);
    const platform::RtfDocument document = platform::ReadRtf(rtf.Finish());
    std::vector<ShownParagraph> shown;
    for (const platform::RtfParagraph& paragraph : document.paragraphs) {
        std::u16string text;
        for (const platform::RtfRun& run : paragraph.runs) text += run.text;
        if (text.empty()) continue;
        shown.push_back({Utf8(text), paragraph.format.left_indent});
    }
    return shown;
}

// The paragraph whose text begins with prefix; fails the test when none does.
const ShownParagraph& Find(const std::vector<ShownParagraph>& shown, const std::string& prefix) {
    for (const ShownParagraph& paragraph : shown)
        if (paragraph.text.starts_with(prefix)) return paragraph;
    ADD_FAILURE() << "no paragraph begins with " << prefix;
    static const ShownParagraph none;
    return none;
}

TEST(MkdataEntries, TranscriptionsWithTheSignsADictionaryPrints) {
    struct Case {
        const char* source;
        const char* printed;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"ɜ↗baʊt", "əˈbaʊt", "about: ɜ is the schwa, the arrow the stress"},
        {"↗sɜʊfɜ", "ˈsəʊfə", "sofa: ɜʊ is əʊ"},
        {"bɜ:d", "bɜːd", "bird: ɜ before the length mark is ɜː"},
        {"twɜ:", "twɜː", "the length mark at the end"},
        {"bɜːd", "bɜːd", "already with the IPA length mark"},
        {"dɘg", "dɔg", "dog: ɘ is ɔ"},
        {"lɘ:", "lɔː", "law"},
        {"bɘɪ", "bɔɪ", "boy"},
        {"bɛd", "bed", "bed: ɛ is e"},
        {"dɛɪ", "deɪ", "day"},
        {"weɜ", "weə", "where: e stays, ɜ is ə"},
        {"ʃʊ:t", "ʃuːt", "shoot: ʊ before the length mark is u"},
        {"fʊl", "fʊl", "full: short ʊ stays"},
        {"↗dɘgbɪ:", "ˈdɔgbiː", "ɪ before the length mark is i"},
        {"twi:n", "twiːn", "i: is iː"},
        {"ɑ:md", "ɑːmd", "ɑ: is ɑː"},
        {"oʊz", "əʊz", "-os: oʊ is əʊ as everywhere else"},
        {"↘ki:pɜ", "ˌkiːpə", "secondary stress"},
        {"↗naɪðɜ...↗nɘ:", "ˈnaɪðə...ˈnɔː", "dots stay"},
        {"ɜ↗bræŋkɪɜl", "əˈbræŋkɪəl", "ŋ, æ, ɪ stay"},
        {"↗æbsɪnθ", "ˈæbsɪnθ", "θ stays"},
        {"ʒæk dʒʌʃ", "ʒæk dʒʌʃ", "ʒ ʌ ʃ stay"},
        {"↗vɑ:sɪtɪ", "ˈvɑːsɪtɪ", "short ɪ at the end stays"},
        {"↗tʃɛlɜʊ", "ˈtʃeləʊ", "ʊ at the end stays, ɜ before it is ə"},
        {"ɑ::nt", "ɑːnt", "a length mark written twice is one"},
        {"s:t", "s:t", "a colon after a consonant is no length mark"},
        {"-d", "-d", "an ending"},
        {"", "", "empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Of(mkdata::PrintedTranscription(U32(c.source))), c.printed) << c.why;
    }
}

TEST(MkdataEntries, ThePageShowsThePrintedTranscription) {
    const auto shown = ShowEntry("about", "   [ɜ↗baʊt] _adv. кругом\n");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "about");
    EXPECT_EQ(shown[1].text, "[əˈbaʊt] adv. кругом");
}

TEST(MkdataEntries, WrappedLinesInsideBracketsAreJoined) {
    struct Case {
        const char* description;
        const char* body;
        std::vector<std::string> paragraphs;  // markers and texts, joined by one blank
    };
    const std::vector<Case> cases = {
        {"a remark in braces wrapped before a sense number (account)",
         "   1. _n.\n      1) счёт; on account в счёт {ср. тж.\n      5) }; account current текущий счёт\n"
         "      2) отчёт\n",
         {"1. _n.", "1) счёт; on account в счёт {ср. тж. 5) }; account current текущий счёт", "2) отчёт"}},
        {"a remark in parentheses wrapped before a sub-sense letter",
         "   1) идти (тж.\n   а) и б) ) быстро\n   2) ехать\n",
         {"1) идти (тж. а) и б) ) быстро", "2) ехать"}},
        {"a bracket closed on its own line: the next marker starts a sense",
         "   1) счёт {ср.\n   5)}\n   2) отчёт\n",
         {"1) счёт {ср. 5)}", "2) отчёт"}},
        {"an unclosed bracket the marker line does not close: a new sense",
         "   1) счёт (ср.\n   2) отчёт\n   3) доклад\n",
         {"1) счёт (ср.", "2) отчёт", "3) доклад"}},
        {"the \")\" of the marker itself closes no stray \"(\"",
         "   1) счёт (ср.\n   2) отчёт; to give\n",
         {"1) счёт (ср.", "2) отчёт; to give"}},
        {"closed brackets change nothing",
         "   1) счёт (ср. 5)\n   2) отчёт {ср.}\n   а) доклад\n",
         {"1) счёт (ср. 5)", "2) отчёт {ср.}", "а) доклад"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const mkdata::Paragraph& p : mkdata::SplitParagraphs(U32(c.body))) {
            std::u32string whole = p.marker;
            if (!whole.empty()) whole += U' ';
            whole += p.text;
            got.push_back(Utf8Of(whole));
        }
        EXPECT_EQ(got, c.paragraphs) << c.description;
    }
}

// account no longer shows a bogus sense "5) };".
TEST(MkdataEntries, NoBogusSenseFromAWrappedRemark) {
    const auto shown = ShowEntry("account",
                                 "   1. _n.\n      1) счёт; on account в счёт {ср. тж.\n      5) }; account current"
                                 " текущий счёт\n      5) кредит\n");
    for (const ShownParagraph& p : shown) EXPECT_FALSE(p.text.starts_with("5) }")) << p.text;
    EXPECT_EQ(Find(shown, "on account").text, "on account в счёт ср. тж. 5);");
    EXPECT_EQ(Find(shown, "5)").text, "5) кредит");
}

// Sub-senses that divide a sense: deeper than the sense, and their examples
// deeper than they are.
TEST(MkdataEntries, SubSensesOfASenseStandBetweenTheSenseAndTheirExamples) {
    const auto shown = ShowEntry("about",
                                 "   2. _prep.\n"
                                 "      1) в пространственном значении указывает на:\n"
                                 "         а) расположение вокруг чего-л. вокруг, кругом;\n"
                                 "         б) нахождение вблизи чего-л. около, близ; у; the forests about\n"
                                 "         Tomsk леса под Томском;\n"
                                 "      2) во временном значении около; about nightfall к вечеру\n");
    const int sense = Find(shown, "1)").indent;
    const int sub_a = Find(shown, "а)").indent;
    const int sub_b = Find(shown, "б)").indent;
    const int example = Find(shown, "the forests about Tomsk").indent;
    EXPECT_LT(sense, sub_a);
    EXPECT_EQ(sub_a, sub_b);
    EXPECT_LT(sub_b, example);
    // The next sense is back at the level of the first, its example under it.
    EXPECT_EQ(Find(shown, "2)").indent, sense);
    EXPECT_GT(Find(shown, "about nightfall").indent, sense);
    EXPECT_LT(Find(shown, "2. prep.").indent, sense);
}

// Sub-senses that divide the phrase ending the paragraph before them: deeper
// than that phrase (not shallower, as a level of their own would put them);
// the phrases that follow a sub-sense's translation are the sense's next
// phrases, beside the first.
TEST(MkdataEntries, SubSensesOfAPhraseStandUnderThePhrase) {
    const auto shown = ShowEntry("account",
                                 "   1. _n.\n"
                                 "      1) счёт, расчёт; to keep accounts _бухг. вести книги; to lay (one's) account with smth.\n"
                                 "         а) рассчитывать на что-л.;\n"
                                 "         б) принимать что-л. в расчёт; to settle (или to square) accounts with\n"
                                 "         smb.\n"
                                 "         а) рассчитываться с кем-л.;\n"
                                 "         б) сводить счёты с кем-л.\n"
                                 "      2) отчёт; to give an account of smth. давать отчёт в чём-л.\n");
    const int sense = Find(shown, "1)").indent;
    const int keep = Find(shown, "to keep accounts").indent;
    const int lay = Find(shown, "to lay").indent;
    const int settle = Find(shown, "to settle").indent;
    EXPECT_LT(sense, keep);
    EXPECT_EQ(keep, lay);
    EXPECT_EQ(settle, lay) << "the next phrase of the sense stands beside the first";
    std::vector<int> subs;
    for (const ShownParagraph& p : shown)
        if (p.text.starts_with("а)") || p.text.starts_with("б)")) subs.push_back(p.indent);
    ASSERT_EQ(subs.size(), 4u);
    for (const int sub : subs) EXPECT_GT(sub, lay);
    EXPECT_EQ(subs[0], subs[2]);
    EXPECT_EQ(Find(shown, "2)").indent, sense);
    EXPECT_EQ(Find(shown, "to give an account").indent, keep);
}

// The heading is a paragraph holding the headword alone, whatever the entry's
// first line holds: what the look-up of the headword lands on.
TEST(MkdataEntries, TheHeadingIsAParagraphOfItsOwn) {
    const struct {
        const char* headword;
        const char* body;
    } cases[] = {
        {"the", "   [ði:] (полная форма)\n   1. определённый артикль\n"},
        {"ad hoc", "   [↗æd↗hɘk] _лат. _a. специальный; ad hoc\ncommittee специальный комитет\n"},
        {"go", "go on продолжать\n"},
        {"-less", "   _suff. без-\n"},
    };
    for (const auto& c : cases) {
        const auto shown = ShowEntry(c.headword, c.body);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].text, c.headword);
        EXPECT_EQ(shown[0].indent, 0);
    }
}

// A phrase that is a headword of the dictionary ("blood bank" under bank)
// does not stand alone in a paragraph, where the look-up of that headword
// would land before its own entry: it stays on the line before it.
TEST(MkdataEntries, APhraseThatIsAHeadwordDoesNotStandAlone) {
    const char* body =
        "   1) банк; bank of issue эмиссионный банк\n"
        "   2) место хранения запасов; blood bank\n"
        "      а) донорский пункт;\n"
        "      б) запасы консервированной крови\n";
    const mkdata::HeadwordSet headwords = {"BANK", "BLOOD BANK"};
    const auto alone = ShowEntry("bank", body);
    EXPECT_EQ(Find(alone, "blood bank").text, "blood bank") << "a phrase of its own where no headword is it";
    const auto kept = ShowEntry("bank", body, headwords);
    for (const ShownParagraph& p : kept) EXPECT_NE(p.text, "blood bank");
    const ShownParagraph& sense = Find(kept, "2)");
    EXPECT_EQ(sense.text, "2) место хранения запасов; blood bank");
    EXPECT_GT(Find(kept, "а)").indent, sense.indent) << "its sub-senses still stand under it";
    EXPECT_EQ(Find(kept, "bank of issue").text, "bank of issue эмиссионный банк") << "other phrases keep their paragraphs";
}

}  // namespace
