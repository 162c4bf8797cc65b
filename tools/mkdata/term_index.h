// The Russian-to-English reverse index: every Russian word that translates a
// sense becomes a term (upper-cased by the 1251 rules) whose article lists
// the English headwords it translates, the most central first, each with the
// translation of its sense. Terms are sorted in the order of the Russian
// alphabet (Ё right after Е) and cut into runs of consecutive terms that
// share one article (terms of the same first two letters together, as far as
// the article's size allows), so that the folder data/term stays small (at
// most kMaxArticles files).
//
// Besides its terms the index holds other spellings that lead to a term's
// article: a term written with Ё also under its Е spelling (ЖЕЛТЫЙ for
// ЖЁЛТЫЙ), and, where a morphology is given, the forms of the term (КНИГУ,
// БЕЖАЛ). The search matches a query against the beginnings of the rows, so
// a form that begins another spelling of the same term needs no row of its
// own (КНИГАМИ serves КНИГАМ, КНИГА serves КНИГ).
#pragma once

#include "tools/mkdata/morphology.h"
#include "tools/mkdata/sense_terms.h"
#include "tools/mkdata/term_ranking.h"

#include <map>
#include <string>
#include <vector>

namespace mkdata {

constexpr std::size_t kMaxArticles = 1900;
constexpr std::size_t kMinTermsPerArticle = 20;
// An article that keeps the terms of one beginning together grows to at most
// this many times the least size (160 terms).
constexpr std::size_t kArticleSpread = 8;

// Strict weak order of 1251 upper-case words in the Russian alphabet.
bool RussianLess(const std::string& a, const std::string& b);

// The spelling with Е for every Ё (upper and lower case), 1251.
std::string WithoutYo(std::string_view word);

// The forms of a term a learner types (lower-case 1251): its paradigm in the
// morphology without the full participles of a verb ("бежавший") and the
// bookish instrumentals ("книгою" beside "книгой").
std::vector<std::string> LearnerForms(const std::string& lower, const Morphology& morphology);

class TermIndex {
public:
    // term: 1251 bytes, upper-cased; headword: 1251 bytes as written. A pair
    // met several times keeps its most central rank and that rank's context.
    void Add(const std::string& term, const std::string& headword, const TermRank& rank, const std::string& context);

    struct Pair {
        std::string headword;
        TermRank rank;
        std::string context;
    };
    struct Term {
        std::string term;
        std::vector<Pair> pairs;             // most central first
        std::vector<std::string> spellings;  // other rows leading here (upper case)
        std::size_t article = 0;             // from 1
    };
    struct Row {
        std::string text;
        std::size_t term = 0;  // index into Built::terms
    };
    struct Built {
        std::vector<Term> terms;  // alphabetical
        std::vector<Row> rows;    // terms and spellings, alphabetical, unique
        std::size_t terms_dropped = 0;
    };
    // At most max_rows rows: every term first (the first ones in alphabetical
    // order when there are more), then the Е spellings, then the forms of the
    // most central terms while rows are left. morphology may be null. The
    // headwords of a term in the order of LearnerCost (frequency may be null).
    Built Build(std::size_t max_rows, const Morphology* morphology, const EnglishFrequency* frequency = nullptr) const;

    std::size_t size() const { return terms_.size(); }

private:
    std::map<std::string, std::map<std::string, Pair>> terms_;  // term -> headword -> pair
};

// The order in which an article lists its terms: alphabetical, except that a
// term is moved before every term that contains it ("ВОЗ" before "ВОДОВОЗ",
// "ЧЕЛОВЕК" before "ЧЕЛОВЕК-ГОРА"), so that no heading met before a term's own
// begins with it or holds it.
std::vector<std::size_t> ArticleOrder(const std::vector<std::string>& terms);

// Rows of a built index with the spellings listed in drop removed.
void DropSpellings(TermIndex::Built& built, const std::vector<std::pair<std::size_t, std::string>>& drop);

}  // namespace mkdata
