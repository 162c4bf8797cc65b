#include "tools/mkdata/term_index.h"

#include <algorithm>
#include <array>

namespace mkdata {
namespace {

// Code page 1251 puts Ё (0xA8) before А (0xC0); the alphabet puts it after Е
// (0xC5). Every other byte keeps its place, spread out to make room.
constexpr unsigned char kCapitalIo = 0xA8;
constexpr unsigned char kCapitalIe = 0xC5;

int Rank(unsigned char byte) {
    if (byte == kCapitalIo) return kCapitalIe * 2 + 1;
    return byte * 2;
}

}  // namespace

bool RussianLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Rank(static_cast<unsigned char>(x)) < Rank(static_cast<unsigned char>(y));
    });
}

std::uint32_t TermIndex::HeadwordId(const std::string& headword) {
    const auto [place, added] = headword_ids_.try_emplace(headword, static_cast<std::uint32_t>(headwords_.size()));
    if (added) headwords_.push_back(headword);
    return place->second;
}

void TermIndex::Add(const std::string& term, const std::string& headword) {
    const std::uint32_t id = HeadwordId(headword);
    auto& ids = terms_[term];
    // The entry that adds a term adds all its words in a row: its headword is
    // most often the last one listed.
    if ((ids.empty() || ids.back() != id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

std::vector<TermIndex::Term> TermIndex::Build(std::size_t max_terms) const {
    // Only the terms kept get their lists written out as texts.
    using Row = std::map<std::string, std::vector<std::uint32_t>>::const_iterator;
    std::vector<Row> rows;
    rows.reserve(terms_.size());
    for (Row row = terms_.begin(); row != terms_.end(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](Row x, Row y) { return RussianLess(x->first, y->first); });
    if (rows.size() > max_terms) rows.resize(max_terms);
    std::vector<Term> terms;
    terms.reserve(rows.size());
    for (const Row row : rows) {
        Term term{row->first, {}, 0};
        term.headwords.reserve(row->second.size());
        for (const std::uint32_t id : row->second) term.headwords.push_back(headwords_[id]);
        terms.push_back(std::move(term));
    }
    // An article takes at least per_article terms and then ends where the
    // first two letters change (or when it is full), so that words of one
    // beginning stay together and every article holds at least per_article
    // terms but the last: at most kMaxArticles files.
    const std::size_t per_article =
        std::max(kMinTermsPerArticle, (terms.size() + kMaxArticles - 1) / kMaxArticles);
    const std::size_t full = per_article * kArticleSpread;
    std::size_t article = 1, in_article = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const bool new_beginning = i > 0 && terms[i].term.substr(0, 2) != terms[i - 1].term.substr(0, 2);
        if (in_article >= full || (in_article >= per_article && new_beginning)) {
            ++article;
            in_article = 0;
        }
        terms[i].article = article;
        ++in_article;
    }
    return terms;
}

std::vector<std::size_t> ArticleOrder(const std::vector<std::string>& terms) {
    // Insertion keeps the invariant "no term contains a term after it": a new
    // term goes before the first listed term that contains it. A term after
    // that place cannot be contained in the new one, for the term at that
    // place would then contain it and stand before it.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        auto place = std::find_if(order.begin(), order.end(), [&](std::size_t k) {
            return terms[k].find(terms[i]) != std::string::npos;
        });
        order.insert(place, i);
    }
    return order;
}

}  // namespace mkdata
