// The wildcard test that selects entries by FileSpec: a stored name against
// a file pattern, both of which may hold wildcards.
#pragma once

#include <cstddef>
#include <string_view>

namespace unzip {

// The longest name a ZIP header can store (its length field has 16 bits),
// and the longest pattern a caller should ask for: no stored name could match
// a longer one of plain characters, and the bounds on the comparison's work
// below are stated for texts up to this length.
inline constexpr std::size_t kMaxFileSpecLength = 65535;

// Wildcard comparison of a stored name with a file pattern; "?" and "*"
// work on either side, "a" to "z" are folded to upper case, every other byte
// must be equal, and the whole name, directories included, is compared.
//
// Its work, for texts of up to kMaxFileSpecLength bytes. When neither text
// holds ".*", rows of machine words decide it: at most (length of the text
// with more final dots before them + 1 + the other's final dots when two or
// more) x (its final dots, at least 1) rows of ceil((length + 2) / 64) words,
// and at most 48 MB of rows kept (a few words when at most one text ends in
// dots); a pattern of up to 63 characters takes a word a row. For texts of
// 65535 bytes that is at most about 67M word steps and a few kilobytes when
// the final dots are few, or the rows' text has few characters before them
// (a name of "*" and 65,000 dots: 130,000 rows).
// When one text holds ".*" (the dot rules may then extend remainders) and
// the other ends in two or more dots without holding ".*", the same rows
// decide every level but the last, and a table over the forms remainders
// take the last: 16 (n'+1)(m+1) cells more, n' the length before the dots
// (the name of "*" and 65,000 dots: 2M cells against 65,535 bytes).
// Otherwise, with ".*" in either text (or beyond the budgets above), rows
// over both sides' states, tails included, decide the pair. Where neither
// text ends in more than one dot they are given 8M word steps first (a few
// ms: the rows of a repeating text soon repeat with it, and the rows below
// are then taken from those a period higher; with one level, rows that
// take few states without repeating, such as random letters among stars,
// are looked up from the first few dozen states met), then the memoised search about
// 30 ms (many pairs are settled by a star's first tries), then the rows go
// on to the end: at most
// (levels + 2) x (R' + 6) rows of about (2 |columns| + 136) / 64 words (R'
// the rows' text before its final dots; levels that repeat the one below
// end early), keeping min(R', 6 x levels) rows and a few dozen more, at
// most 48 MB. The hostile pairs of 65535 bytes take a few milliseconds to
// 100 ms (see the benchmark), those whose rows never repeat (a "?" or a
// letter against runs of the other's characters moves every row along by a
// column) up to about 1 ns a word step. Where those rows could pass that (both texts
// long and the rows' ending in two or more dots, min(R', 6 x levels) x
// words over 6M), one level's rows are kept as their words that are not
// zero, and the walk gives up once they pass 48 MB; only then does the
// pair go to that table if it has at most 16M cells (levels x 4(n+1) x
// 4(m+1)), and beyond it to the memoised search, with no bound on its work.
bool MatchFileSpec(std::string_view name, std::string_view pattern);

namespace detail {
// Two ways MatchFileSpec decides pairs, for the tests and the benchmark to
// hold against each other: the memoised search over remainders (the way for
// pairs too large for a table), and the table over the few forms remainders
// take, which decides every pair (MatchFileSpec gives it those with ".*").
bool MatchFileSpecBySearch(std::string_view name, std::string_view pattern);
// The same within a budget of steps (a character compared is one, a rest of
// a star tried 256): false when it gave up before an answer, else true with
// the answer.
bool MatchFileSpecBySearchWithin(std::string_view name, std::string_view pattern, std::size_t steps, bool& result);
bool MatchFileSpecByTailTable(std::string_view name, std::string_view pattern);
// The row table, for pairs without ".*" (the rows are the text with more
// final dots, the name on a tie), whatever their size.
bool MatchFileSpecByRowTable(std::string_view name, std::string_view pattern);
// The same with every row made: the rows of a repeating text are not taken
// from the rows they repeat.
bool MatchFileSpecByEveryRow(std::string_view name, std::string_view pattern);
// The rows over both sides' states, tails included, for any pair (and what
// MatchFileSpec gives every pair too large for the tables above).
bool MatchFileSpecByTailRows(std::string_view name, std::string_view pattern);
// The same with a row's words made words at a time (128 in the others).
bool MatchFileSpecByTailRowsInBlocks(std::string_view name, std::string_view pattern, std::size_t words);
// The same with at most states of the top level kept with the steps between
// them (64 in the others; 0: none): past them the rows are made one by one.
bool MatchFileSpecByTailRowsKeeping(std::string_view name, std::string_view pattern, std::size_t states);
// The same with every row made, each in one pass: the rows of a repeating
// text are not taken from the rows they repeat, and a row's words are not
// made in blocks.
bool MatchFileSpecByEveryTailRow(std::string_view name, std::string_view pattern);

// What the row table spent on the last pair it decided on this thread: rows
// times words worked, and the bytes of the rows it kept. by_rows is false
// when the last pair went another way.
struct MatchCost {
    bool by_rows = false;
    std::size_t word_steps = 0;
    std::size_t kept_bytes = 0;
};
MatchCost LastMatchCost();
}  // namespace detail

}  // namespace unzip
