// The transcription rules of mkdata against the forms today's British
// learner's dictionaries print (the Longman, Oxford and Cambridge learner's
// dictionaries agree on every form below): the source's own notation in, the
// page's out, with the cases each rule must leave as the source has them.
// On the Mueller data, where installed, the count of what each rule changes
// is printed, and no sign of the older notation is left where a rule decides.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this test directly.
#include "tools/mkdata/entry_markup.cpp"
#include "tools/mkdata/text.cpp"
#include "tools/mkdata/transcription.cpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/code_page_decoder.h"
#include "tests/support/test_support.h"

namespace {

std::u32string U32(std::string_view utf8) { return platform::DecodeUtf8(utf8).value(); }
std::string Utf8Of(std::u32string_view text) {
    std::u16string units;
    for (const char32_t c : text) units.push_back(static_cast<char16_t>(c));  // all in the BMP here
    return platform::Utf16ToUtf8(units);
}

// The source's transcription as the page prints it.
std::string Page(std::string_view source, std::string_view spelling, mkdata::TranscriptionChanges* changes = nullptr) {
    return Utf8Of(mkdata::LearnerTranscription(mkdata::PrintedTranscription(U32(source)), U32(spelling), changes));
}

struct Case {
    const char* word;
    const char* source;   // the dictd edition's notation
    const char* printed;  // what the learner's dictionaries print; the source's where they cannot be told
    mkdata::TranscriptionRule rule;  // the rule the case is about
    bool changes;                    // whether that rule changes it
};

TEST(MkdataTranscription, EachRuleAgainstTheLearnersDictionaries) {
    using enum mkdata::TranscriptionRule;
    const std::vector<Case> cases = {
        // ɒ for the short o; ɔː, ɔɪ, ɔə and a final ɔ stay.
        {"hot", "hɘt", "hɒt", kShortO, true},
        {"what", "wɘt", "wɒt", kShortO, true},
        {"along", "ɜ↗lɘŋ", "əˈlɒŋ", kShortO, true},
        {"alcoran", "↘ælkɘ↗rɑ:n", "ˌælkɒˈrɑːn", kShortO, true},
        {"hospital (a Latin o)", "↗hospɪtl", "ˈhɒspɪtl", kShortO, true},
        {"law", "lɘ:", "lɔː", kShortO, false},
        {"boy", "bɘɪ", "bɔɪ", kShortO, false},
        {"caw (a final ɔ without its length mark: undecided)", "kɘ", "kɔ", kShortO, false},
        {"abode (ɔʊ: undecided)", "ɜ↗bɘʊd", "əˈbɔʊd", kShortO, false},
        // i for the unstressed final vowel.
        {"happy", "↗hæpɪ", "ˈhæpi", kFinalI, true},
        {"city", "↗sɪtɪ", "ˈsɪti", kFinalI, true},
        {"coffee", "↗kɘfɪ", "ˈkɒfi", kFinalI, true},
        {"day (the ɪ of a diphthong)", "dɛɪ", "deɪ", kFinalI, false},
        {"buy", "baɪ", "baɪ", kFinalI, false},
        {"dewy (after a long vowel)", "↗djʊ:ɪ", "ˈdjuːi", kFinalI, true},
        {"de- (a word's only vowel)", "dɪ", "dɪ", kFinalI, false},
        {"cities (not the word's end)", "↗sɪtɪz", "ˈsɪtɪz", kFinalI, false},
        // i before a vowel, where it is unstressed.
        {"material", "mɜ↗tɪɜrɪɜl", "məˈtɪəriəl", kIBeforeVowel, true},
        {"abbreviate", "ɜ↗bri:vɪɛɪt", "əˈbriːvieɪt", kIBeforeVowel, true},
        {"radio", "↗rɛɪdɪɜʊ", "ˈreɪdiəʊ", kIBeforeVowel, true},
        {"media", "↗mi:dɪɜ", "ˈmiːdiə", kIBeforeVowel, true},
        {"genii", "↗dʒi:nɪaɪ", "ˈdʒiːniaɪ", kIBeforeVowel, true},
        {"near (the diphthong ɪə)", "nɪɜ", "nɪə", kIBeforeVowel, false},
        {"idea (a stressed ɪə)", "aɪ↗dɪɜ", "aɪˈdɪə", kIBeforeVowel, false},
        {"atmosphere (an unstressed ɪə, spelled with one vowel)", "↗ætmɜsfɪɜ", "ˈætməsfɪə", kIBeforeVowel, false},
        {"abeyance (eɪ before ə)", "ɜ↗bɛɪɜns", "əˈbeɪəns", kIBeforeVowel, false},
        {"wall pier (the vowel of a word of one syllable)", "↗wɘ:lpɪɜ", "ˈwɔːlpɪə", kIBeforeVowel, false},
        {"all-clear", "↗ɘ:lklɪɜ", "ˈɔːlklɪə", kIBeforeVowel, false},
        {"area", "↗eɜrɪɜ", "ˈeəriə", kIBeforeVowel, true},
        {"headgear (-ear- in a compound: undecided)", "↗hɛdgɪɜ", "ˈhedɡɪə", kIBeforeVowel, false},
        {"barrier", "↗bærɪɜ", "ˈbæriə", kIBeforeVowel, true},
        {"media event (each word its own spelling)", "↗mi:dɪɜ↗vɛnt", "ˌmiːdiə ˈvent", kIBeforeVowel, true},
        // ˌ for the first of two primary stresses.
        {"indoors", "↗ɪn↗dɘ:z", "ˌɪnˈdɔːz", kSecondaryStress, true},
        {"able-bodied", "↗ɛɪbl↗bɘdɪd", "ˌeɪblˈbɒdɪd", kSecondaryStress, true},
        {"A number one", "↗ɛɪ↗nʌmbɜ↗wʌn", "ˌeɪ ˌnʌmbə ˈwʌn", kSecondaryStress, true},
        {"airworthy (one primary, one secondary)", "↗eɜ↘wɜ:ðɪ", "ˈeəˌwɜːði", kSecondaryStress, false},
        // A blank between the words of a multi-word headword.
        {"habeas corpus", "↗hɛɪbjɜs↗kɘ:pɜs", "ˌheɪbjəs ˈkɔːpəs", kWordSpace, true},
        {"ad hoc", "↗æd↗hɘk", "ˌæd ˈhɒk", kWordSpace, true},
        {"in camera (a word without a stress mark)", "ɪn↗kæmɜrɜ", "ɪnˈkæmərə", kWordSpace, false},
        {"a posteriori (more marks than words)", "↗ɛɪpɘs↘tɛrɪ↗ɘ:raɪ", "ˌeɪpɒsˌteriˈɔːraɪ", kWordSpace, false},
        {"indoors (one word)", "↗ɪn↗dɘ:z", "ˌɪnˈdɔːz", kWordSpace, false},
        // ɑː, əʊ, ɡ.
        {"draft", "dra:ft", "drɑːft", kLongA, true},
        {"buy (a before ɪ)", "baɪ", "baɪ", kLongA, false},
        {"romantic", "rɛʊ↗mæntɪk", "rəʊˈmæntɪk", kGoatVowel, true},
        {"cello", "↗tʃɛlɜʊ", "ˈtʃeləʊ", kGoatVowel, false},
        {"good", "gʊd", "ɡʊd", kScriptG, true},
        {"dog", "dɘg", "dɒɡ", kScriptG, true},
        // k for a stray c that begins a word; one inside a word stays.
        {"clam", "clæm", "klæm", kStrayC, true},
        {"confrère", "↗cɘnfreɜ", "ˈkɒnfreə", kStrayC, true},
        {"air-chamber (a c inside a word: undecided)", "↗eɜ↘tʃcɪmbɜ", "ˈeəˌtʃcɪmbə", kStrayC, false},
        // No trailing stress mark.
        {"honor", "↗ɘnɜ↘", "ˈɒnə", kTrailingStress, true},
        {"about", "ɜ↗baʊt", "əˈbaʊt", kTrailingStress, false},
    };
    for (const Case& c : cases) {
        std::string word = c.word;
        const std::string spelling = word.substr(0, word.find(" ("));
        mkdata::TranscriptionChanges changes;
        EXPECT_EQ(Page(c.source, spelling, &changes), c.printed) << c.word;
        EXPECT_EQ(changes.by_rule[c.rule] == 1, c.changes) << c.word << ": " << mkdata::TranscriptionRuleName(c.rule);
        EXPECT_EQ(changes.transcriptions, 1u);
    }
}

TEST(MkdataTranscription, TheSpellingDecidesWhatTheTranscriptionCannot) {
    // Without the headword (a transcription inside an entry) the blanks and
    // the final ɪə are left as the source has them.
    EXPECT_EQ(Page("↗hɛɪbjɜs↗kɘ:pɜs", ""), "ˌheɪbjəsˈkɔːpəs");
    EXPECT_EQ(Page("↗mi:dɪɜ", ""), "ˈmiːdɪə");
    EXPECT_EQ(Page("↗mi:dɪɜ", "media"), "ˈmiːdiə");
    // ee and ea spell one vowel: career, idea.
    EXPECT_EQ(Page("kɜ↗rɪɜ", "career"), "kəˈrɪə");
}

TEST(MkdataTranscription, WhatIsNoTranscriptionStaysAsItIs) {
    EXPECT_EQ(Page("", "a"), "");
    EXPECT_EQ(Page("-d", "'d"), "-d");
    EXPECT_EQ(Page("см. ниже", "go"), "см. ниже");  // a remark in brackets
    EXPECT_EQ(Page("↗", "x"), "");                  // a stress mark alone
    EXPECT_EQ(Page("↗naɪðɜ...↗nɘ:", "neither...nor"), "ˌnaɪðə...ˈnɔː");
}

// Every transcription of the Mueller dictionary: what each rule changes, and
// what is left of the older notation where the rules decide.
TEST(MkdataTranscription, OnTheMuellerData) {
    const auto mueller = test_support::FindMueller();
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    test_support::TempDir dir;
    test_support::Shell("gzip -dc '" + mueller->dict.string() + "' > '" + (dir / "mueller7.dict").string() + "'");
    const std::string dict = test_support::ReadFile(dir / "mueller7.dict");
    mkdata::TranscriptionChanges changes;
    std::size_t ascii_g = 0, open_o_before_consonant = 0;
    std::size_t pos = 0;
    while ((pos = dict.find('[', pos)) != std::string::npos) {
        const std::size_t close = dict.find(']', pos);
        if (close == std::string::npos) break;
        // The headword's own transcription opens the line after the headword's
        // (an entry's first line, not indented).
        std::string spelling;
        const std::size_t line = dict.rfind('\n', pos);
        if (line != std::string::npos && dict.find_first_not_of(' ', line + 1) == pos && line > 0) {
            const std::size_t previous = dict.rfind('\n', line - 1);
            const std::size_t from = previous == std::string::npos ? 0 : previous + 1;
            if (from < line && dict[from] != ' ') spelling = dict.substr(from, line - from);
        }
        const auto text = platform::DecodeUtf8(std::string_view(dict).substr(pos + 1, close - pos - 1));
        const auto word = platform::DecodeUtf8(spelling);
        pos = close + 1;
        if (!text || !word) continue;
        const std::u32string out = mkdata::LearnerTranscription(mkdata::PrintedTranscription(*text), *word, &changes);
        for (std::size_t k = 0; k < out.size(); ++k) {
            if (out[k] == U'g') ++ascii_g;
            if (out[k] == U'\u0254' && k + 1 < out.size() && mkdata::IsConsonant(out[k + 1])) ++open_o_before_consonant;
        }
    }
    std::printf("transcriptions %zu, changed %zu\n", changes.transcriptions, changes.changed);
    for (std::size_t r = 0; r < mkdata::kTranscriptionRuleCount; ++r)
        std::printf("  %-42s %zu\n", std::string(mkdata::TranscriptionRuleName(static_cast<mkdata::TranscriptionRule>(r))).c_str(),
                    changes.by_rule[r]);
    EXPECT_GT(changes.transcriptions, 40000u);
    EXPECT_EQ(ascii_g, 0u);
    EXPECT_EQ(open_o_before_consonant, 0u);
    EXPECT_GT(changes.by_rule[mkdata::kShortO], 5000u);
    EXPECT_GT(changes.by_rule[mkdata::kFinalI], 4000u);
}

}  // namespace
