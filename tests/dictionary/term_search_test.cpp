// The learner's dictionary search: the rows of a query's dictionary forms
// (from a forms file in the format of cfg/forms) before its prefix hits,
// blanks ignored, Ё and Е alike; and the forms file's reader on files that
// are missing, malformed or unsorted.
#include "dictionary/term_search.h"

#include "dictionary/index_tables.h"
#include "platform/codepage.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dictionary::RussianForms;
using dictionary::TermHit;
using dictionary::TermTable;
using test_support::TempDir;
using test_support::WriteFile;

// Tables, queries and forms files hold code page 1251, one byte per letter, which is also what
// lets a target in the forms file count letters as bytes.
std::string Cp(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// The terms are converted but the article numbers are not, since the digits used here are the same
// bytes in both encodings. One line per row in both texts keeps a term and its article on the same
// table line.
TermTable MakeTerms(const std::vector<std::pair<const char*, const char*>>& rows) {
    std::string terms, articles;
    for (const auto& [term, article] : rows) {
        terms += Cp(term) + "\r\n";
        articles += std::string(article) + "\r\n";
    }
    TermTable table;
    dictionary::LoadIndexBytes(terms, table, TermTable::kTerm);
    dictionary::LoadIndexBytes(articles, table, TermTable::kArticleNumber);
    return table;
}

// Turns each hit into "term|article" in UTF-8, so that order and content are compared at once and
// a failure prints readable text.
std::vector<std::string> Rows(const std::vector<TermHit>& hits) {
    std::vector<std::string> rows;
    for (const TermHit& hit : hits) rows.push_back(platform::Cp1251ToUtf8(std::string(hit.term)) + "|" + std::string(hit.article_number));
    return rows;
}

// The forms file of the cases below, as mkdata writes it (sorted by bytes).
const char* const kForms =
    "ВОДЫ\t3:А\t4:\r\n"
    "ЖЕЛТОГО\t1:ЁЛТЫЙ\r\n"
    "КНИГУ\t4:А\r\n"
    "НЕБО\t4:\t1:ЁБО\r\n"
    "ШЕЛ\t0:ИДТИ\r\n";

// A target in the forms file is the number of leading letters kept from the key, a colon, and the
// ending to add. КНИГУ with 4:А keeps КНИГ and gives КНИГА; ВОДЫ with 4: and no ending gives ВОДЫ
// itself; ШЕЛ with 0:ИДТИ keeps nothing.
TEST(LearnerTermSearch, DictionaryFormsBeforeThePrefixHits) {
    const TermTable table = MakeTerms({{"ВОДА", "1"},
                                       {"ВОДОПАД", "1"},
                                       {"ВОДЫ", "2"},
                                       {"ЖЁЛТЫЙ", "3"},
                                       {"ЖЕЛТЫЙ", "3"},
                                       {"ИДТИ", "4"},
                                       {"КНИГА", "5"},
                                       {"НЕБО", "8"},
                                       {"НЁБО", "9"},
                                       {"ЧЕРНЫЙ", "6"},
                                       {"ШЁЛК", "7"},
                                       {"ШЕЛЕСТ", "7"}});
    TempDir temp;
    WriteFile(temp / "forms", Cp(kForms));
    RussianForms forms((temp / "forms").string());
    // Must stay ahead of the loop, because the first search that needs the forms reads the file;
    // the check after the loop sees the changed state.
    EXPECT_FALSE(forms.loaded()) << "read before the first search";
    struct Case {
        const char* query;
        std::vector<std::string> rows;
        const char* why;
    };
    // ВОДЫ is both a target of its own key and a prefix hit, yet is listed once. For ШЁЛ the key
    // is looked up as ШЕЛ and gives ИДТИ, while the prefix part keeps the typed letter and finds
    // ШЁЛК, not ШЕЛЕСТ. ЧЁРНЫЙ still finds ЧЕРНЫЙ, which the table has with Е alone.
    const Case cases[] = {
        {"воды", {"ВОДА|1", "ВОДЫ|2"}, "the dictionary form, then the term spelled like the form"},
        {"вод", {"ВОДА|1", "ВОДОПАД|1", "ВОДЫ|2"}, "no form: the prefix hits"},
        {"книгу", {"КНИГА|5"}, "a regular form"},
        {" \tкнигу  ", {"КНИГА|5"}, "blanks around the query"},
        {"жёлтого", {"ЖЁЛТЫЙ|3"}, "typed with Ё, looked up with Е"},
        {"желтого", {"ЖЁЛТЫЙ|3"}, "typed with Е"},
        {"шёл", {"ИДТИ|4", "ШЁЛК|7"}, "a suppletive form, then the prefix hit of the typed Ё"},
        {"шел", {"ИДТИ|4", "ШЕЛЕСТ|7"}, "the same form typed with Е"},
        {"чёрный", {"ЧЕРНЫЙ|6"}, "a term written with Е, typed with Ё"},
        {"ИДТИ", {"ИДТИ|4"}, "a term: itself"},
        {"небо", {"НЕБО|8", "НЁБО|9"}, "two words apart by Ё: the file's order"},
        {"нёбо", {"НЁБО|9", "НЕБО|8"}, "typed with Ё: that word first"},
        {"ыыы", {}, "nothing"},
        {"   ", {}, "blanks only"},
        {"", {}, "empty"},
    };
    // The list starts with a stale row and is reused from case to case, so a search that appended
    // to it, or left it alone when nothing matches, would fail.
    std::vector<TermHit> hits = {{9, "OLD", "9"}};
    for (const Case& c : cases) {
        dictionary::LearnerTermSearch(table, &forms, Cp(c.query), hits);
        EXPECT_EQ(Rows(hits), c.rows) << c.query << ": " << c.why;
    }
    EXPECT_TRUE(forms.loaded());
    // Without a forms file: the prefix search of the trimmed query.
    dictionary::LearnerTermSearch(table, nullptr, Cp(" воды "), hits);
    EXPECT_EQ(Rows(hits), std::vector<std::string>{"ВОДЫ|2"});
}

TEST(RussianForms, BadFilesGiveNoFormsAndNoFault) {
    TempDir temp;
    struct Case {
        std::string bytes;
        const char* key;
        std::vector<std::string> forms;
        const char* why;
    };
    // In the second case the good target 3:А must survive its neighbours: an empty one, one
    // without a number, one with a letter for the number, 99 and 1234, which exceed the four
    // letters of the key, and one without a colon. The NUL case passes its length, 9, because a
    // plain literal would end at the first NUL.
    const std::vector<Case> cases = {
        {Cp("А\t0:Б\nВОДЫ\t3:А\nЯ\t0:Ю"), "ВОДЫ", {Cp("ВОДА")}, "LF line ends"},
        {Cp("ВОДЫ\t3:А\t\t:Х\tх:Х\t99:Х\t3Х\t1234:\r\n"), "ВОДЫ", {Cp("ВОДА")}, "malformed targets are skipped"},
        {Cp("ВОДЫ"), "ВОДЫ", {}, "a key without targets"},
        {std::string("\r\n\r\n\n\t\t\0\0", 9), "ВОДЫ", {}, "blank lines and NULs"},
        {std::string(1, '\n'), "", {}, "an empty key"},
        {"", "ВОДЫ", {}, "an empty file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto path = temp / ("forms" + std::to_string(n++));
        WriteFile(path, c.bytes);
        RussianForms forms(path.string());
        // The key is converted here, while the file bytes were already converted in the table, so
        // they must not go through Cp again.
        EXPECT_EQ(forms.DictionaryForms(Cp(c.key)), c.forms) << c.why;
    }
    // Unsorted: the bisection may miss a line, nothing worse.
    WriteFile(temp / "unsorted", Cp("Я\t0:Ю\r\nА\t0:Б\r\nВОДЫ\t3:А\r\nБ\t0:В\r\n"));
    RussianForms unsorted((temp / "unsorted").string());
    // Each line has one target, so a key that is found gives one form and a missed one gives none;
    // the bound allows both. Ю appears as a target and never as a key.
    for (const char* key : {"А", "Б", "Я", "ВОДЫ", "Ю"}) EXPECT_LE(unsorted.DictionaryForms(Cp(key)).size(), 1u) << key;
    // A missing file or a folder in its place: no forms.
    RussianForms missing((temp / "absent").string());
    EXPECT_TRUE(missing.DictionaryForms(Cp("ВОДЫ")).empty());
    std::filesystem::create_directories(temp / "folder");
    RussianForms folder((temp / "folder").string());
    EXPECT_TRUE(folder.DictionaryForms(Cp("ВОДЫ")).empty());
}

TEST(RussianForms, EveryLineOfALargeSortedFileIsFound) {
    // Keys of every length 1..6 over three letters, sorted by bytes: the
    // bisection lands on the first, the last and every line between.
    std::vector<std::string> keys;
    // Yields 3 + 9 + 27 + 81 + 243 + 729 = 1092 keys.
    for (int length = 1; length <= 6; ++length) {
        std::string key(static_cast<std::size_t>(length), '\xC0');
        // Counts like an odometer with the digits C0, C1 and C2: trailing C2 bytes go back to C0
        // and the byte before them moves up. For length 2, C0 C2 is followed by C1 C0.
        for (;;) {
            keys.push_back(key);
            int i = length - 1;
            while (i >= 0 && key[static_cast<std::size_t>(i)] == '\xC2') key[static_cast<std::size_t>(i--)] = '\xC0';
            // No byte was left to raise, so the key was all C2 and this length is done.
            if (i < 0) break;
            ++key[static_cast<std::size_t>(i)];
        }
    }
    // The keys were made length by length, which is not byte order: C0 C0 has to stand before C1.
    // std::string compares chars as unsigned bytes, so bytes above 7F sort as the bisection needs.
    std::sort(keys.begin(), keys.end());
    std::string bytes;
    // The 0 keeps nothing of the key and the ending spells out the key plus X, so each line has
    // its own answer and a hit on a neighbouring line would show.
    for (const std::string& key : keys) bytes += key + "\t0:" + key + "X\r\n";
    TempDir temp;
    WriteFile(temp / "forms", bytes);
    RussianForms forms((temp / "forms").string());
    // ASSERT stops at the first miss, so a broken bisection does not print a failure for each key.
    for (const std::string& key : keys) ASSERT_EQ(forms.DictionaryForms(key), std::vector<std::string>{key + "X"}) << key;
    // Three absent keys, one for each place a search can end: seven C0 bytes fall just after the
    // key of six, inside the file, BF sorts before the first line and C3 after the last.
    EXPECT_TRUE(forms.DictionaryForms("\xC0\xC0\xC0\xC0\xC0\xC0\xC0").empty());
    EXPECT_TRUE(forms.DictionaryForms("\xBF").empty());
    EXPECT_TRUE(forms.DictionaryForms("\xC3").empty());
}

}  // namespace
