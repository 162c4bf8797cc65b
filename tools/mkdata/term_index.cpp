#include "tools/mkdata/term_index.h"

#include "platform/codepage.h"
#include "tools/mkdata/text.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

namespace mkdata {
namespace {

// Code page 1251 puts Ё (0xA8) before А (0xC0); the alphabet puts it after Е
// (0xC5). Every other byte keeps its place, spread out to make room.
constexpr unsigned char kCapitalIo = 0xA8;
constexpr unsigned char kCapitalIe = 0xC5;
constexpr unsigned char kSmallIo = 0xB8;
constexpr unsigned char kSmallIe = 0xE5;

int Rank(unsigned char byte) {
    if (byte == kCapitalIo) return kCapitalIe * 2 + 1;
    return byte * 2;
}

// A headword a learner looks for first: one plain lower-case word.
int Plainness(const std::string& headword) {
    for (const char c : headword)
        if (c < 'a' || c > 'z') return 1;
    return 0;
}

bool IsVerb(const std::string& lower) {
    for (const char* ending : {"ть", "ться", "чь", "чься", "ти", "тись"})
        if (lower.ends_with(platform::Utf8ToCp1251(ending).value_or(""))) return true;
    return false;
}

// The full forms of participles, which a verb's paradigm in the morphology
// also makes ("бежавший", "открываемого"): words of their own, not what a
// learner types for the verb.
bool IsParticipleForm(std::string form) {
    static const std::vector<std::string> endings = [] {
        std::vector<std::string> list;
        for (const char* e : {"ый", "ий", "ая", "яя", "ое", "ее", "ые", "ие", "ого", "его", "ому", "ему", "ым",
                              "ую", "юю", "ых", "их", "ыми", "ими", "ою", "ею"})
            list.push_back(platform::Utf8ToCp1251(e).value_or(""));
        return list;
    }();
    form = WithoutReflexiveEnding(std::move(form));
    return form.size() > 4 &&
           std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return form.ends_with(e); });
}

// "книгою", "большою": the bookish instrumental beside "книгой", "большой".
bool IsLongInstrumental(const std::string& form, const std::string& lemma, const std::vector<std::string>& forms) {
    static const std::string kOyu = platform::Utf8ToCp1251("ою").value_or("");
    static const std::string kEyu = platform::Utf8ToCp1251("ею").value_or("");
    static const std::string kOy = platform::Utf8ToCp1251("ой").value_or("");
    static const std::string kEy = platform::Utf8ToCp1251("ей").value_or("");
    const bool o = form.ends_with(kOyu);
    if (!o && !form.ends_with(kEyu)) return false;
    const std::string short_form = form.substr(0, form.size() - 2) + (o ? kOy : kEy);
    return short_form == lemma || std::find(forms.begin(), forms.end(), short_form) != forms.end();
}

}  // namespace

std::vector<std::string> LearnerForms(const std::string& lower, const Morphology& morphology) {
    std::vector<std::string> forms = morphology.Forms(lower);
    if (forms.empty() && WithoutYo(lower) != lower) forms = morphology.Forms(WithoutYo(lower));
    const bool verb = IsVerb(lower);
    std::vector<std::string> kept;
    for (const std::string& form : forms) {
        if (verb && IsParticipleForm(form)) continue;
        if (IsLongInstrumental(form, lower, forms)) continue;
        kept.push_back(form);
    }
    return kept;
}

bool RussianLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Rank(static_cast<unsigned char>(x)) < Rank(static_cast<unsigned char>(y));
    });
}

std::string WithoutYo(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) == kCapitalIo) c = static_cast<char>(kCapitalIe);
        else if (static_cast<unsigned char>(c) == kSmallIo) c = static_cast<char>(kSmallIe);
    }
    return out;
}

void TermIndex::Add(const std::string& term, const std::string& headword, const TermRank& rank,
                    const std::string& context) {
    auto& pairs = terms_[term];
    const auto [it, inserted] = pairs.try_emplace(headword, Pair{headword, rank, context});
    if (!inserted && rank < it->second.rank) it->second = Pair{headword, rank, context};
}

TermIndex::Built TermIndex::Build(std::size_t max_rows, const Morphology* morphology,
                                  const EnglishFrequency* frequency) const {
    Built built;
    built.terms.reserve(terms_.size());
    // A word the dictionary writes now with Ё, now with Е ("чёрный",
    // "черный") is one term under its Ё spelling, where that spelling is the
    // more common one; words that differ by Ё alone ("небо", "нёбо") keep the
    // spelling that most entries use for each.
    std::map<std::string, std::string> merged_into;  // Е spelling -> Ё term
    for (const auto& [term, pairs] : terms_) {
        const std::string plain = WithoutYo(term);
        if (plain == term) continue;
        const auto other = terms_.find(plain);
        if (other != terms_.end() && pairs.size() > other->second.size()) merged_into[plain] = term;
    }
    for (const auto& [term, pairs] : terms_) {
        if (merged_into.count(term)) continue;
        Term row{term, {}, {}, 0};
        std::map<std::string, Pair> all = pairs;
        for (const auto& [plain, yo] : merged_into) {
            if (yo != term) continue;
            for (const auto& [headword, pair] : terms_.at(plain)) {
                const auto [it, inserted] = all.try_emplace(headword, pair);
                if (!inserted && pair.rank < it->second.rank) it->second = pair;
            }
        }
        for (const auto& [headword, pair] : all) row.pairs.push_back(pair);
        // The learner's order; on equal cost the more central rank, the
        // longer entry, the plainer and shorter word, then the spelling.
        std::vector<std::pair<double, std::size_t>> costs;
        for (std::size_t k = 0; k < row.pairs.size(); ++k)
            costs.emplace_back(LearnerCost(row.pairs[k].rank, row.pairs[k].headword, frequency), k);
        const auto key = [&](const std::pair<double, std::size_t>& cost) {
            const Pair& p = row.pairs[cost.second];
            return std::make_tuple(cost.first, p.rank.sense, p.rank.item, p.rank.phrase, p.rank.piece,
                                   p.rank.item_words, p.rank.mark, -static_cast<int>(p.rank.entry_paragraphs),
                                   Plainness(p.headword), p.headword.size(), p.rank.section);
        };
        std::sort(costs.begin(), costs.end(), [&](const auto& x, const auto& y) {
            if (key(x) != key(y)) return key(x) < key(y);
            return row.pairs[x.second].headword < row.pairs[y.second].headword;
        });
        std::vector<Pair> ordered;
        ordered.reserve(row.pairs.size());
        for (const auto& cost : costs) ordered.push_back(std::move(row.pairs[cost.second]));
        row.pairs = std::move(ordered);
        built.terms.push_back(std::move(row));
    }
    std::sort(built.terms.begin(), built.terms.end(), [](const Term& x, const Term& y) { return RussianLess(x.term, y.term); });
    if (built.terms.size() > max_rows) {
        built.terms_dropped = built.terms.size() - max_rows;
        built.terms.resize(max_rows);
    }
    // An article takes at least per_article terms and then ends where the
    // first two letters change (or when it is full), so that words of one
    // beginning stay together and every article holds at least per_article
    // terms but the last: at most kMaxArticles files.
    auto& terms = built.terms;
    // An article never grows past kMinTermsPerArticle * kArticleSpread terms,
    // however many terms there are (at most kMaxRows: well within
    // kMaxArticles full articles).
    const std::size_t full = kMinTermsPerArticle * kArticleSpread;
    const std::size_t per_article =
        std::min(full, std::max(kMinTermsPerArticle, (terms.size() + kMaxArticles - 1) / kMaxArticles));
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

    // Spellings. A row is claimed once: by a term, else by the first term
    // that wants it.
    std::unordered_set<std::string> claimed;
    for (const Term& term : terms) claimed.insert(term.term);
    std::size_t budget = max_rows - terms.size();
    // The Е spelling of every term with Ё.
    for (Term& term : terms) {
        const std::string plain = WithoutYo(term.term);
        if (budget == 0 || plain == term.term || claimed.count(plain)) continue;
        claimed.insert(plain);
        term.spellings.push_back(plain);
        --budget;
    }
    // The forms, the most central terms first: a term counts for every
    // headword it translates by itself, the more the earlier its sense.
    if (morphology != nullptr) {
        // A word that many phrases use is a common word: "люди" in "группа
        // людей", "старые люди".
        std::vector<std::pair<double, std::size_t>> priority;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            double score = 0;
            for (const Pair& pair : terms[i].pairs)
                score += pair.rank.phrase == 0 ? 1.0 / (1.0 + pair.rank.sense + pair.rank.item) : 0.5;
            priority.emplace_back(-score, i);
        }
        std::sort(priority.begin(), priority.end());
        // First the forms as most people type them, with Е; then, while rows
        // are left, the forms of terms with Ё as written.
        for (const bool with_yo : {false, true})
        for (const auto& [score, i] : priority) {
            if (budget == 0) break;
            Term& term = terms[i];
            const std::string lower = LowerCase1251(term.term);
            std::vector<std::string> forms = morphology->Forms(lower);
            if (forms.empty() && WithoutYo(lower) != lower) forms = morphology->Forms(WithoutYo(lower));
            const bool verb = IsVerb(lower);
            std::vector<std::string> wanted;
            for (const std::string& form : forms) {
                if (verb && IsParticipleForm(form)) continue;
                if (IsLongInstrumental(form, lower, forms)) continue;
                const std::string spelling = platform::UpperCase1251(with_yo ? form : WithoutYo(form));
                if (with_yo && spelling == platform::UpperCase1251(WithoutYo(form))) continue;
                if (std::find(wanted.begin(), wanted.end(), spelling) == wanted.end()) wanted.push_back(spelling);
            }
            // What the search finds through another row of the same term needs no row.
            std::vector<std::string> own{term.term};
            own.insert(own.end(), term.spellings.begin(), term.spellings.end());
            std::erase_if(wanted, [&](const std::string& spelling) { return claimed.count(spelling) > 0; });
            std::vector<std::string> needed;
            for (const std::string& spelling : wanted) {
                auto begins = [&](const std::string& other) { return other != spelling && other.starts_with(spelling); };
                if (std::any_of(own.begin(), own.end(), begins) || std::any_of(wanted.begin(), wanted.end(), begins)) continue;
                needed.push_back(spelling);
            }
            if (needed.size() > budget) continue;
            for (std::string& spelling : needed) {
                claimed.insert(spelling);
                term.spellings.push_back(std::move(spelling));
            }
            budget -= needed.size();
        }
    }
    for (std::size_t i = 0; i < terms.size(); ++i) {
        built.rows.push_back(Row{terms[i].term, i});
        for (const std::string& spelling : terms[i].spellings) built.rows.push_back(Row{spelling, i});
    }
    std::sort(built.rows.begin(), built.rows.end(), [](const Row& x, const Row& y) { return RussianLess(x.text, y.text); });
    return built;
}

void DropSpellings(TermIndex::Built& built, const std::vector<std::pair<std::size_t, std::string>>& drop) {
    if (drop.empty()) return;
    std::set<std::pair<std::size_t, std::string>> gone(drop.begin(), drop.end());
    std::erase_if(built.rows, [&](const TermIndex::Row& row) { return gone.count({row.term, row.text}) > 0; });
    for (const auto& [term, spelling] : drop) std::erase(built.terms[term].spellings, spelling);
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
