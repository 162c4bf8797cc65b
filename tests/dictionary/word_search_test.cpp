// The three word searches: matching rules, companions, empty queries, order,
// duplicates, the second block, and agreement with a plain model.
#include "dictionary/word_search.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using dictionary::CrosswordHit;
using dictionary::PrefixHit;
using dictionary::TermHit;
using dictionary::TermTable;
using dictionary::WordTable;

// Ends every line with CR LF, the last one too, so an empty string still takes up a row: {"AB",
// "", "B"} becomes "AB\r\n\r\nB\r\n". The columns of a table are joined separately and belong
// together by line number only, so a dropped empty line would shift everything after it.
std::string Join(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// 1251 bytes of a UTF-8 literal, so the cases read as text.
std::string Cp(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// line: headword | crossword form | page code
struct WordRow {
    std::string headword, form, page;
};

WordTable MakeWords(const std::vector<WordRow>& rows) {
    std::vector<std::string> heads, forms, pages;
    for (const WordRow& row : rows) {
        heads.push_back(row.headword);
        forms.push_back(row.form);
        pages.push_back(row.page);
    }
    WordTable table;
    dictionary::LoadIndexBytes(Join(heads), table, WordTable::kHeadword);
    dictionary::LoadIndexBytes(Join(forms), table, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes(Join(pages), table, WordTable::kPageCode);
    return table;
}

// The expected lists below depend on the order and content of these rows; another three-byte form,
// for instance, would join the hits of "+++". In rows such as 5, with ABD and CAT, headword and
// crossword form differ, so a search that reads the wrong column gives different hits.
const std::vector<WordRow> kWords = {
    {"AB", "AB", "010"},                  // 0
    {"ABC", "ABC", "010"},                // 1
    {"A", "A", "010"},                    // 2
    {"abc", "abc", "011"},                // 3: lower case cells never match
    {"", "", "012"},                      // 4: an empty cell
    {"ABD", "CAT", "013"},                // 5
    {"B", "CUT", "020"},                  // 6
    {"AB", "COAT", "030"},                // 7: a duplicate headword, another page
    {Cp("АБВ"), Cp("КОТ"), "100"},        // 8
    {Cp("ЁЖИК"), Cp("ЁЖИК"), "101"},      // 9
    {"A B", "C+T", "102"},                // 10: a "+" stored in a cell is just a byte
    {"CAT", "CAT", "103"},                // 11: duplicate crossword form
    {"\xa8" "A", "\xb8" "AT", "104"},     // 12: Ё and ё as stored
};

// Turns hits into text for comparison and also checks them against the table at their own line
// number. That ties each hit to its row even where headwords repeat, as AB does in rows 0 and 7.
std::vector<std::string> PrefixLines(const std::vector<PrefixHit>& hits, const WordTable& table) {
    std::vector<std::string> out;
    for (const PrefixHit& hit : hits) {
        EXPECT_EQ(hit.headword, table.CellAt(hit.line, WordTable::kHeadword));
        EXPECT_EQ(hit.page_code, table.CellAt(hit.line, WordTable::kPageCode));
        out.push_back(std::string(hit.headword) + "|" + std::string(hit.page_code));
    }
    return out;
}

TEST(PrefixSearch, Cases) {
    const WordTable table = MakeWords(kWords);
    struct Case {
        std::string query;
        std::vector<std::string> hits;  // headword|page, in line order
    };
    // The query is put into upper case, the cells are compared as stored: "abc" becomes "ABC" and
    // finds row 1 but not row 3. Likewise "\xb8" becomes "\xa8" and finds the headwords of rows 9
    // and 12, which both start with that byte.
    const std::vector<Case> cases = {
        {"ab", {"AB|010", "ABC|010", "ABD|013", "AB|030"}},
        {"AB", {"AB|010", "ABC|010", "ABD|013", "AB|030"}},
        {"a", {"AB|010", "ABC|010", "A|010", "ABD|013", "AB|030", "A B|102"}},
        {"abc", {"ABC|010"}},
        {"abcd", {}},
        {"a b", {"A B|102"}},
        {"z", {}},
        {Cp("аб"), {Cp("АБВ") + "|100"}},
        {Cp("ёж"), {Cp("ЁЖИК") + "|101"}},  // 184 becomes 168
        {"\xb8", {Cp("ЁЖИК") + "|101", "\xa8" "A|104"}},
        {"+", {}},  // no wildcard in the prefix search
    };
    // One list serves all cases without being cleared in between, so a search that only appended
    // would fail: the second case would show eight hits instead of four.
    std::vector<PrefixHit> hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Cp1251ToUtf8(c.query));
        dictionary::PrefixSearch(table, c.query, hits);
        EXPECT_EQ(PrefixLines(hits, table), c.hits);
    }
}

TEST(PrefixSearch, EmptyQueryEmptiesTheList) {
    const WordTable table = MakeWords(kWords);
    std::vector<PrefixHit> hits;
    dictionary::PrefixSearch(table, "a", hits);
    // Without hits at this point, the check after the empty query would pass even if that query
    // did nothing.
    ASSERT_FALSE(hits.empty());
    dictionary::PrefixSearch(table, "", hits);
    EXPECT_TRUE(hits.empty());
    dictionary::PrefixSearch(table, "q", hits);
    EXPECT_TRUE(hits.empty());
}

// Only the form is compared with the table here. Page code and headword go into the text, so the
// expected lists check them.
std::vector<std::string> CrossLines(const std::vector<CrosswordHit>& hits, const WordTable& table) {
    std::vector<std::string> out;
    for (const CrosswordHit& hit : hits) {
        EXPECT_EQ(hit.crossword_form, table.CellAt(hit.line, WordTable::kCrosswordForm));
        out.push_back(std::string(hit.crossword_form) + "|" + std::string(hit.page_code) + "|" +
                      std::string(hit.headword));
    }
    return out;
}

TEST(CrosswordSearch, Cases) {
    const WordTable table = MakeWords(kWords);
    struct Case {
        std::string query;
        std::vector<std::string> hits;  // form|page|headword
    };
    // A "+" in the query stands for exactly one byte, whatever it is. So "+++" finds the lower
    // case form "abc" as well, while "+bc" becomes "+BC" and finds only "ABC". Lengths must agree:
    // "c+t" finds the stored "C+T" but not "COAT", which needs "c++t".
    const std::vector<Case> cases = {
        {"c+t", {"CAT|013|ABD", "CUT|020|B", "C+T|102|A B", "CAT|103|CAT"}},
        {"+++", {"ABC|010|ABC", "abc|011|abc", "CAT|013|ABD", "CUT|020|B", Cp("КОТ") + "|100|" + Cp("АБВ"),
                 "C+T|102|A B", "CAT|103|CAT", "\xb8" "AT|104|\xa8" "A"}},
        {"cat", {"CAT|013|ABD", "CAT|103|CAT"}},
        {"ca", {}},  // exact length only
        {"+", {"A|010|A"}},
        {"++++", {"COAT|030|AB", Cp("ЁЖИК") + "|101|" + Cp("ЁЖИК")}},
        {"c++t", {"COAT|030|AB"}},
        {Cp("к+т"), {Cp("КОТ") + "|100|" + Cp("АБВ")}},
        {"\xb8" "at", {}},  // the query becomes \xa8AT; the cell \xb8AT stays lower case
        {"+bc", {"ABC|010|ABC"}},
        {"+++++", {}},
    };
    std::vector<CrosswordHit> hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Cp1251ToUtf8(c.query));
        // The result tells whether a search took place, not whether it found something: "ca" and
        // "+++++" return true with an empty list.
        EXPECT_TRUE(dictionary::CrosswordSearch(table, c.query, hits));
        EXPECT_EQ(CrossLines(hits, table), c.hits);
    }
}

TEST(CrosswordSearch, EmptyQueryLeavesThePreviousHits) {
    const WordTable table = MakeWords(kWords);
    std::vector<CrosswordHit> hits;
    ASSERT_TRUE(dictionary::CrosswordSearch(table, "c+t", hits));
    // The hits are kept as strings of their own, so the comparison after the empty query shows a
    // change in the list or in what its entries refer to.
    const std::vector<std::string> before = CrossLines(hits, table);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_FALSE(dictionary::CrosswordSearch(table, "", hits));
    EXPECT_EQ(CrossLines(hits, table), before);
    // A query that finds nothing does empty the list.
    EXPECT_TRUE(dictionary::CrosswordSearch(table, "xyzzy", hits));
    EXPECT_TRUE(hits.empty());
}

TermTable MakeTerms(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::string> terms, articles;
    for (const auto& [term, article] : rows) {
        terms.push_back(term);
        articles.push_back(article);
    }
    TermTable table;
    dictionary::LoadIndexBytes(Join(terms), table, TermTable::kTerm);
    dictionary::LoadIndexBytes(Join(articles), table, TermTable::kArticleNumber);
    return table;
}

std::vector<std::string> TermLines(const std::vector<TermHit>& hits) {
    std::vector<std::string> out;
    for (const TermHit& hit : hits) out.push_back(std::string(hit.term) + "|" + std::string(hit.article_number));
    return out;
}

// Rows 2 and 6 hold the same term and both must be found, each with its own article number. The
// lower case row 3 and the empty term of row 4 never appear, and ASCII is a hit although its
// article number is empty.
TEST(DictionarySearch, CasesAndEmptyQuery) {
    const TermTable table = MakeTerms({{Cp("АЛГЕБРА"), "1"},
                                       {Cp("АЛГОРИТМ"), "2"},
                                       {Cp("алгоритм"), "3"},
                                       {"", "4"},
                                       {Cp("БАЙТ"), "5"},
                                       {Cp("АЛГОРИТМ"), "6"},
                                       {"ASCII", ""}});
    struct Case {
        std::string query;
        std::vector<std::string> hits;
    };
    const std::vector<Case> cases = {
        {Cp("алг"), {Cp("АЛГЕБРА") + "|1", Cp("АЛГОРИТМ") + "|2", Cp("АЛГОРИТМ") + "|6"}},
        {Cp("алгоритм"), {Cp("АЛГОРИТМ") + "|2", Cp("АЛГОРИТМ") + "|6"}},
        {Cp("алгоритмы"), {}},
        {"ascii", {"ASCII|"}},
        {Cp("б"), {Cp("БАЙТ") + "|5"}},
    };
    std::vector<TermHit> hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Cp1251ToUtf8(c.query));
        dictionary::DictionarySearch(table, c.query, hits);
        EXPECT_EQ(TermLines(hits), c.hits);
    }
    // Three terms start with this letter, so the list is filled before the empty query has to
    // clear it. The crossword search differs here, as it keeps its old hits.
    dictionary::DictionarySearch(table, Cp("а"), hits);
    ASSERT_FALSE(hits.empty());
    dictionary::DictionarySearch(table, "", hits);
    EXPECT_TRUE(hits.empty());
}

TEST(WordSearches, EmptyTablesFindNothing) {
    const WordTable words;
    const TermTable terms;
    std::vector<PrefixHit> prefix;
    std::vector<CrosswordHit> cross;
    std::vector<TermHit> term;
    dictionary::PrefixSearch(words, "a", prefix);
    // True even for an empty table, because the query itself is not empty.
    EXPECT_TRUE(dictionary::CrosswordSearch(words, "+", cross));
    dictionary::DictionarySearch(terms, "a", term);
    EXPECT_TRUE(prefix.empty());
    EXPECT_TRUE(cross.empty());
    EXPECT_TRUE(term.empty());
}

// A page-code file shorter than the headword file leaves the later hits
// without page code.
TEST(WordSearches, MissingCompanionIsEmpty) {
    WordTable table;
    // The last line has no CR LF and still becomes a row, since AZ is expected among the hits.
    dictionary::LoadIndexBytes("AX\r\nAY\r\nAZ", table, WordTable::kHeadword);
    dictionary::LoadIndexBytes("AX\r\nAY\r\nAZ", table, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes("010", table, WordTable::kPageCode);
    std::vector<PrefixHit> hits;
    dictionary::PrefixSearch(table, "A", hits);
    EXPECT_EQ(PrefixLines(hits, table), (std::vector<std::string>{"AX|010", "AY|", "AZ|"}));
    std::vector<CrosswordHit> cross;
    dictionary::CrosswordSearch(table, "A+", cross);
    EXPECT_EQ(CrossLines(cross, table), (std::vector<std::string>{"AX|010|AX", "AY||AY", "AZ||AZ"}));
}

// Plain models of the matching rules, written from the rules alone.
bool ModelPrefix(std::string_view cell, const std::string& query) {
    // An empty cell is no hit for any query. Bytes are compared as they stand, so the caller has
    // to pass the query in upper case already.
    return !cell.empty() && cell.size() >= query.size() && cell.substr(0, query.size()) == query;
}
bool ModelCross(std::string_view cell, const std::string& query) {
    // Equal lengths also keep cell[k] within the cell in the loop below. Two empty strings would
    // count as a match, so the callers use this model with non-empty queries only.
    if (cell.size() != query.size()) return false;
    for (std::size_t k = 0; k < query.size(); ++k)
        if (query[k] != '+' && query[k] != cell[k]) return false;
    return true;
}

// Full tables of 80000 rows from a small alphabet so that hits are many and
// fall into both blocks; a table filled past its limit; every search against
// the models in line order.
TEST(WordSearches, AgreeWithTheModelsOverBothBlocks) {
    // The fixed seed gives the same tables in every run, so a failure can be repeated.
    std::mt19937 random(42);
    // In code page 1251 the byte \xe0 is the lower case of \xc0. Cells with \xe0 are therefore out
    // of reach for a letter in the query, which is put into upper case, but a "+" still matches
    // them in the crossword search.
    const std::string alphabet = "AB\xc0\xe0+";
    auto word = [&] {
        // Lengths run from 0 to 4, so empty cells occur and the five-letter query "aaaaa" finds
        // nothing.
        std::string w(random() % 5, 'A');
        for (char& c : w) c = alphabet[random() % alphabet.size()];
        return w;
    };
    std::vector<std::string> heads, forms, pages;
    for (int i = 0; i < 90000; ++i) {
        heads.push_back(word());
        forms.push_back(word());
        pages.push_back(std::to_string(i));
    }
    WordTable words;
    dictionary::LoadIndexBytes(Join(heads), words, WordTable::kHeadword);
    dictionary::LoadIndexBytes(Join(forms), words, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes(Join(pages), words, WordTable::kPageCode);
    TermTable terms;
    // The terms are the same strings as the headwords, so the dictionary search can be held
    // against the list wanted from the prefix search.
    dictionary::LoadIndexBytes(Join(heads), terms, TermTable::kTerm);
    dictionary::LoadIndexBytes(Join(pages), terms, TermTable::kArticleNumber);

    std::vector<PrefixHit> prefix;
    std::vector<CrosswordHit> cross;
    std::vector<TermHit> term;
    for (const std::string query : {"a", "ab", "\xe0", "+", "++", "a+b", "\xe0\xe0", "bbbb", "+a++", "aaaaa"}) {
        SCOPED_TRACE(platform::Cp1251ToUtf8(query));
        // The models compare exact bytes and get the query in upper case, while the searches get
        // it as typed and must convert it themselves.
        const std::string upper = platform::UpperCase1251(query);
        std::vector<std::uint32_t> want_prefix, want_cross, got_prefix, got_cross, got_term;
        // The models stop at kMaxRows although more rows were offered to the load. A hit from a
        // row past the limit would be missing from the wanted lists and fail the comparison.
        for (std::uint32_t line = 0; line < dictionary::kMaxRows; ++line) {
            if (ModelPrefix(heads[line], upper)) want_prefix.push_back(line);
            if (ModelCross(forms[line], upper)) want_cross.push_back(line);
        }
        dictionary::PrefixSearch(words, query, prefix);
        dictionary::CrosswordSearch(words, query, cross);
        dictionary::DictionarySearch(terms, query, term);
        for (const PrefixHit& hit : prefix) {
            got_prefix.push_back(hit.line);
            // An assertion ends the test at the first wrong companion; otherwise thousands of hits
            // could each report a failure.
            ASSERT_EQ(hit.page_code, pages[hit.line]);
        }
        for (const CrosswordHit& hit : cross) {
            got_cross.push_back(hit.line);
            ASSERT_EQ(hit.headword, heads[hit.line]);
            ASSERT_EQ(hit.page_code, pages[hit.line]);
        }
        for (const TermHit& hit : term) {
            got_term.push_back(hit.line);
            ASSERT_EQ(hit.article_number, pages[hit.line]);
        }
        EXPECT_EQ(got_prefix, want_prefix);
        EXPECT_EQ(got_term, want_prefix);
        EXPECT_EQ(got_cross, want_cross);
        // Five-byte queries are left out because no cell is that long. A four-byte query such as
        // "bbbb" fits about one row in 3125, a fifth of the rows having that length and one in 625
        // of those the right bytes, so some 25 hits spread over 80000 rows.
        if (upper.size() < 5) {
            ASSERT_FALSE(want_prefix.empty());
            EXPECT_GT(want_prefix.back(), dictionary::kBlockRows) << "the case should reach block 2";
        }
    }
}

}  // namespace

namespace {

// Tables of every size around the searches' 16-row steps, with cells and
// queries around the 4 bytes a row's scan key holds, NUL bytes (a key pads
// a short cell with zero bytes) and the wildcard inside the key and past it.
TEST(WordSearches, AgreeWithTheModelsAroundTheScanSteps) {
    std::mt19937 random(99);
    // The explicit length is needed, as a string built from the literal alone would end before the
    // NUL. There are no lower case letters in it, so queries go to the models without conversion.
    const std::string alphabet("AB\0+", 4);
    auto word = [&](std::size_t max_length) {
        std::string w(random() % (max_length + 1), 'A');
        for (char& c : w) c = alphabet[random() % alphabet.size()];
        return w;
    };
    // The sizes lie just below, at and just above multiples of 16, so that rows left over after
    // the last full step are searched too: 1007 is 62 steps and 15 rows.
    for (const std::size_t rows : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 1007u}) {
        std::vector<std::string> heads, forms, pages;
        for (std::size_t i = 0; i < rows; ++i) {
            heads.push_back(word(9));
            forms.push_back(word(6));
            pages.push_back(std::to_string(i));
        }
        WordTable words;
        // Written cell by cell: a CR in a cell is not possible here, a NUL is.
        for (std::size_t i = 0; i < rows; ++i) {
            words.SetCell(i, WordTable::kHeadword, heads[i]);
            words.SetCell(i, WordTable::kCrosswordForm, forms[i]);
            words.SetCell(i, WordTable::kPageCode, pages[i]);
        }
        for (int round = 0; round < 200; ++round) {
            // The first hundred rounds stay within the four key bytes. The others go up to 10
            // bytes, past the longest headword of 9 and the longest form of 6, so some queries
            // cannot match at all.
            const std::string query = word(round < 100 ? 4 : 10);
            // Empty queries follow rules of their own in the searches, clearing the list or
            // leaving it alone, which the models do not describe.
            if (query.empty()) continue;
            // PrintToString writes the query with escapes, so a NUL byte stays visible in the
            // message.
            SCOPED_TRACE(testing::Message() << rows << " rows, query " << testing::PrintToString(query));
            std::vector<std::uint32_t> want_prefix, want_cross, got_prefix, got_cross;
            for (std::uint32_t line = 0; line < rows; ++line) {
                if (ModelPrefix(heads[line], query)) want_prefix.push_back(line);
                if (ModelCross(forms[line], query)) want_cross.push_back(line);
            }
            std::vector<PrefixHit> prefix;
            std::vector<CrosswordHit> cross;
            dictionary::PrefixSearch(words, query, prefix);
            dictionary::CrosswordSearch(words, query, cross);
            for (const PrefixHit& hit : prefix) got_prefix.push_back(hit.line);
            for (const CrosswordHit& hit : cross) got_cross.push_back(hit.line);
            ASSERT_EQ(got_prefix, want_prefix);
            ASSERT_EQ(got_cross, want_cross);
        }
    }
}

// Cells and queries longer than the 16-bit lengths of the scan keys.
TEST(WordSearches, VeryLongCellsAndQueries) {
    // The largest 16-bit number is 65535. Cut to 16 bits, 65536 would read as 0 and 70000 as 4464,
    // so a search relying on such a length would take these cells for short ones.
    const std::vector<std::size_t> lengths = {65534, 65535, 65536, 70000};
    WordTable words;
    for (std::size_t i = 0; i < 40; ++i) {
        // Every second group of four rows is one byte longer: rows 0 to 3 get 65534, 65535, 65536
        // and 70000, rows 4 to 7 get 65535, 65536, 65537 and 70001.
        const std::size_t length = lengths[i % lengths.size()] + (i / lengths.size() % 2);
        words.SetCell(i, WordTable::kHeadword, std::string(length, 'L'));
        words.SetCell(i, WordTable::kCrosswordForm, std::string(length, 'L'));
        words.SetCell(i, WordTable::kPageCode, std::to_string(length));
    }
    // The ends of the range matter as well: 1 is a prefix of every row but the full length of
    // none, and 70002 is longer than any cell.
    for (const std::size_t n : {1u, 65534u, 65535u, 65536u, 65537u, 70000u, 70001u, 70002u}) {
        SCOPED_TRACE(n);
        std::vector<std::uint32_t> want_prefix, want_cross, got_prefix, got_cross;
        for (std::uint32_t line = 0; line < 40; ++line) {
            // Headword and form of a row have the same length and consist of the same letter, so
            // this one length decides both wanted lists.
            const std::size_t length = words.CellAt(line, 0).size();
            if (length >= n) want_prefix.push_back(line);
            if (length == n) want_cross.push_back(line);
        }
        std::vector<PrefixHit> prefix;
        std::vector<CrosswordHit> cross;
        dictionary::PrefixSearch(words, std::string(n, 'l'), prefix);
        std::string pattern(n, '+');
        // The only letter stands in the middle, for 70000 bytes at position 35000, far beyond the
        // four key bytes. With n = 1 it replaces the single "+", leaving the plain query "l".
        pattern[n / 2] = 'l';
        dictionary::CrosswordSearch(words, pattern, cross);
        for (const PrefixHit& hit : prefix) got_prefix.push_back(hit.line);
        for (const CrosswordHit& hit : cross) got_cross.push_back(hit.line);
        EXPECT_EQ(got_prefix, want_prefix);
        EXPECT_EQ(got_cross, want_cross);
    }
}

}  // namespace

namespace {

// A second, shorter load of a column keeps its later rows, and the searches
// still see them.
TEST(WordSearches, RowsKeptFromAnEarlierLoadAreSearched) {
    WordTable table;
    dictionary::LoadIndexBytes("CAT\r\nCOW\r\nCOD\r\nCUB", table, WordTable::kHeadword);
    // Replaces row 0 alone. The CR LF at the end does not start an empty second row, since COW is
    // still found there.
    dictionary::LoadIndexBytes("DOG\r\n", table, WordTable::kHeadword);
    dictionary::LoadIndexBytes("CAT\r\nCOW\r\nCOD\r\nCUB", table, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes("DOG\r\nDAB", table, WordTable::kCrosswordForm);
    std::vector<PrefixHit> prefix;
    dictionary::PrefixSearch(table, "c", prefix);
    EXPECT_EQ(PrefixLines(prefix, table), (std::vector<std::string>{"COW|", "COD|", "CUB|"}));
    // Only DOG is found, because DAB exists as a crossword form but not as a headword.
    dictionary::PrefixSearch(table, "d", prefix);
    EXPECT_EQ(PrefixLines(prefix, table), (std::vector<std::string>{"DOG|"}));
    std::vector<CrosswordHit> cross;
    dictionary::CrosswordSearch(table, "+++", cross);
    EXPECT_EQ(CrossLines(cross, table), (std::vector<std::string>{"DOG||DOG", "DAB||COW", "COD||COD", "CUB||CUB"}));
}

}  // namespace
