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
// Encodes as UTF-16 first, which is what Utf16ToUtf8 takes. Characters above U+FFFF become two
// surrogates: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower
// ten bits 0x200 give 0xDE00. The split holds for code points up to U+10FFFF.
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
    // A larger value stands deeper. The tests compare indents with each other and not with fixed
    // widths, apart from the heading's 0, so the size of a step can change without breaking them.
    int indent = 0;    // twips
};

// Takes an entry the whole way: SplitParagraphs cuts the source into paragraphs, WriteEntryRtf
// writes heading and body, and ReadRtf reads the finished RTF back. Element 0 is the heading, so
// the body starts at element 1. The headword goes to the writer as code page bytes; the callers
// pass ASCII only, which needs no conversion.
std::vector<ShownParagraph> ShowEntry(const char* headword, const char* body_utf8, const mkdata::HeadwordSet& headwords = {}) {
    mkdata::RtfWriter rtf;
    mkdata::WriteEntryRtf(rtf, headword, mkdata::SplitParagraphs(U32(body_utf8)), headwords);
    const platform::RtfDocument document = platform::ReadRtf(rtf.Finish());
    std::vector<ShownParagraph> shown;
    for (const platform::RtfParagraph& paragraph : document.paragraphs) {
        std::u16string text;
        // A change of format starts a new run, so the runs are put together to get the text as it
        // is read. Paragraphs without text are left out below, so indexes into the result count
        // visible paragraphs only.
        for (const platform::RtfRun& run : paragraph.runs) text += run.text;
        if (text.empty()) continue;
        shown.push_back({Utf8(text), paragraph.format.left_indent});
    }
    return shown;
}

// The paragraph whose text begins with prefix; fails the test when none does.
const ShownParagraph& Find(const std::vector<ShownParagraph>& shown, const std::string& prefix) {
    // Takes the first match in page order, so a marker that occurs more than once, such as а)
    // under two phrases, gives its first paragraph. The reference points into shown, which must
    // outlive it.
    for (const ShownParagraph& paragraph : shown)
        if (paragraph.text.starts_with(prefix)) return paragraph;
    ADD_FAILURE() << "no paragraph begins with " << prefix;
    // Static, because a reference is returned; its indent of 0 lets the test run on after the
    // reported failure.
    static const ShownParagraph none;
    return none;
}

TEST(MkdataEntries, TranscriptionsWithTheSignsADictionaryPrints) {
    struct Case {
        const char* source;
        const char* printed;
        const char* why;
    };
    // What a sign becomes can depend on its neighbour, so several cases come as contrasts: ʊ stays
    // in fʊl but is u before the length mark in ʃʊ:t, ɜ is ə in weɜ but ɜː in bɜ:d, and the colon
    // is a length mark after a vowel but stays a colon in s:t. A change to one rule has to keep
    // both sides.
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

// The conversion tested above on bare strings must also happen inside the brackets of an entry.
// The label and the Russian text stay, while the source's _ before the label is markup and does
// not show.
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
    // A line that begins like a marker is ambiguous: a new sense, or the rest of a wrapped remark.
    // In these cases it continues the remark only when the text before left a bracket open and
    // this line closes it with a bracket other than the marker's own. So "{ср. тж." followed by
    // "5) };" is joined, but "(ср." followed by "2) отчёт" starts sense 2.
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
    // A bogus sense would stand before the real sense 5, and Find returns the first match, so the
    // search for 5) below also proves that no such paragraph came earlier.
    for (const ShownParagraph& p : shown) EXPECT_FALSE(p.text.starts_with("5) }")) << p.text;
    // The braces do not show, and the blank before the closing one goes with it: "5) };" is read
    // as "5);". The paragraph ends at that semicolon, so account current is no longer part of it.
    EXPECT_EQ(Find(shown, "on account").text, "on account в счёт ср. тж. 5);");
    EXPECT_EQ(Find(shown, "5)").text, "5) кредит");
}

// Sub-senses that divide a sense: deeper than the sense, and their examples
// deeper than they are.
TEST(MkdataEntries, SubSensesOfASenseStandBetweenTheSenseAndTheirExamples) {
    // The levels expected here, from the left: the part 2. prep., the senses 1) and 2), the
    // sub-senses а) and б), then the example of a sub-sense.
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
    // The source breaks the line after about; the search text has one blank there, so it also
    // checks that the wrapped line was joined.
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
    // Two phrases of this sense, to lay and to settle, are each divided by sub-senses, and to
    // settle itself begins in the line of a sub-sense, after its translation.
    const int sense = Find(shown, "1)").indent;
    const int keep = Find(shown, "to keep accounts").indent;
    const int lay = Find(shown, "to lay").indent;
    const int settle = Find(shown, "to settle").indent;
    EXPECT_LT(sense, keep);
    EXPECT_EQ(keep, lay);
    EXPECT_EQ(settle, lay) << "the next phrase of the sense stands beside the first";
    std::vector<int> subs;
    // Find would give only the first а) and б), so the indents of both groups are collected in
    // page order: elements 0 and 1 stand under "to lay", 2 and 3 under "to settle".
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
    // The bodies try what could run into the heading: a transcription, a label, and for go a
    // phrase that itself starts with the headword, where the heading must still be go and not go
    // on.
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
    // blood bank ends sense 2 and is divided by а) and б), so the sub-senses must keep a place
    // below the sense even when the phrase has no paragraph of its own.
    const char* body =
        "   1) банк; bank of issue эмиссионный банк\n"
        "   2) место хранения запасов; blood bank\n"
        "      а) донорский пункт;\n"
        "      б) запасы консервированной крови\n";
    // The set holds upper-case headwords while the body is in lower case, so the match must not
    // depend on case.
    const mkdata::HeadwordSet headwords = {"BANK", "BLOOD BANK"};
    const auto alone = ShowEntry("bank", body);
    EXPECT_EQ(Find(alone, "blood bank").text, "blood bank") << "a phrase of its own where no headword is it";
    const auto kept = ShowEntry("bank", body, headwords);
    // Only a paragraph that is exactly the headword is ruled out; the phrase may still stand
    // inside a longer one, as it does in sense 2.
    for (const ShownParagraph& p : kept) EXPECT_NE(p.text, "blood bank");
    const ShownParagraph& sense = Find(kept, "2)");
    EXPECT_EQ(sense.text, "2) место хранения запасов; blood bank");
    EXPECT_GT(Find(kept, "а)").indent, sense.indent) << "its sub-senses still stand under it";
    EXPECT_EQ(Find(kept, "bank of issue").text, "bank of issue эмиссионный банк") << "other phrases keep their paragraphs";
}

}  // namespace

namespace {

// An example after a phrase's sub-sense that repeats the phrase belongs to
// that sub-sense and stands under it; the sense's next phrase stands beside
// the phrase; no example stands left of the sub-sense it follows.
TEST(MkdataEntries, ExamplesBetweenSubSensesStandUnderTheirSubSense) {
    struct Case {
        const char* description;
        const char* headword;
        const char* body;
        // Must occur only once in its body, because Find returns the first paragraph with this
        // beginning.
        const char* sub_sense;  // the paragraph the example follows
        const char* example;
        bool under;  // under the sub-sense (deeper than it), else beside the phrase
    };
    // An example under a sub-sense repeats the whole phrase, also with the verb inflected: "the
    // speaker went for the profiteers" belongs to go for. Sharing only a part makes a new phrase:
    // go in with lacks the for of go in for, and parade order shares only order with marching
    // order.
    const std::vector<Case> cases = {
        {"go by: an example with the phrase's verb", "go",
         "   27)to go to sea стать моряком; go by\n         а) проходить (о времени);\n"
         "         г) руководствоваться; I go by the barometer я руководствуюсь\n         барометром; go down\n"
         "         а) спускаться;\n",
         "г)", "I go by the barometer", true},
        {"go for: the verb inflected", "go",
         "   27)to go to sea стать моряком; go for\n         а) идти за чем-л.;\n"
         "         г) _разг. наброситься, обрушиться на; the speaker went for the\n         profiteers оратор обрушился на"
         " спекулянтов;\n         д) стоить\n",
         "г)", "the speaker went for the profiteers", true},
        {"according to: the second sub-sense's examples", "according",
         "   2) according as соответственно; according to (употр. как _prep.)\n"
         "      а) согласно, в соответствии с; he came according to his promise он\n      пришёл, как и обещал;\n"
         "      б) по утверждению, по словам; according to him по его словам;\n      according to TASS по сообщению ТАСС\n",
         "б)", "according to TASS", true},
        {"according to: the first sub-sense's example", "according",
         "   2) according as соответственно; according to (употр. как _prep.)\n"
         "      а) согласно, в соответствии с; he came according to his promise он\n      пришёл, как и обещал;\n"
         "      б) по утверждению, по словам\n",
         "а)", "he came according to his promise", true},
        {"go away after go at's sub-sense: the sense's next phrase", "go",
         "   27)to go to sea стать моряком; go at _разг.\n         а) бросаться на кого-л.;\n"
         "         б) энергично браться за что-л.; go away уходить, убираться; go back\n         а) возвращаться;\n",
         "б)", "go away", false},
        {"go in with after go in for: another phrase", "go",
         "   27)to go to sea стать моряком; go in for\n         а) ставить себе целью;\n"
         "         в) выступать в пользу; go in with объединяться, действовать совместно\n         а) входить;\n",
         "в)", "go in with", false},
        {"parade order after marching order: a phrase of its own", "order",
         "   5) строй; marching order\n      а) походный строй;\n      б) походная форма; parade order строй для"
         " парада\n",
         "б)", "parade order", false},
    };
    for (const Case& c : cases) {
        const auto shown = ShowEntry(c.headword, c.body);
        const ShownParagraph& sub = Find(shown, c.sub_sense);
        const ShownParagraph& example = Find(shown, c.example);
        if (c.under) EXPECT_GT(example.indent, sub.indent) << c.description;
        else EXPECT_LT(example.indent, sub.indent) << c.description;
    }
}

// A link as the reader finds it: the words it covers and the headword it leads to. The defaulted
// == lets EXPECT_EQ compare whole vectors of links.
struct ShownLink {
    std::string text;    // UTF-8
    std::string target;  // UTF-8
    bool operator==(const ShownLink&) const = default;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownLink; without it a failed comparison would print the link as raw bytes.
void PrintTo(const ShownLink& link, std::ostream* out) { *out << link.text << " -> " << link.target; }

struct ShownEntry {
    std::string text;                   // the body's paragraphs, joined by '\n'
    std::vector<std::string> italics;   // the italic runs
    std::vector<ShownLink> links;
};

// Like ShowEntry, but keeps what the link tests need. stats, when given, receives the writer's own
// count of links; letters lets a headword be found by its letters without hyphens or blanks, as
// SON-IN-LAW for soninlaw.
ShownEntry ShowWithLinks(const char* headword, const char* body, const mkdata::HeadwordSet& headwords,
                         mkdata::EntryStats* stats = nullptr, const mkdata::HeadwordLetters* letters = nullptr) {
    mkdata::RtfWriter rtf;
    // The false is the flag that the test of abbreviation keys sets to true, where the heading is
    // expected in italics.
    mkdata::WriteEntryRtf(rtf, headword, mkdata::SplitParagraphs(U32(body)), headwords, stats, false, letters);
    const platform::RtfDocument document = platform::ReadRtf(rtf.Finish());
    ShownEntry shown;
    // A link's start counts from the beginning of the whole document, heading included, so its
    // words are cut from the full plain text and not from shown.text.
    const std::u16string plain = document.PlainText();
    for (const platform::RtfLink& link : document.links)
        shown.links.push_back({Utf8(plain.substr(link.start, link.length)), Utf8(link.target)});
    // Line ends go between paragraphs and not after the last, so a body of one paragraph gives its
    // bare text. Unlike ShowEntry this keeps empty paragraphs.
    for (std::size_t p = 1; p < document.paragraphs.size(); ++p) {  // the heading aside
        for (const platform::RtfRun& run : document.paragraphs[p].runs) {
            shown.text += Utf8(run.text);
            if (run.format.italic) shown.italics.push_back(Utf8(run.text));
        }
        if (p + 1 < document.paragraphs.size()) shown.text += '\n';
    }
    return shown;
}

// Cross-references as the dictionary prints them: "см." in italics, no
// braces; the headword they name a link to its entry, and only a headword.
TEST(MkdataEntries, CrossReferencesLeadToTheirHeadwords) {
    const mkdata::HeadwordSet headwords = {"GO", "FOOT", "COLOUR", "HONOUR", "HONOURABLE", "BEAN-FEAST", "HABEAS CORPUS",
                                           "HOT", "CAN", "SON-IN-LAW", "BLACKLIST", "BLACK", "TAKE-OFF", "TAKEOFF",
                                           "GOOD-NATURED", "GO-IN", "CANI"};
    const mkdata::HeadwordLetters letters = mkdata::LettersIndex(headwords);
    struct Case {
        const char* description;
        const char* body;
        std::string text;
        std::vector<ShownLink> links;
    };
    // A number directly after см. names a sense of the current entry and links to its headword;
    // after another headword it belongs to that one. So "см. 1" links the 1, while "см. foot 1"
    // links only foot. After = a number is plain text.
    const std::vector<Case> cases = {
        {"a past form", "   [went] _p. от go 1\n", "[went] p. от go 1", {{"go", "GO"}}},
        {"a plural", "   [fi:t] _pl. от foot 1\n", "[fiːt] pl. от foot 1", {{"foot", "FOOT"}}},
        {"a homonym number after the headword", "   [kʊd] _p. от can I\n", "[kʊd] p. от can I", {{"can", "CAN"}}},
        {"an equal sign", "   [↗kʌlɜ] _n. _ам. = colour\n", "[ˈkʌlə] n. ам. = colour", {{"colour", "COLOUR"}}},
        {"a list of headwords after =", "   _ам. = honour, honourable\n", "ам. = honour, honourable",
         {{"honour", "HONOUR"}, {"honourable", "HONOURABLE"}}},
        {"см. with a hyphenated headword", "   _разг. см. bean-feast\n", "разг. см. bean-feast",
         {{"bean-feast", "BEAN-FEAST"}}},
        {"the longest headword wins", "   см. habeas corpus\n", "см. habeas corpus",
         {{"habeas corpus", "HABEAS CORPUS"}}},
        {"braces go; a sense of this entry links to its headword", "   горячо, жарко и пр. {см. 1}\n",
         "горячо, жарко и пр. см. 1", {{"1", "HOT"}}},
        {"two senses of this entry", "   см. 1, 5\n", "см. 1, 5", {{"1", "HOT"}, {"5", "HOT"}}},
        {"a sense after см. тж.", "   в счёт {ср. тж.\n   5) }\n", "в счёт ср. тж. 5)", {{"5", "HOT"}}},
        {"a sense of another headword: that headword only", "   см. foot 1\n", "см. foot 1", {{"foot", "FOOT"}}},
        {"a number after = is no sense", "   = 0,12 л\n", "= 0,12 л", {}},
        {"braces around a headword", "   пылко {см. тж. hot}\n", "пылко см. тж. hot", {{"hot", "HOT"}}},
        {"a word that is no headword", "   см. smithereens\n", "см. smithereens", {}},
        {"Russian after =", "   = (пытаться) повернуть\n", "= (пытаться) повернуть", {}},
        {"от in Russian text, not after a label", "   отличный от go\n", "отличный от go", {}},
        {"a headword inside a longer word", "   см. golf\n", "см. golf", {}},
        {"the letters of one headword", "   см. soninlaw\n", "см. soninlaw", {{"soninlaw", "SON-IN-LAW"}}},
        {"a hyphen the headword lacks", "   = black-list\n", "= black-list", {{"black-list", "BLACKLIST"}}},
        {"longer by its letters than a headword", "   = good natured\n", "= good natured",
         {{"good natured", "GOOD-NATURED"}}},
        {"letters two headwords share: the one written so", "   = take-off\n", "= take-off", {{"take-off", "TAKE-OFF"}}},
        {"letters two headwords share, written as neither", "   = take off\n", "= take off", {}},
        {"a phrase of a headword, not the noun of its letters", "   см. go in\n", "см. go in", {{"go", "GO"}}},
        {"a homonym number is no word of the headword", "   _p. от can I\n", "p. от can I", {{"can", "CAN"}}},
    };
    for (const Case& c : cases) {
        mkdata::EntryStats stats;
        // The entry shown is hot in each case, which is why sense numbers lead to HOT.
        const ShownEntry shown = ShowWithLinks("hot", c.body, headwords, &stats, &letters);
        EXPECT_EQ(shown.text, c.text) << c.description;
        EXPECT_EQ(shown.links, c.links) << c.description;
        // With the check above, this ties the writer's own count to the links read back from the
        // RTF.
        EXPECT_EQ(stats.links, c.links.size()) << c.description;
        const bool reference = c.text.find("см.") != std::string::npos;
        // Counts runs that are exactly "см.", so the run must end right after the full stop, also
        // where тж. follows. No case has the word more than once, so the count is 1 or 0.
        EXPECT_EQ(std::count(shown.italics.begin(), shown.italics.end(), "см."), reference ? 1 : 0) << c.description;
    }
    // An entry that is no headword of the set has no link to itself.
    EXPECT_TRUE(ShowWithLinks("x", "   см. 1\n", headwords).links.empty());
    // Without headwords to name, nothing is linked.
    EXPECT_TRUE(ShowWithLinks("x", "   _p. от go 1\n", {}).links.empty());
}

// One blank after a homonym number, however many the source has.
TEST(MkdataEntries, OneBlankAfterAHomonymNumber) {
    // The source has two, one, no and three blanks after the number; each must show as one.
    const struct {
        const char* body;
        const char* shown;
    } cases[] = {
        {"   _I  [kæt] _n. кошка\n", "I [kæt] n. кошка"},
        {"   _II [kæt] _v. поднимать якорь\n", "II [kæt] v. поднимать якорь"},
        {"   _III[kæb] _n. кеб\n", "III [kæb] n. кеб"},
        {"   _IV   _n. ещё\n", "IV n. ещё"},
    };
    for (const auto& c : cases) {
        const auto shown = ShowEntry("cat", c.body);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[1].text, c.shown);
    }
}

// The keys of the abbreviations page: without the source's "_", whole where
// the source split them between headword and body.
TEST(MkdataEntries, AbbreviationKeys) {
    // For и with the body "пр. et cetera", the dotted пр. moves into the key, which becomes "и
    // пр.", and the body starts at et cetera; "так далее" has no dotted first word, so the key
    // stays и. Rows with abbreviation false use neither key nor text.
    const struct {
        const char* headword;
        const char* body;
        bool abbreviation;
        const char* key;
        const char* text;  // the body after the key
    } cases[] = {
        {"_a.", "   adjective имя прилагательное\n", true, "a.", "adjective имя прилагательное"},
        {"_pres-p.", "   present participle причастие\n", true, "pres-p.", "present participle причастие"},
        {"_разг.", "   colloquial разговорное\n", true, "разг.", "colloquial разговорное"},
        {"гл. обр.", "   mainly главным образом\n", true, "гл. обр.", "mainly главным образом"},
        {"и", "   пр. et cetera и прочее\n", true, "и пр.", "et cetera и прочее"},
        {"и", "   так далее\n", true, "и", "так далее"},  // no dotted word: the body stays
        {"a", "   [ɛɪ] _n. буква\n", false, "", ""},
        {"-less", "   _suff. без-\n", false, "", ""},
    };
    for (const auto& c : cases) {
        const std::u32string headword = U32(c.headword);
        ASSERT_EQ(mkdata::IsAbbreviationHeadword(headword), c.abbreviation) << c.headword;
        if (!c.abbreviation) continue;
        std::vector<mkdata::Paragraph> paragraphs = mkdata::SplitParagraphs(U32(c.body));
        // Changes the paragraphs too: what moves into the key is taken out of the body, so this
        // must run before WriteEntryRtf writes them, or пр. would show twice.
        const std::u32string key = mkdata::AbbreviationKey(headword, paragraphs);
        EXPECT_EQ(Utf8Of(key), c.key) << c.headword;
        ASSERT_FALSE(paragraphs.empty());
        mkdata::RtfWriter rtf;
        // WriteEntryRtf takes the headword in code page 1251, and some of these keys are Cyrillic,
        // so they need the conversion that ShowEntry's ASCII headwords do without.
        const std::string key_1251 = mkdata::ToCp1251Lossy(key);
        mkdata::WriteEntryRtf(rtf, key_1251, paragraphs, {}, nullptr, true);
        const platform::RtfDocument document = platform::ReadRtf(rtf.Finish());
        ASSERT_GE(document.paragraphs.size(), 2u);
        // The key must be one run: the comparison takes the first run alone, and at(0) throws when
        // the heading has no run.
        const platform::RtfRun& heading = document.paragraphs[0].runs.at(0);
        EXPECT_EQ(Utf8(heading.text), c.key) << c.headword;
        EXPECT_TRUE(heading.format.italic) << c.headword;
        std::u16string body;
        for (const platform::RtfRun& run : document.paragraphs[1].runs) body += run.text;
        EXPECT_EQ(Utf8(body), c.text) << c.headword;
    }
}

}  // namespace
