// The Russian-to-English reverse index: every single Russian word that
// translates a sense becomes a term (upper-cased by the 1251 rules) whose
// article lists the English headwords it translates. Terms are sorted in the
// order of the Russian alphabet (Ё right after Е) and cut into runs of
// consecutive terms that share one article (terms of the same first two
// letters together, as far as the article's size allows), so that the folder
// data/term stays small (at most kMaxArticles files).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace mkdata {

constexpr std::size_t kMaxArticles = 1900;
constexpr std::size_t kMinTermsPerArticle = 20;
// An article that keeps the terms of one beginning together grows to at most
// this many times the least size.
constexpr std::size_t kArticleSpread = 8;

// Strict weak order of 1251 upper-case words in the Russian alphabet.
bool RussianLess(const std::string& a, const std::string& b);

class TermIndex {
public:
    // term: 1251 bytes, upper-cased; headword: 1251 bytes as written.
    void Add(const std::string& term, const std::string& headword);

    struct Term {
        std::string term;
        std::vector<std::string> headwords;  // in the order first met, without repeats
        std::size_t article = 0;              // from 1
    };
    // The terms in alphabetical order with their article numbers; at most
    // max_terms of them (the first ones in that order).
    std::vector<Term> Build(std::size_t max_terms) const;

    std::size_t size() const { return terms_.size(); }

private:
    // A headword is kept once and named by its number in every term that
    // lists it: a term index is as large as its lists, whatever the headwords
    // weigh.
    std::uint32_t HeadwordId(const std::string& headword);

    std::map<std::string, std::vector<std::uint32_t>> terms_;
    std::vector<std::string> headwords_;
    std::unordered_map<std::string, std::uint32_t> headword_ids_;
};

// The order in which an article lists its terms: alphabetical, except that a
// term is moved before every term that contains it, so that the first
// occurrence of each term in the article is its own heading (the automatic
// look-up selects the first occurrence).
std::vector<std::size_t> ArticleOrder(const std::vector<std::string>& terms);

}  // namespace mkdata
