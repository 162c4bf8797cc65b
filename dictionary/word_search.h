// The three word searches over the index tables: prefix search (headwords),
// crossword search (crossword forms, "+" for any one character) and
// dictionary search (terms).
//
// Common rules: the query is upper-cased by the code page 1251 rules
// (platform::UpperCase1251), the cells never are; comparisons are byte for
// byte; rows are visited in line order (block 1 rows 0..39999, then block 2);
// every hit is appended in that order, duplicates stay, there is no cap.
//
// Each mode keeps one list of hit records: the visible item and its hidden
// companions. The text views point into the table's cells and stay valid as
// long as the table is not loaded again (tables are filled once, at start-up).
// The results are passed in and out so that a list keeps its items until the
// next search of its mode, exactly as a result list box does, and so that a
// search on every keystroke reuses the list's memory.
#pragma once

#include "dictionary/index_tables.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dictionary {

// The wildcard of the crossword search: any one character.
inline constexpr char kCrosswordWildcard = '+';

struct PrefixHit {
    std::uint32_t line = 0;        // row of WordTable in line order
    std::string_view headword;     // WordTable column 0 (the visible item)
    std::string_view page_code;    // WordTable column 2
};

struct CrosswordHit {
    std::uint32_t line = 0;
    std::string_view crossword_form;  // WordTable column 1 (the visible item)
    std::string_view page_code;       // WordTable column 2
    std::string_view headword;        // WordTable column 0
};

struct TermHit {
    std::uint32_t line = 0;
    std::string_view term;            // TermTable column 0 (the visible item)
    std::string_view article_number;  // TermTable column 1
};

// Prefix search, run on every change of the query: empties results; for an
// empty query stops there; otherwise lists every non-empty headword whose
// first n bytes equal the upper-cased query of n bytes.
void PrefixSearch(const WordTable& words, std::string_view query, std::vector<PrefixHit>& results);

// Crossword search: for an empty query does nothing at all (the previous
// results stay) and returns false. Otherwise empties results, lists every
// crossword form of exactly the query's length whose every byte equals the
// upper-cased query's byte there or stands under a "+", and returns true.
bool CrosswordSearch(const WordTable& words, std::string_view query, std::vector<CrosswordHit>& results);

// Dictionary search: empties results (also for an empty query); for an empty
// query stops there; otherwise lists every non-empty term whose first n bytes
// equal the upper-cased query of n bytes.
void DictionarySearch(const TermTable& terms, std::string_view query, std::vector<TermHit>& results);

}  // namespace dictionary
