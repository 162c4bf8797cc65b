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
// When neither text holds ".*" a table over the two texts decides it in time
// proportional to name length x pattern length (times the number of final
// dots past the first, each of which the rule removes one level deeper), in
// machine words for patterns of up to 63 characters. When either holds ".*"
// the dot rules may extend remainders with ".*", and a table over the few
// forms remainders take decides it (cost proportional to name length x
// pattern length, times the levels of final dots, each cell once); pairs too
// large for that table (beyond 16M cells) fall back to the memoised search.
bool MatchFileSpec(std::string_view name, std::string_view pattern);

namespace detail {
// Two ways MatchFileSpec decides pairs, for the tests and the benchmark to
// hold against each other: the memoised search over remainders (the way for
// pairs too large for a table), and the table over the few forms remainders
// take, which decides every pair (MatchFileSpec gives it those with ".*").
bool MatchFileSpecBySearch(std::string_view name, std::string_view pattern);
bool MatchFileSpecByTailTable(std::string_view name, std::string_view pattern);
// The row table, for pairs without ".*" of which one text ends in at most
// one dot (the rows are then the other), whatever their size.
bool MatchFileSpecByRowTable(std::string_view name, std::string_view pattern);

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
