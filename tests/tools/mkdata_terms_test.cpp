// The Russian term search as mkdata compiles it: which Russian words become
// terms of which headwords, the other spellings and forms that lead to a
// term's article, and the order of the headwords in the article. Run from the
// outside: mkdata compiles small dictd dictionaries written here (with a
// small Hunspell morphology written here too) and the Mueller dictionary
// where it is installed; the rows are searched as the program's dictionary
// search does (a row matches when it begins with the upper-cased query) and
// each hit is looked up in its article with the program's own look-up.
#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "dictionary/index_loader.h"
#include "dictionary/term_search.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::ToolPath;
using test_support::WriteFile;

std::string Cp1251(const std::string& utf8) { return platform::Utf8ToCp1251(utf8).value_or("?"); }
std::string Utf8(const std::string& cp1251) { return platform::Cp1251ToUtf8(cp1251); }

std::vector<std::string> ReadLines(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

using test_support::DictdNumber;

// A dictd dictionary of the entries (key, text) in dir.
std::pair<fs::path, fs::path> MakeDictd(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string dict, index;
    for (const auto& [key, text] : entries) {
        index += key + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
        dict += text;
    }
    WriteFile(dir / "test.dict", dict);
    WriteFile(dir / "test.index", index);
    test_support::Shell("gzip -9 -n -f test.dict && mv test.dict.gz test.dict.dz", dir);
    return {dir / "test.index", dir / "test.dict.dz"};
}

// What a learner gets for a query: the first hit of the program's dictionary
// search (the forms of cfg/forms first, then the prefix hits) and where the
// look-up of that hit lands in its article.
struct Reached {
    std::string row;                     // UTF-8; empty: no hit
    std::string heading;                 // the term whose block the look-up lands in
    bool on_term = false;                // on the heading or on the list of spellings under it
    std::vector<std::string> headwords;  // of that block, in order
    std::vector<std::string> lines;      // the block's headword lines ("man — человек")
};

class Folder {
public:
    explicit Folder(fs::path data)
        : data_(std::move(data)), forms_(std::make_unique<dictionary::RussianForms>((data_ / "cfg" / "forms").string())) {
        rows_ = ReadLines(data_ / "cfg" / "lb.bs");
        articles_ = ReadLines(data_ / "cfg" / "lb_1.bs");
        table_ = std::make_shared<dictionary::TermTable>();
        dictionary::WordTable words;
        dictionary::LoadIndexTables((data_ / "").string(), *table_, words);
    }
    bool HasForms() const { return fs::exists(data_ / "cfg" / "forms"); }
    // The rows the program's dictionary search lists for the query, UTF-8.
    std::vector<std::string> Rows(const std::string& query_utf8) const {
        std::vector<dictionary::TermHit> hits;
        dictionary::LearnerTermSearch(*table_, forms_.get(), Cp1251(query_utf8), hits);
        std::vector<std::string> rows;
        for (const dictionary::TermHit& hit : hits) rows.push_back(Utf8(std::string(hit.term)));
        return rows;
    }
    // The rows whose beginning is the query, in line order, UTF-8.
    std::vector<std::string> PrefixRows(const std::string& query_utf8) const {
        const std::string query = platform::UpperCase1251(Cp1251(query_utf8));
        std::vector<std::string> rows;
        for (const std::string& row : rows_)
            if (row.starts_with(query)) rows.push_back(Utf8(row));
        return rows;
    }
    // The plain text of every article, UTF-8, one text per paragraph.
    std::vector<std::string> AllArticleText() const {
        std::vector<std::string> texts;
        for (const auto& file : fs::directory_iterator(data_ / "term")) {
            dictionary::DocumentView view;
            view.LoadFromBytes(ReadFile(file.path()));
            std::string utf8;
            for (const char16_t c : view.Text()) {
                if (c == u'\n') {
                    texts.push_back(utf8);
                    utf8.clear();
                } else {
                    platform::AppendUtf8(utf8, c);
                }
            }
            texts.push_back(utf8);
        }
        return texts;
    }
    bool HasRow(const std::string& utf8) const {
        return std::find(rows_.begin(), rows_.end(), Cp1251(utf8)) != rows_.end();
    }
    std::size_t rows() const { return rows_.size(); }
    // The bytes of the article a row leads to; empty without the row.
    std::string ArticleRtf(const std::string& utf8) const {
        const auto row = std::find(rows_.begin(), rows_.end(), Cp1251(utf8));
        if (row == rows_.end()) return {};
        return ReadFile(data_ / "term" / (articles_[static_cast<std::size_t>(row - rows_.begin())] + ".txt"));
    }
    // The headings of every article looked at so far, by article number.
    std::map<int, std::vector<std::string>> Headings() const {
        std::map<int, std::vector<std::string>> headings;
        for (const auto& [number, article] : articles_loaded_) {
            auto& list = headings[std::stoi(number)];
            for (const std::string& p : article.paragraphs)
                if (IsHeading(p)) list.push_back(p);
        }
        return headings;
    }
    static bool IsHeading(const std::string& p) {
        return !p.empty() && platform::UpperCase1251(p) == p && static_cast<unsigned char>(p[0]) >= 0xA8;
    }

    // exact: the row that is the query, not the search's first hit.
    Reached Reach(const std::string& query_utf8, bool exact = false) {
        Reached reached;
        std::size_t hit = rows_.size();
        if (exact) {
            const std::string query = platform::UpperCase1251(Cp1251(query_utf8));
            hit = static_cast<std::size_t>(std::find(rows_.begin(), rows_.end(), query) - rows_.begin());
        } else {
            std::vector<dictionary::TermHit> hits;
            dictionary::LearnerTermSearch(*table_, forms_.get(), Cp1251(query_utf8), hits);
            if (!hits.empty()) hit = hits.front().line;
        }
        if (hit >= rows_.size() || hit >= articles_.size()) return reached;
        return ReachRow(hit);
    }

    // The look-up of row i in its article.
    Reached ReachRow(std::size_t hit) {
        Reached reached;
        reached.row = Utf8(rows_[hit]);
        auto [loaded, fresh] = articles_loaded_.try_emplace(articles_[hit]);
        Article& article = loaded->second;
        if (fresh) {
            article.view.LoadFromBytes(ReadFile(data_ / "term" / (articles_[hit] + ".txt")));
            // The article's paragraphs, in 1251.
            article.paragraphs.emplace_back();
            article.starts.push_back(0);
            const std::u16string& text = article.view.Text();
            for (std::size_t k = 0; k < text.size(); ++k) {
                if (text[k] == u'\n') {
                    article.paragraphs.emplace_back();
                    article.starts.push_back(k + 1);
                } else {
                    article.paragraphs.back() += static_cast<char>(platform::UnicodeToCp1251(text[k]).value_or('?'));
                }
            }
        }
        const int at = dictionary::FindInView(article.view, rows_[hit]);
        if (at < 0) return reached;
        const std::vector<std::string>& paragraphs = article.paragraphs;
        const std::size_t landing = static_cast<std::size_t>(
            std::upper_bound(article.starts.begin(), article.starts.end(), static_cast<std::size_t>(at)) -
            article.starts.begin() - 1);
        auto is_heading = IsHeading;
        std::size_t heading = landing;
        while (heading > 0 && !is_heading(paragraphs[heading])) --heading;
        reached.heading = Utf8(paragraphs[heading]);
        const std::string& landed = paragraphs[landing];
        reached.on_term = landing == heading ? landed == rows_[hit] : false;
        if (landing != heading) {
            // A list of spellings: lower-case words separated by ", ".
            std::size_t start = 0;
            while (start <= landed.size()) {
                std::size_t end = landed.find(", ", start);
                if (end == std::string::npos) end = landed.size();
                if (platform::UpperCase1251(landed.substr(start, end - start)) == rows_[hit]) reached.on_term = true;
                start = end + 2;
            }
        }
        for (std::size_t k = heading + 1; k < paragraphs.size() && !is_heading(paragraphs[k]); ++k) {
            const std::string& line = paragraphs[k];
            if (line.empty() || static_cast<unsigned char>(line[0]) >= 0xC0) continue;  // spellings
            reached.lines.push_back(Utf8(line));
            const std::size_t dash = line.find(" \x97 ");
            reached.headwords.push_back(Utf8(line.substr(0, dash)));
        }
        return reached;
    }

private:
    fs::path data_;
    std::shared_ptr<dictionary::RussianForms> forms_;
    std::shared_ptr<dictionary::TermTable> table_;
    std::vector<std::string> rows_, articles_;
    struct Article {
        dictionary::DocumentView view;
        std::vector<std::string> paragraphs;
        std::vector<std::size_t> starts;
    };
    std::map<std::string, Article> articles_loaded_;
};

std::size_t Position(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin());
}

// A small Russian morphology in Hunspell's format: a feminine noun in -а, a
// masculine noun, an adjective, a verb in -ать with a participle.
constexpr const char* kAff =
    "SET UTF-8\n"
    "TRY оеаи\n"
    "\n"
    "SFX A Y 7\n"
    "SFX A   а    у     а\n"
    "SFX A   а    ам    а\n"
    "SFX A   а    ы     а\n"
    "SFX A   а    е     а\n"
    "SFX A   а    ой    а\n"
    "SFX A   а    ами   а\n"
    "SFX A   а    ах    а\n"
    "\n"
    "SFX B Y 6\n"
    "SFX B   0    а     [^ь]\n"
    "SFX B   0    у     .\n"
    "SFX B   0    ом    .\n"
    "SFX B   0    е     .\n"
    "SFX B   0    ами   .\n"
    "SFX B   0    ах    .\n"
    "\n"
    "SFX J Y 4\n"
    "SFX J   ый   ого   ый\n"
    "SFX J   ый   ая    ый\n"
    "SFX J   ый   ые    ый\n"
    "SFX J   ый   ым    [^к]ый\n"
    "\n"
    "SFX V Y 4\n"
    "SFX V   ать  ал    ать\n"
    "SFX V   ать  ала   ать\n"
    "SFX V   ать  али   ать\n"
    "SFX V   ать  авший ать\n";
constexpr const char* kDic =
    "13\n"
    "вода/A\n"
    "идти\n"
    "книга/A\n"
    "выгода/A\n"
    "польза/A\n"
    "город/B\n"
    "человек/B\n"
    "овощ/B\n"
    "фрукт/B\n"
    "жёлтый/J\n"
    "желтый/J\n"
    "местный/J\n"
    "бежать/V\n";

// Entries in the markup of the Mueller dictionary, each showing one rule.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"benefit", "benefit\n   [ˈbɛnɪfɪt] _v. извлекать пользу, выгоду\n"},
    {"book", "book\n   [bʊk] _n. книга\n"},
    {"brooder", "brooder\n   [ˈbru:dɜ] _n. человек, постоянно погружённый в раздумье\n"},
    {"city", "city\n   [ˈsɪtɪ] _n.\n      1) большой, старинный город (в Англии); город с местным самоуправлением\n"},
    {"coster", "coster\n   [ˈkɒstɜ] _n. уличный торговец фруктами, овощами\n"},
    {"human", "human\n   [ˈhju:mɜn]\n      1. _a.\n         1) человеческий\n      2. _n. _шутл. человек, смертный\n"},
    {"lame", "lame\n   [lɛɪm] _a.\n      1) хромой; lame duck\n         а) неудачник;\n         б) банкрот\n"
             "      2) неубедительный\n"},
    {"like", "like\n   [laɪk] _prep. like anything, like mad _разг. стремительно; изо всех сил; сильно, ужасно\n"},
    {"lower", "lower\n   [ˈlɜʊɜ] _a.\n      1) низший; нижний; lower regions ад, преисподняя; _шутл. подвальный этаж;\n"
              "      кухня, помещение для слуг\n"},
    {"man", "man\n   [mæn]\n      1. _n. (_pl. men)\n         1) человек\n         2) мужчина\n"},
    {"person", "person\n   [ˈpɜ:sn] _n. человек; личность, особа\n"},
    {"profit", "profit\n   [ˈprɒfɪt] _n. выгода\n"},
    {"run", "run\n   [rʌn] _v. бежать\n"},
    {"town", "town\n   [taʊn] _n. город\n"},
    {"vegetable", "vegetable\n   [ˈvɛdʒtɜbl] _n. овощ\n"},
    {"yellow", "yellow\n   [ˈjɛlɜʊ] _a. жёлтый\n"},
    // Ranking: equal translations (ПЁС), a rare-use label on the sense (ОТЕЦ),
    // a special field on the whole entry (ЗОЛОТОЙ), sense order (ТИХИЙ).
    {"cur", "cur\n   [kɜ:] _n. пёс\n"},
    {"dog", "dog\n   [dɒg] _n. пёс\n"},
    {"pa", "pa\n   [pɑ:] _n.\n      1) _уст. отец\n      2) папаша\n"},
    {"father", "father\n   [ˈfɑ:ðɜ] _n. отец\n"},
    {"or", "or\n   [ɘ:] _геральд.\n      1. _a. золотой\n      2. _n. золото\n"},
    {"golden", "golden\n   [ˈgɜʊldɜn] _a. золотой\n"},
    {"calm", "calm\n   [kɑ:m] _a.\n      1) спокойный\n      2) тихий\n"},
    {"quiet", "quiet\n   [ˈkwaɪɜt] _a. тихий\n"},
    // Forms: a suppletive paradigm (шёл), a form that is a term of its own
    // (воды), a term written with Е (черный) that a learner types with Ё.
    {"go", "go\n   [gɜʊ] _v. идти\n"},
    {"silk", "silk\n   [sɪlk] _n. шёлк\n"},
    {"water", "water\n   [ˈwɘ:tɜ] _n.\n      1) вода\n      2) (_часто _pl.) воды\n"},
    {"spa", "spa\n   [spɑ:] _n. воды, курорт\n"},
    {"black", "black\n   [blæk] _a. черный\n"},
    // Е and Ё: the spelling most entries use is the term (ЖЁЛТЫЙ takes
    // "желтый" in; НЕБО and НЁБО are two words).
    {"amber", "amber\n   [ˈæmbɜ] _a. жёлтый\n"},
    {"sallow", "sallow\n   [ˈsælɜʊ] _a. желтый\n"},
    {"sky", "sky\n   [skaɪ] _n. небо\n"},
    {"heaven", "heaven\n   [ˈhɛvn] _n. небо\n"},
    {"palate", "palate\n   [ˈpælɪt] _n. нёбо\n"},
    // Labels taken out of a translation's brackets and between its pieces.
    {"folk", "folk\n   [fɜʊk] _n. (_употр. как _pl.) люди; (_обыкн. _pl. [-s]) родня\n"},
    {"operaglass", "operaglass\n   [ˈɒpɜrɜglɑ:s] _n. (_pl.) театральный бинокль; _a. , _n.\n"},
};

// Sense-tag counts in the format of WordNet's cntlist.rev: equal for the
// words whose order the labels or the senses decide.
constexpr const char* kSenseCounts =
    "dog%1:05:00:: 1 120\n"
    "cur%1:05:00:: 1 1\n"
    "father%1:18:00:: 1 60\n"
    "pa%1:18:00:: 1 60\n"
    "or%3:00:00:: 1 30\n"
    "golden%3:00:00:: 1 30\n"
    "calm%3:00:00:: 1 30\n"
    "quiet%3:00:00:: 1 30\n";

class MkdataTerms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test_support::HaveCommand("gzip")) return;
        temp_ = new TempDir;
        const auto [index, dict] = MakeDictd(temp_->Path(), kEntries);
        WriteFile(*temp_ / "ru.aff", kAff);
        WriteFile(*temp_ / "ru.dic", kDic);
        fs::create_directories(*temp_ / "wordnet");
        WriteFile(*temp_ / "wordnet" / "cntlist.rev", kSenseCounts);
        for (const char* kind : {"plain", "forms", "ranked"}) {
            const std::string name = kind;
            std::vector<std::string> argv{ToolPath("mkdata").string(), "--dictd", index.string(), dict.string(), "--out",
                                          (*temp_ / name).string()};
            if (name != "plain") argv.insert(argv.end(), {"--forms", (*temp_ / "ru.aff").string(), (*temp_ / "ru.dic").string()});
            if (name == "ranked") argv.insert(argv.end(), {"--frequency", (*temp_ / "wordnet").string()});
            const auto result = test_support::Run(argv, {}, {}, 120);
            ASSERT_EQ(result.exit_code, 0) << result.err;
        }
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }
    void SetUp() override {
        if (temp_ == nullptr) GTEST_SKIP() << "gzip is missing";
    }
    static Folder Plain() { return Folder(*temp_ / "plain"); }
    static Folder WithForms() { return Folder(*temp_ / "forms"); }
    static Folder Ranked() { return Folder(*temp_ / "ranked"); }
    static TempDir* temp_;
};
TempDir* MkdataTerms::temp_ = nullptr;

TEST_F(MkdataTerms, TermsComeFromTheTranslationsOfSenses) {
    struct Case {
        const char* term;
        const char* headword;  // nullptr: the headword must not be listed under the term
        const char* not_headword;
        const char* why;
    };
    const Case cases[] = {
        {"НИЗШИЙ", "lower", nullptr, "the translation of a sense"},
        {"КУХНЯ", nullptr, "lower", "the translation of the example \"lower regions\", after its \";\""},
        {"ЭТАЖ", nullptr, "lower", "a word of the example's translation"},
        {"СИЛЬНО", nullptr, "like", "after the example \"like anything, like mad\""},
        {"НЕУДАЧНИК", nullptr, "lame", "a sub-sense translating the example \"lame duck\""},
        {"БАНКРОТ", nullptr, "lame", "a sub-sense translating the example \"lame duck\""},
        {"НЕУБЕДИТЕЛЬНЫЙ", "lame", nullptr, "the sense after the example's sub-senses"},
    };
    for (Folder folder : {Plain(), WithForms()}) {
        for (const Case& c : cases) {
            const Reached reached = folder.Reach(c.term, true);
            if (c.headword != nullptr) {
                EXPECT_EQ(reached.heading, c.term) << c.why;
                EXPECT_LT(Position(reached.headwords, c.headword), reached.headwords.size()) << c.term << ": " << c.why;
            } else if (!reached.row.empty()) {
                EXPECT_EQ(Position(reached.headwords, c.not_headword), reached.headwords.size()) << c.term << ": " << c.why;
            }
        }
    }
}

TEST_F(MkdataTerms, CommaCutTailsAreNoTranslations) {
    Folder folder = WithForms();
    // "извлекать пользу, выгоду": выгоду repeats the case of пользу; the
    // term is the dictionary form, as a word of the phrase, after "profit".
    const Reached gain = folder.Reach("выгоду");
    EXPECT_EQ(gain.heading, "ВЫГОДА");
    EXPECT_TRUE(gain.on_term);
    EXPECT_EQ(gain.headwords, (std::vector<std::string>{"profit", "benefit"}));
    // "уличный торговец фруктами, овощами": овощ, ranked below "vegetable".
    const Reached vegetable = folder.Reach("овощ", true);
    ASSERT_EQ(vegetable.heading, "ОВОЩ");
    EXPECT_EQ(vegetable.headwords, (std::vector<std::string>{"vegetable", "coster"}));
    // Without a morphology a tail has no dictionary form and is no term.
    Folder plain = Plain();
    for (const char* tail : {"ВЫГОДУ", "ОВОЩАМИ"}) EXPECT_FALSE(plain.HasRow(tail)) << tail;
    EXPECT_TRUE(plain.HasRow("ПОЛЬЗУ")) << "a word of the phrase \"извлекать пользу\"";
    // "большой, старинный город": большой describes the city's город.
    const Reached big = folder.Reach("большой", true);
    ASSERT_EQ(big.heading, "БОЛЬШОЙ");
    EXPECT_EQ(big.headwords, std::vector<std::string>{"city"});
    EXPECT_THAT(big.lines.front(), ::testing::HasSubstr("большой, старинный город"));
}

TEST_F(MkdataTerms, ContentWordsOfPhrasesAreTerms) {
    struct Case {
        const char* query;
        const char* heading;  // nullptr: no term
        const char* headword;
    };
    const Case with_forms[] = {
        {"город", "ГОРОД", "city"},          {"старинный", "СТАРИННЫЙ", "city"},
        {"местный", "МЕСТНЫЙ", "city"},      {"фрукт", "ФРУКТ", "coster"},
        {"торговец", "ТОРГОВЕЦ", "coster"},  {"погружённый", "ПОГРУЖЁННЫЙ", "brooder"},
    };
    Folder folder = WithForms();
    for (const Case& c : with_forms) {
        const Reached reached = folder.Reach(c.query, true);
        EXPECT_EQ(reached.heading, c.heading) << c.query;
        EXPECT_LT(Position(reached.headwords, c.headword), reached.headwords.size()) << c.query;
    }
    // Prepositions and words inside remarks are no terms; the forms the
    // phrase writes lead to the dictionary form; without a morphology the
    // words stay as the phrase writes them.
    for (const char* absent : {"С", "В", "АНГЛИИ"}) EXPECT_FALSE(folder.HasRow(absent)) << absent;
    EXPECT_EQ(folder.Reach("местным").heading, "МЕСТНЫЙ");
    EXPECT_EQ(folder.Reach("фруктами").heading, "ФРУКТ");
    Folder plain = Plain();
    EXPECT_TRUE(plain.HasRow("МЕСТНЫМ"));
    EXPECT_TRUE(plain.HasRow("ГОРОД"));
    EXPECT_FALSE(plain.HasRow("С"));
}

TEST_F(MkdataTerms, SpellingsAndFormsLeadToTheTerm) {
    struct Case {
        const char* query;  // as a learner types it
        const char* term;   // the heading the look-up lands at
        bool needs_forms;
    };
    const Case cases[] = {
        {"желтый", "ЖЁЛТЫЙ", false}, {"жёлтый", "ЖЁЛТЫЙ", false}, {"книгу", "КНИГА", true},
        {"книгами", "КНИГА", true},  {"книгам", "КНИГА", true},    {"желтого", "ЖЁЛТЫЙ", true},
        {"жёлтые", "ЖЁЛТЫЙ", true},  {"бежал", "БЕЖАТЬ", true},    {"бежали", "БЕЖАТЬ", true},
        {"человека", "ЧЕЛОВЕК", true}, {"городами", "ГОРОД", true},
    };
    for (const bool forms : {false, true}) {
        Folder folder = forms ? WithForms() : Plain();
        for (const Case& c : cases) {
            const Reached reached = folder.Reach(c.query);
            if (c.needs_forms && !forms) {
                EXPECT_NE(reached.heading, c.term) << c.query << " without a morphology";
                continue;
            }
            EXPECT_EQ(reached.heading, c.term) << c.query << " (row " << reached.row << ")";
            EXPECT_TRUE(reached.on_term) << c.query << " lands inside the block, not on the term";
        }
    }
    Folder folder = WithForms();
    // A participle is a word of its own, not a form of the verb.
    EXPECT_EQ(folder.Reach("бежавший").heading, "");
    // The forms are found through cfg/forms: the table holds the terms and
    // their Е spellings only.
    for (const char* form : {"КНИГУ", "КНИГАМИ", "БЕЖАЛ", "ЖЕЛТОГО"}) EXPECT_FALSE(folder.HasRow(form)) << form;
    EXPECT_TRUE(folder.HasRow("ЖЕЛТЫЙ"));
    EXPECT_TRUE(folder.HasForms());
    EXPECT_FALSE(Plain().HasForms());
}

// The first rows of the dictionary search for a learner's query: the
// dictionary forms, then the prefix hits.
TEST_F(MkdataTerms, FormsListTheirDictionaryFormsFirst) {
    struct Case {
        const char* query;
        std::vector<std::string> first;  // the first rows, in order
        const char* why;
    };
    const Case cases[] = {
        {"книгу", {"КНИГА"}, "a regular form"},
        {"  книгу\t ", {"КНИГА"}, "blanks around the query"},
        {"желтого", {"ЖЁЛТЫЙ"}, "a form typed with Е of a term with Ё"},
        {"жёлтого", {"ЖЁЛТЫЙ"}, "the same form typed with Ё"},
        {"чёрный", {"ЧЕРНЫЙ"}, "a term written with Е, typed with Ё"},
        {"шёл", {"ИДТИ", "ШЁЛК"}, "a suppletive form before the prefix hit"},
        {"шел", {"ИДТИ"}, "the suppletive form typed with Е"},
        {"воды", {"ВОДА", "ВОДЫ"}, "a form that is also a term: the dictionary form first"},
        {"вода", {"ВОДА"}, "the dictionary form itself"},
        {"желтый", {"ЖЁЛТЫЙ", "ЖЕЛТЫЙ"}, "the Е spelling of a term with Ё: the term, then the spelling's row"},
        {"небо", {"НЕБО", "НЁБО"}, "two words apart by Ё: the more common first"},
        {"нёбо", {"НЁБО", "НЕБО"}, "typed with Ё: that word first"},
    };
    Folder folder = WithForms();
    for (const Case& c : cases) {
        const std::vector<std::string> rows = folder.Rows(c.query);
        ASSERT_GE(rows.size(), c.first.size()) << c.query << ": " << c.why;
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first)
            << c.query << ": " << c.why;
        // Every row is listed once, and every prefix hit of the query is listed.
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size()) << c.query;
        for (const std::string& hit : folder.PrefixRows(c.query))
            EXPECT_NE(std::find(rows.begin(), rows.end(), hit), rows.end()) << c.query << ": " << hit << " is missing";
    }
    // The prefix hits keep their order after the dictionary forms.
    const std::vector<std::string> yo = folder.Rows("шёл");
    EXPECT_EQ(std::vector<std::string>(yo.begin() + 1, yo.end()), folder.PrefixRows("шёл"));
    // Blanks only: nothing.
    EXPECT_TRUE(folder.Rows("  \t").empty());
    // Without cfg/forms the search is the prefix search of the trimmed query.
    Folder plain = Plain();
    EXPECT_EQ(plain.Rows(" воды "), plain.PrefixRows("воды"));
}

TEST_F(MkdataTerms, EverydayWordsLeadTheirTerm) {
    struct Case {
        const char* term;
        std::vector<std::string> ranked;  // with the sense counts
        std::vector<std::string> plain;   // sense order and labels only
        const char* why;
    };
    const Case cases[] = {
        {"ПЁС", {"dog", "cur"}, {"cur", "dog"}, "equal translations: the common word, else the spelling"},
        {"ОТЕЦ", {"father", "pa"}, {"father", "pa"}, "a sense marked as old use goes down"},
        {"ЗОЛОТОЙ", {"golden", "or"}, {"golden", "or"}, "an entry of a special field goes down"},
        {"ТИХИЙ", {"quiet", "calm"}, {"quiet", "calm"}, "a later sense goes down"},
    };
    Folder ranked = Ranked(), plain = WithForms();
    for (const Case& c : cases) {
        EXPECT_EQ(ranked.Reach(c.term, true).headwords, c.ranked) << c.term << ": " << c.why;
        EXPECT_EQ(plain.Reach(c.term, true).headwords, c.plain) << c.term << ": " << c.why << " (no counts)";
    }
}

TEST_F(MkdataTerms, YoAndYeSpellingsOfOneWordMerge) {
    Folder folder = WithForms();
    // ЖЁЛТЫЙ (two entries) takes the one entry that writes "желтый"; the Е
    // spelling is a row leading to it, no term of its own.
    const Reached yellow = folder.Reach("ЖЁЛТЫЙ", true);
    EXPECT_EQ(yellow.heading, "ЖЁЛТЫЙ");
    EXPECT_EQ(std::set<std::string>(yellow.headwords.begin(), yellow.headwords.end()),
              (std::set<std::string>{"yellow", "amber", "sallow"}));
    const Reached plain_spelling = folder.Reach("ЖЕЛТЫЙ", true);
    EXPECT_EQ(plain_spelling.heading, "ЖЁЛТЫЙ");
    EXPECT_TRUE(plain_spelling.on_term);
    // НЁБО (one entry) is less common than НЕБО (two): two words, two terms.
    const Reached sky = folder.Reach("НЕБО", true);
    EXPECT_EQ(std::set<std::string>(sky.headwords.begin(), sky.headwords.end()), (std::set<std::string>{"heaven", "sky"}));
    EXPECT_EQ(folder.Reach("НЁБО", true).headwords, std::vector<std::string>{"palate"});
}

TEST_F(MkdataTerms, ArticlesReadWithoutHolesWhereLabelsWereTakenOut) {
    Folder folder = WithForms();
    const Reached people = folder.Reach("ЛЮДИ", true);
    ASSERT_EQ(people.lines.size(), 1u);
    EXPECT_EQ(people.lines[0], "folk — (употр. как pl.) люди; (обыкн. pl.) родня");
    const Reached glasses = folder.Reach("БИНОКЛЬ", true);
    ASSERT_FALSE(glasses.lines.empty());
    EXPECT_EQ(glasses.lines[0], "operaglass — (pl.) театральный бинокль");
    const Reached water = folder.Reach("ВОДЫ", true);
    ASSERT_FALSE(water.lines.empty());
    EXPECT_THAT(water.lines, ::testing::Contains("water — (часто pl.) воды"));
    // No article of the folder holds an empty or half-empty bracket, a
    // doubled blank or punctuation beside nothing.
    for (const std::string& text : folder.AllArticleText()) {
        for (const char* hole : {"( ", " )", "()", "  ", " ,", " ;", "(,", ",)", ", ,", "; ;"})
            EXPECT_EQ(text.find(hole), std::string::npos) << "\"" << hole << "\" in " << text;
    }
}

TEST_F(MkdataTerms, CentralHeadwordsLeadWithTheirTranslation) {
    for (Folder folder : {Plain(), WithForms()}) {
        const Reached human = folder.Reach("человек", true);
        ASSERT_EQ(human.heading, "ЧЕЛОВЕК");
        ASSERT_GE(human.headwords.size(), 4u);
        EXPECT_EQ(human.headwords[0], "man");
        EXPECT_EQ(human.headwords[1], "person");
        EXPECT_EQ(human.headwords[2], "human");
        EXPECT_EQ(human.headwords.back(), "brooder");
        EXPECT_EQ(human.lines[0], "man — человек");
        EXPECT_EQ(human.lines[1], "person — человек; личность, особа");
        const Reached town = folder.Reach("город", true);
        ASSERT_EQ(town.heading, "ГОРОД");
        EXPECT_EQ(town.headwords, (std::vector<std::string>{"town", "city"}));
    }
}

TEST_F(MkdataTerms, ArticlesShowHeadingsSpellingsAndHeadwords) {
    const std::string rtf = WithForms().ArticleRtf("ЧЕЛОВЕК");
    ASSERT_FALSE(rtf.empty());
    const platform::RtfDocument document = platform::ReadRtf(rtf);
    auto text_of = [](const platform::RtfParagraph& paragraph) {
        std::u16string text;
        for (const auto& run : paragraph.runs) text += run.text;
        std::string utf8;
        for (const char16_t c : text) platform::AppendUtf8(utf8, c);
        return utf8;
    };
    std::size_t at = 0;
    while (at < document.paragraphs.size() && text_of(document.paragraphs[at]) != "ЧЕЛОВЕК") ++at;
    ASSERT_LT(at + 1, document.paragraphs.size()) << "no block for ЧЕЛОВЕК";
    // The heading: bold, in the headword colour, not indented.
    const auto& heading = document.paragraphs[at];
    ASSERT_EQ(heading.runs.size(), 1u);
    EXPECT_TRUE(heading.runs[0].format.bold);
    EXPECT_EQ(heading.runs[0].format.colour, 0x0040A0u);
    EXPECT_EQ(heading.format.left_indent, 0);
    // A headword in bold, its translation beside it, indented.
    const auto& man = document.paragraphs[at + 1];
    EXPECT_EQ(text_of(man), "man — человек");
    EXPECT_EQ(man.format.left_indent, 280);
    ASSERT_EQ(man.runs.size(), 2u);
    EXPECT_TRUE(man.runs[0].format.bold);
    EXPECT_FALSE(man.runs[1].format.bold);
    // The other spellings: small, indented like the headwords.
    const platform::RtfDocument yellow = platform::ReadRtf(WithForms().ArticleRtf("ЖЁЛТЫЙ"));
    std::size_t y = 0;
    while (y < yellow.paragraphs.size() && text_of(yellow.paragraphs[y]) != "ЖЁЛТЫЙ") ++y;
    ASSERT_LT(y + 1, yellow.paragraphs.size()) << "no block for ЖЁЛТЫЙ";
    const auto& spellings = yellow.paragraphs[y + 1];
    EXPECT_EQ(text_of(spellings), "желтый");
    EXPECT_EQ(spellings.format.left_indent, 280);
    EXPECT_EQ(spellings.runs[0].format.size_half_points, 16);
    // The next heading is not indented again.
    std::size_t next = at + 2;
    while (next < document.paragraphs.size() && document.paragraphs[next].format.left_indent == 280) ++next;
    if (next < document.paragraphs.size()) {
        EXPECT_EQ(document.paragraphs[next].format.left_indent, 0);
        EXPECT_TRUE(document.paragraphs[next].runs[0].format.bold);
    }
}

struct LearnerQuery {
    std::string query;                // UTF-8, blanks kept
    std::vector<std::string> first;   // any of these leads
    std::string within_three;
};

// tests/data/learner_queries.tsv: query TAB first[|first...] TAB within three.
std::vector<LearnerQuery> LearnerQueries() {
    std::vector<LearnerQuery> table;
    const std::string text = ReadFile(test_support::SourceDir() / "tests" / "data" / "learner_queries.tsv");
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) {
            ADD_FAILURE() << "malformed line: " << line;
            continue;
        }
        LearnerQuery q{line.substr(0, tab1), {}, line.substr(tab2 + 1)};
        const std::string firsts = line.substr(tab1 + 1, tab2 - tab1 - 1);
        for (std::size_t a = 0; a <= firsts.size();) {
            std::size_t b = firsts.find('|', a);
            if (b == std::string::npos) b = firsts.size();
            q.first.push_back(firsts.substr(a, b - a));
            a = b + 1;
        }
        table.push_back(std::move(q));
    }
    return table;
}

TEST(MkdataTermsMueller, LearnerQueriesReachTheirArticles) {
    const auto mueller = test_support::PackageFiles("mueller7-dict", {"/mueller7.index", "/mueller7.dict.dz"});
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    const auto hunspell = test_support::PackageFiles("hunspell-ru", {"/ru_RU.aff", "/ru_RU.dic"});
    if (!hunspell) GTEST_SKIP() << "hunspell-ru is not installed";
    const auto wordnet = test_support::PackageFiles("wordnet-base", {"/cntlist.rev"});
    if (!wordnet) GTEST_SKIP() << "wordnet-base is not installed";
    TempDir temp;
    const auto result = test_support::Run({ToolPath("mkdata").string(), "--dictd", (*mueller)[0], (*mueller)[1], "--out",
                                           (temp / "data").string(), "--forms", (*hunspell)[0], (*hunspell)[1],
                                           "--frequency", fs::path((*wordnet)[0]).parent_path().string()},
                                          {}, {}, 300);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Folder folder(temp / "data");
    // The learner's table: everyday words in the forms people type, the
    // English word that leads the article of the first hit (one of several
    // where they are equally right) and one among its first three.
    std::size_t queries = 0;
    for (const LearnerQuery& q : LearnerQueries()) {
        ++queries;
        const Reached reached = folder.Reach(q.query);
        ASSERT_FALSE(reached.headwords.empty()) << "\"" << q.query << "\" finds nothing";
        EXPECT_NE(std::find(q.first.begin(), q.first.end(), reached.headwords.front()), q.first.end())
            << "\"" << q.query << "\" (" << reached.heading << "): " << reached.headwords.front() << " leads";
        EXPECT_LT(Position(reached.headwords, q.within_three), 3u)
            << "\"" << q.query << "\" (" << reached.heading << "): " << q.within_three << " is not among the first three";
        EXPECT_TRUE(reached.on_term) << q.query;
    }
    EXPECT_GE(queries, 50u);
    EXPECT_LE(folder.rows(), 80000u);
    struct Case {
        const char* query;
        const char* term;
        std::vector<std::string> leading;  // among the first headwords of the term, in any order
        std::size_t within;
    };
    const Case cases[] = {
        {"желтый", "ЖЁЛТЫЙ", {"yellow"}, 3},
        {"черный", "ЧЁРНЫЙ", {"black"}, 3},
        {"ребенок", "РЕБЁНОК", {"child"}, 3},
        {"еще", "ЕЩЁ", {"yet", "still"}, 6},
        {"книгу", "КНИГА", {"book"}, 3},
        {"бежал", "БЕЖАТЬ", {"run"}, 3},
        {"людей", "ЛЮДИ", {"people"}, 20},
        {"шел", "ИДТИ", {"go"}, 6},
        {"город", "ГОРОД", {"town", "city"}, 15},
        {"человек", "ЧЕЛОВЕК", {"man", "person", "human"}, 8},  // human: a jocular noun (шутл.)
        {"человека", "ЧЕЛОВЕК", {"man"}, 3},
        {"собаку", "СОБАКА", {"dog"}, 3},
        {"домой", "ДОМОЙ", {"home"}, 6},
    };
    for (const Case& c : cases) {
        const Reached reached = folder.Reach(c.query);
        EXPECT_EQ(reached.heading, c.term) << c.query << " (row " << reached.row << ")";
        EXPECT_TRUE(reached.on_term) << c.query << ": the look-up does not land on the term";
        for (const std::string& headword : c.leading)
            EXPECT_LT(Position(reached.headwords, headword), c.within)
                << c.query << ": " << headword << " is not among the first " << c.within;
    }
    // City is found under its phrase's noun ГОРОД.
    EXPECT_LT(Position(folder.Reach("город", true).headwords, "city"), 20u);
    // Every row, term or other spelling, is selected by the look-up on its
    // heading or in the list of spellings under it.
    std::size_t missed = 0;
    for (std::size_t i = 0; i < folder.rows(); ++i) {
        const Reached reached = folder.ReachRow(i);
        if (!reached.on_term && ++missed <= 10) ADD_FAILURE() << reached.row << " lands in the block of " << reached.heading;
    }
    EXPECT_EQ(missed, 0u);
    // Articles of 20 to 160 consecutive terms (the last may hold fewer); a
    // term's heading before every heading that contains it.
    const auto headings = folder.Headings();
    ASSERT_FALSE(headings.empty());
    for (const auto& [number, list] : headings) {
        if (number != headings.rbegin()->first) {
            EXPECT_GE(list.size(), 20u) << "article " << number;
        }
        EXPECT_LE(list.size(), 160u) << "article " << number;
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                if (list[i].find(list[j]) != std::string::npos)
                    ADD_FAILURE() << Utf8(list[j]) << " comes after " << Utf8(list[i]) << " in article " << number;
            }
        }
    }
}

}  // namespace

namespace {

TEST(MkdataTermsErrors, BadMorphologyFilesAreClearErrors) {
    REQUIRE_COMMAND("gzip");
    TempDir temp;
    const auto [index, dict] = MakeDictd(temp.Path(), {{"book", "book\n   [bʊk] _n. книга\n"}});
    struct Case {
        const char* description;
        const char* aff;  // nullptr: the file does not exist
        const char* message;
    };
    const Case cases[] = {
        {"no such file", nullptr, "cannot read the morphology file"},
        {"fewer rules than the class says", "SET UTF-8\nSFX A Y 3\nSFX A а у а\n", "ends before its 3 rules"},
        {"a rule of another class", "SFX A Y 2\nSFX A а у а\nSFX B а ы а\n", "expected a rule of the class A"},
        {"an encoding we do not read", "SET KOI8-R\n", "is not supported"},
        {"numeric flags", "FLAG num\n", "only one-character and long flags"},
        {"an open condition", "SFX A Y 1\nSFX A а у [ая\n", "is not closed"},
        {"a count that is no number", "SFX A Y x1\n", "not a number"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path dir = temp / std::to_string(n++);
        fs::create_directories(dir);
        if (c.aff != nullptr) WriteFile(dir / "ru.aff", c.aff);
        WriteFile(dir / "ru.dic", "1\nкнига/A\n");
        const auto result = test_support::Run({ToolPath("mkdata").string(), "--dictd", index.string(), dict.string(),
                                               "--out", (dir / "data").string(), "--forms", (dir / "ru.aff").string(),
                                               (dir / "ru.dic").string()});
        EXPECT_EQ(result.exit_code, 1) << c.description;
        EXPECT_THAT(result.err, ::testing::HasSubstr(c.message)) << c.description;
        EXPECT_THAT(result.err, ::testing::HasSubstr((dir / "ru.aff").string())) << c.description;
        EXPECT_FALSE(fs::exists(dir / "data")) << c.description;
    }
    const auto usage = test_support::Run({ToolPath("mkdata").string(), "--sample", "--out", (temp / "x").string(), "--forms",
                                          (temp / "only-one").string()});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_THAT(usage.err, ::testing::HasSubstr("--forms needs 2 value(s)"));
}

}  // namespace
