// The English forms of the prefix search without WordNet's files: the
// detachment rules and their guards, the two files' line rules and their
// bad lines, the files missing or unreadable, and the list the search makes
// (base-form rows first, then every prefix hit in line order).
#include "dictionary/english_forms.h"
#include "dictionary/index_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dictionary::EnglishForms;
using dictionary::PrefixHit;
using dictionary::WordTable;

std::string Join(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

WordTable MakeWords(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::string> heads, pages;
    for (const auto& [head, page] : rows) {
        heads.push_back(head);
        pages.push_back(page);
    }
    WordTable table;
    dictionary::LoadIndexBytes(Join(heads), table, WordTable::kHeadword);
    dictionary::LoadIndexBytes(Join(heads), table, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes(Join(pages), table, WordTable::kPageCode);
    return table;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

std::string Bases(const std::vector<dictionary::Detachment>& detached) {
    std::string text;
    for (const auto& d : detached)
        text += (text.empty() ? "" : ",") + d.base + "/" +
                dictionary::kWordClassLetters[d.word_class == dictionary::kVerb   ? 0
                                              : d.word_class == dictionary::kNoun ? 1
                                                                                  : 2];
    return text;
}

TEST(DetachEndings, RulesAndGuards) {
    struct Case {
        const char* word;
        const char* bases;  // base/class, in rule order
    };
    const Case cases[] = {
        {"BOOKS", "BOOK/v,BOOK/n"},
        {"CITIES", "CITIE/v,CITY/v,CITIE/v,CITI/v,CITIE/n,CITY/n"},
        {"BOXES", "BOXE/v,BOXE/v,BOX/v,BOXE/n,BOX/n"},
        {"CHURCHES", "CHURCHE/v,CHURCHE/v,CHURCH/v,CHURCHE/n,CHURCH/n"},
        {"FIREMEN", "FIREMAN/n"},
        {"LOVED", "LOVE/v"},                  // LOV would double: lovved
        {"HOPED", "HOPE/v"},                 // HOP doubles: hopped
        {"VISITED", "VISITE/v,VISIT/v"},      // two syllables: no doubling
        {"FIXED", "FIXE/v,FIX/v"},            // X never doubles
        {"PLAYING", "PLAY/v"},                // PLAYE would keep its E: playeing
        {"WRITING", "WRITE/v"},               // WRIT doubles
        {"DYING", "DY/v"},                    // DYE keeps its E before -ing: dyeing
        {"QUITING", "QUITE/v"},               // QU: one syllable, T doubles
        {"TALLER", "TALL/a,TALLE/a"},
        {"BIGGER", "BIGG/a,BIGGE/a"},         // the doubled form is WordNet's exception list's
        {"IS", ""},                           // -s of a one-letter word
        {"HAS", ""},                          // nor of a two-letter one
        {"GOES", "GOE/v,GOE/v,GO/v,GOE/n"},   // -es of a two-letter word is fine
        {"BED", ""},                          // B too short, BE takes no -d
        {"S", ""},
        {"books", ""},                        // only upper-case letters A to Z
        {"BOOK-S", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bases(dictionary::DetachEndings(c.word)), c.bases) << c.word;
    EXPECT_TRUE(dictionary::DetachEndings(std::string(dictionary::kLongestForm + 1, 'S')).empty());
}

class Forms : public ::testing::Test {
protected:
    void SetUp() override {
        words_ = MakeWords({{"BOOK", "020"},
                            {"BOOKCASE", "020"},
                            {"BOOK", "021"},  // a second line of the same headword
                            {"BOOKS", "022"},
                            {"CITY", "030"},
                            {"GO", "070"},
                            {"NEW", "140"},
                            {"NEWS", "140"},
                            {"LEAVE", "120"},
                            {"LEFT", "120"},
                            {"A-BOMB", "010"},
                            {"", "999"}});
        forms_.IndexHeadwords(words_);
    }
    WordTable words_;
    EnglishForms forms_;
};

TEST_F(Forms, HeadwordLinesInLineOrder) {
    const auto lines = forms_.HeadwordLines("BOOK");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], 0u);
    EXPECT_EQ(lines[1], 2u);
    EXPECT_TRUE(forms_.HeadwordLines("BOO").empty());
    EXPECT_TRUE(forms_.HeadwordLines("A-BOMB").empty());  // never a base: no letters-only word
    EXPECT_TRUE(forms_.HeadwordLines("").empty());
    EnglishForms unindexed;
    EXPECT_TRUE(unindexed.HeadwordLines("BOOK").empty());
    EXPECT_TRUE(unindexed.BaseForms("books").empty());
}

TEST_F(Forms, WordClassesAndIrregularFormsCheckTheBases) {
    // Without the files: the rules alone, checked against the headwords only.
    EXPECT_EQ(Joined(forms_.BaseForms("cities")), "CITY");
    EXPECT_EQ(Joined(forms_.BaseForms("bookss")), "BOOKS");
    EXPECT_EQ(Joined(forms_.BaseForms("went")), "");
    forms_.ParseWordClasses("BOOK\tvn\r\nCITY\tn\r\nGO\tv\r\nNEW\tar\r\nNEWS\tn\r\nLEAVE\tvn\r\nLEFT\tanr\r\n");
    forms_.ParseIrregularForms("WENT\tGO\r\nLEFT\tLEAVE\r\nMICE\tMOUSE\r\n");
    EXPECT_TRUE(forms_.HasWordClasses());
    const std::pair<const char*, const char*> cases[] = {
        {"books", "BOOK"},
        {"cities", "CITY"}, {"went", "GO"},   {"left", "LEAVE"}, {"goes", "GO"},
        {"news", ""},                          // NEW is no noun or verb
        {"mice", ""},                          // MOUSE is no headword
        {"book", ""},       {"WENT", "GO"},   {"wEnT", "GO"},
        {"went!", ""},      {"b", ""},
    };
    for (const auto& [query, bases] : cases) EXPECT_EQ(Joined(forms_.BaseForms(query)), bases) << query;
}

TEST_F(Forms, BadLinesOfTheFilesAreSkipped) {
    forms_.ParseWordClasses(std::string("CITY\n\tn\r\n") +   // an LF inside the line: no word of letters
                            "CITY\r\n" +                      // no TAB
                            "CITY\tnx\r\n" +                  // a letter that is no class
                            "city\tn\r\n" +                   // lower case
                            "\tn\r\n" +                       // no word
                            "GO\tv\x1a" + "CITY\tn\r\n");     // the data ends at byte 26
    forms_.ParseIrregularForms(std::string("WENT\r\n") +      // no TAB
                               "WENT\tGO\tX\r\n" +            // GO\tX is no word
                               "WENT\tWENT\r\n" +             // the form itself
                               "W\xc5NT\tGO\r\n" +            // a byte outside A to Z
                               "GONE\tGO\nX\r\n" +             // an LF alone stays in the line
                               "MICE\tGO");                   // the last line needs no line end
    EXPECT_TRUE(forms_.HasWordClasses());
    EXPECT_EQ(Joined(forms_.BaseForms("cities")), "");  // CITY got no class: checked out
    EXPECT_EQ(Joined(forms_.BaseForms("goes")), "GO");
    EXPECT_EQ(Joined(forms_.BaseForms("went")), "");
    EXPECT_EQ(Joined(forms_.BaseForms("gone")), "");
    EXPECT_EQ(Joined(forms_.BaseForms("mice")), "GO");
}

TEST_F(Forms, TheListHasTheBaseRowsFirstThenEveryPrefixHit) {
    std::vector<PrefixHit> hits;
    // "books": both lines of BOOK, then the prefix hit BOOKS.
    EXPECT_EQ(dictionary::PrefixSearchWithForms(words_, forms_, "books", hits), 2u);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].line, 0u);
    EXPECT_EQ(hits[0].page_code, "020");
    EXPECT_EQ(hits[1].line, 2u);
    EXPECT_EQ(hits[1].page_code, "021");
    EXPECT_EQ(hits[2].headword, "BOOKS");
    EXPECT_EQ(dictionary::BaseFormRowText(hits[0].headword, "BoOkS"), "BOOK (books)");
    // "book": no base form; the prefix hits alone, in line order.
    EXPECT_EQ(dictionary::PrefixSearchWithForms(words_, forms_, "book", hits), 0u);
    std::vector<std::uint32_t> lines;
    for (const PrefixHit& hit : hits) lines.push_back(hit.line);
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // An empty query empties the list.
    EXPECT_EQ(dictionary::PrefixSearchWithForms(words_, forms_, "", hits), 0u);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Forms, BaseFormFirstIsTheListsFirstRow) {
    std::optional<PrefixHit> hit = dictionary::BaseFormFirst(words_, forms_, "cities");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->headword, "CITY");
    hit = dictionary::BaseFormFirst(words_, forms_, "boo");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->line, 0u);
    EXPECT_FALSE(dictionary::BaseFormFirst(words_, forms_, "zzz"));
    EXPECT_FALSE(dictionary::BaseFormFirst(words_, forms_, ""));
}

TEST_F(Forms, MissingFilesAreNoDataUnreadableOnesAreNamed) {
    test_support::TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    fs::create_directories(dir.Path() / "cfg");
    EXPECT_EQ(forms_.LoadData(folder), "");
    EXPECT_FALSE(forms_.HasWordClasses());
    EXPECT_EQ(forms_.LoadData(folder + "no-such-folder/"), "");

    // A folder where a file should be; a file past the size bound.
    fs::create_directories(dir.Path() / dictionary::kWordClassFile);
    {
        std::ofstream big(dir.Path() / dictionary::kIrregularFormFile, std::ios::binary);
    }
    fs::resize_file(dir.Path() / dictionary::kIrregularFormFile, dictionary::kMaxFormsFileBytes + 1);
    const std::string problem = forms_.LoadData(folder);
    EXPECT_NE(problem.find("wordclass.cd"), std::string::npos) << problem;
    EXPECT_NE(problem.find("irregular.cd: larger than 32 MiB"), std::string::npos) << problem;
    EXPECT_FALSE(forms_.HasWordClasses());
    EXPECT_EQ(Joined(forms_.BaseForms("cities")), "CITY");  // the rules still run

    // Good files are read.
    fs::remove_all(dir.Path() / dictionary::kWordClassFile);
    fs::remove(dir.Path() / dictionary::kIrregularFormFile);
    test_support::WriteFile(dir.Path() / dictionary::kWordClassFile, "GO\tv\r\n");
    test_support::WriteFile(dir.Path() / dictionary::kIrregularFormFile, "WENT\tGO\r\n");
    EXPECT_EQ(forms_.LoadData(folder), "");
    EXPECT_EQ(Joined(forms_.BaseForms("went")), "GO");
}

}  // namespace
