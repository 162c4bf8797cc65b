// One term article: for each of its terms (in ArticleOrder) a block of
//
//   ТЕРМИН                                  the heading, a paragraph of its own
//   термины, термину, ...                   the other spellings that lead here
//   term — термин; срок                     a headword with its sense's
//   ...                                     translation, the most central first
//
// The program selects a row's text in the article with its automatic look-up:
// first a paragraph that is the text, else a paragraph that begins with it as
// a whole word, else its first occurrence anywhere, letter case ignored. The
// writer follows that rule (and the one without its first step) for every row
// of the article: a spelling whose look-up would land outside its own block
// (an earlier translation holds "города") is given a paragraph of its own,
// and one that still misses is dropped from the index.
#pragma once

#include "tools/mkdata/term_index.h"

#include <string>
#include <vector>

namespace mkdata {

struct TermArticle {
    std::string rtf;
    std::vector<std::pair<std::size_t, std::string>> dropped;  // (term, spelling) to take out of the index
    std::size_t missed_terms = 0;  // terms whose look-up would not land on their heading
};

// terms: indices into built.terms, in alphabetical order, one article's worth.
TermArticle WriteTermArticle(const TermIndex::Built& built, const std::vector<std::size_t>& terms);

}  // namespace mkdata
