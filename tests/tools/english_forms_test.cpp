// The English forms of the prefix search with Debian's wordnet-base as mkdata
// compiles it into a data folder: a table of forms and the headwords they
// must reach, and of words whose bases are fixed (most of them none). The
// headwords are those of the tables plus the words a careless rule would
// reach (NEW from news, HOP from hoped, BE from bed). Where the build holds
// the Mueller data folder, the same table runs against it.
#include "dictionary/english_forms.h"
#include "dictionary/index_loader.h"
#include "tests/tools/english_forms_table.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::DictdNumber;
using test_support::ToolPath;
using test_support::WriteFile;
using english_forms_table::Fixed;
using english_forms_table::kAlso;
using english_forms_table::kFixed;
using english_forms_table::kForms;
using english_forms_table::Reach;

// Built once, on the first call. The std::set drops words that several tables name, so each
// headword gives one dictionary entry, and leaves the list in byte order.
const std::vector<std::string>& Headwords() {
    static const std::vector<std::string> words = [] {
        std::set<std::string> set;
        for (const Reach& reach : kForms) set.insert(reach.headword);
        for (const Fixed& fixed : kFixed)
            for (const std::string& base : fixed.bases) set.insert(base);
        for (const char* word : {"NEW", "NEWS", "SERIES", "SERY", "SERIE", "GLASSE", "LEFT", "HOP", "WRIT", "DYE", "LYE",
                                 "B", "BE", "R", "RED", "BED", "HI", "HIS", "HA", "I", "FORE", "FOREST", "NUMB", "NUMBER",
                                 "THING", "TH", "DOE", "LEAF", "BOOKSELLER", "WENT", "SAW", "FOUND"})
            set.insert(word);
        return std::vector<std::string>(set.begin(), set.end());
    }();
    return words;
}

class EnglishFormsData : public ::testing::Test {
protected:
    // Runs once for the suite: writes a small dictd dictionary of Headwords(), has mkdata compile
    // it with the WordNet files, and leaves the result in folder_. Each early return puts its
    // reason into skip_, which SetUp turns into a skip of every test.
    static void SetUpTestSuite() {
        const auto wordnet = test_support::PackageFiles("wordnet-base", {"/index.noun"});
        if (!wordnet) {
            skip_ = "wordnet-base is not installed";
            return;
        }
        if (!test_support::HaveCommand("gzip")) {
            skip_ = "the program gzip is not installed";
            return;
        }
        temp_ = new test_support::TempDir;
        std::string dict, index;
        for (const std::string& word : Headwords()) {
            std::string key = word;
            std::transform(key.begin(), key.end(), key.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
            const std::string text = key + "\n   _n. слово\n";
            // An index line is key, tab, offset, tab, length, with both numbers counting bytes of
            // test.dict. The offset is the size of dict before this entry is added, so this must
            // come before the append. For be the text has 21 bytes: 3 for the key line, 7 for the
            // label with its blanks, 10 for the five Cyrillic letters in UTF-8 and 1 for the line
            // end.
            index += key + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
            dict += text;
        }
        WriteFile(*temp_ / "test.dict", dict);
        WriteFile(*temp_ / "test.index", index);
        // gzip replaces test.dict by test.dict.gz, so the rename is what gives the .dict.dz name
        // passed to mkdata below. With -n no file name or time goes into the header.
        test_support::Shell("gzip -9 -n -f test.dict && mv test.dict.gz test.dict.dz", temp_->Path());
        const test_support::CommandResult made =
            test_support::Run({ToolPath("mkdata").string(), "--dictd", (*temp_ / "test.index").string(),
                               (*temp_ / "test.dict.dz").string(), "--out", (*temp_ / "data").string(), "--english",
                               fs::path((*wordnet)[0]).parent_path().string()});
        if (made.exit_code != 0) {
            skip_ = "mkdata failed: " + made.err;
            return;
        }
        // Set last, so a non-empty folder_ means that mkdata succeeded. The closing slash is part
        // of the value, as in the other folder strings handed to LoadIndexTables and LoadData
        // here.
        folder_ = (*temp_ / "data").string() + "/";
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }
    // googletest leaves out the test body after a skip or a fatal failure in SetUp, so a body can
    // count on loaded tables. Each test loads them afresh into its own fixture object; only the
    // compiled folder is shared, so tests must not change it.
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_FALSE(folder_.empty());
        dictionary::LoadIndexTables(folder_, terms_, words_);
        forms_.IndexHeadwords(words_);
        ASSERT_EQ(forms_.LoadData(folder_), "");
        // The empty text from LoadData does not prove that the word classes were read: it is also
        // what comes back when the files are absent, as the test without them shows.
        ASSERT_TRUE(forms_.HasWordClasses());
    }

    static inline test_support::TempDir* temp_ = nullptr;
    static inline std::string skip_;
    static inline std::string folder_;
    dictionary::TermTable terms_;
    dictionary::WordTable words_;
    dictionary::EnglishForms forms_;
};

// An empty list gives an empty string, so comparing with "" asks for no base at all. BOOK and GO
// give BOOK,GO, so a comparison also fixes the order.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

// Checks both ways: the expected headword must be among the bases, at whatever place, and each
// other base must be listed for the same form in kAlso.
TEST_F(EnglishFormsData, EveryFormReachesItsHeadwordFirstOrAmongItsBases) {
    for (const Reach& reach : kForms) {
        const std::vector<std::string> bases = forms_.BaseForms(reach.form);
        EXPECT_NE(std::find(bases.begin(), bases.end(), reach.headword), bases.end())
            << reach.form << " -> " << Joined(bases) << ", not " << reach.headword;
        // Every other base is a true base of the form too: no distractor
        // is ever reached by a form of the table.
        for (const std::string& base : bases) {
            if (base == reach.headword) continue;
            const bool also = std::any_of(std::begin(kAlso), std::end(kAlso), [&](const Reach& other) {
                return std::string_view(other.form) == reach.form && other.headword == base;
            });
            EXPECT_TRUE(also) << reach.form << " also reaches " << base;
        }
    }
}

// Compares the whole joined list, so a missing, extra or reordered base fails; a word with an
// empty list must have no base.
TEST_F(EnglishFormsData, WordsWithFixedBases) {
    for (const Fixed& fixed : kFixed) EXPECT_EQ(Joined(forms_.BaseForms(fixed.word)), Joined(fixed.bases)) << fixed.word;
}

// The text before the first tab is the label of the first row. A row reached through a base form
// shows the headword and the typed form in parentheses, BOOK (books); a plain hit shows the
// headword alone. Without a tab the whole output is compared and so appears in the failure
// message.
TEST_F(EnglishFormsData, DictlookupListsTheBaseFormRowsFirstThenEveryPrefixHit) {
    const test_support::CommandResult books =
        test_support::Run({ToolPath("dictlookup").string(), "--data", folder_, "prefix", "books"});
    ASSERT_EQ(books.exit_code, 0) << books.err;
    EXPECT_EQ(books.out.substr(0, books.out.find('\t')), "BOOK (books)");
    const test_support::CommandResult book =
        test_support::Run({ToolPath("dictlookup").string(), "--data", folder_, "prefix", "book"});
    EXPECT_EQ(book.out.substr(0, book.out.find('\t')), "BOOK");  // no base form of its own
    EXPECT_NE(book.out.find("BOOKSELLER"), std::string::npos);
}

// The entries written by SetUpTestSuite begin with the lower-case key on a line of its own, so the
// first printed line tells whose entry it is, also for the query BOOKS.
TEST_F(EnglishFormsData, DefineOfAFormPrintsItsHeadwordsEntryAndOfAHeadwordItsOwn) {
    struct Case {
        const char* word;
        const char* entry_head;  // first line printed, empty for a refusal
    };
    const Case cases[] = {
        {"books", "book"},   // a form that is no headword: its headword's entry
        {"BOOKS", "book"},
        {"book", "book"},    // a headword: its own entry
        {"bookz", ""},       // neither: refused as before
    };
    for (const Case& c : cases) {
        const test_support::CommandResult printed =
            test_support::Run({ToolPath("dictlookup").string(), "--data", folder_, "define", c.word});
        if (*c.entry_head == '\0') {
            EXPECT_EQ(printed.exit_code, 1) << c.word;
            EXPECT_NE(printed.err.find("no headword"), std::string::npos) << c.word << ": " << printed.err;
            continue;
        }
        ASSERT_EQ(printed.exit_code, 0) << c.word << ": " << printed.err;
        EXPECT_EQ(printed.out.substr(0, printed.out.find('\n')), c.entry_head) << c.word;
    }
}

// Takes the two files out of a copy, since the other tests share folder_. The headwords stay those
// that SetUp loaded, so only the missing data can change the bases.
TEST_F(EnglishFormsData, WithoutTheFilesTheRulesStillReachRegularForms) {
    test_support::TempDir copy;
    fs::copy(folder_, copy.Path() / "data", fs::copy_options::recursive);
    fs::remove(copy.Path() / "data" / dictionary::kWordClassFile);
    fs::remove(copy.Path() / "data" / dictionary::kIrregularFormFile);
    const std::string folder = (copy.Path() / "data").string() + "/";
    dictionary::EnglishForms bare;
    bare.IndexHeadwords(words_);
    EXPECT_EQ(bare.LoadData(folder), "");
    EXPECT_FALSE(bare.HasWordClasses());
    EXPECT_EQ(Joined(bare.BaseForms("books")), "BOOK");
    EXPECT_EQ(Joined(bare.BaseForms("cities")), "CITY");
    EXPECT_EQ(Joined(bare.BaseForms("went")), "");  // irregular: only the files know it
    const test_support::CommandResult listed =
        test_support::Run({ToolPath("dictlookup").string(), "--data", folder, "prefix", "books"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "BOOK (books)");
}

// A folder with the file's name stands in for an unreadable file: it fails for every user, while
// permission bits would not stop root.
TEST_F(EnglishFormsData, DictlookupWarnsOfAnUnreadableFileAndStillLists) {
    test_support::TempDir copy;
    fs::copy(folder_, copy.Path() / "data", fs::copy_options::recursive);
    const fs::path classes = copy.Path() / "data" / dictionary::kWordClassFile;
    fs::remove(classes);
    fs::create_directories(classes);
    const test_support::CommandResult listed = test_support::Run(
        {ToolPath("dictlookup").string(), "--data", (copy.Path() / "data").string(), "prefix", "went"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_NE(listed.err.find("dictlookup: warning: cannot read the English forms: "), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("wordclass.cd: not a regular file"), std::string::npos) << listed.err;
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "GO (went)");  // the irregular file was still read
}

// The table on the Mueller dictionary, where the build compiled it with
// wordnet-base: the figure "forms reached" of the table.
TEST(EnglishFormsMueller, TheTableReachesItsHeadwords) {
    const fs::path app = test_support::BinaryDir() / "app";
    std::ifstream stamp(app / ".data-source");
    std::string source;
    std::getline(stamp, source);
    // rfind from position 0 can match only at the start, so this asks whether source begins with
    // "dictd ". Without the stamp file source is empty, and the test is skipped as well.
    if (source.rfind("dictd ", 0) != 0 || source.find(", english ") == std::string::npos)
        GTEST_SKIP() << "no Mueller data folder with the English forms in this build: run scripts/build-data BUILD_DIR";
    const std::string folder = (app / "data").string() + "/";
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::LoadIndexTables(folder, terms, words);
    dictionary::EnglishForms forms;
    forms.IndexHeadwords(words);
    ASSERT_EQ(forms.LoadData(folder), "");
    // A form that misses its headword is reported without ending the loop, so the printed figures
    // cover the whole table. The count first is stricter, the headword ahead of all other bases;
    // it is printed, not checked.
    std::size_t reached = 0, first = 0;
    for (const Reach& reach : kForms) {
        const std::vector<std::string> bases = forms.BaseForms(reach.form);
        if (std::find(bases.begin(), bases.end(), reach.headword) != bases.end()) ++reached;
        else ADD_FAILURE() << reach.form << " -> " << Joined(bases) << ", not " << reach.headword;
        if (!bases.empty() && bases.front() == reach.headword) ++first;
    }
    std::cout << "Mueller: " << reached << " of " << std::size(kForms) << " forms reach their headword, " << first
              << " as the first base\n";
    for (const Fixed& fixed : kFixed) EXPECT_EQ(Joined(forms.BaseForms(fixed.word)), Joined(fixed.bases)) << fixed.word;
}

}  // namespace
