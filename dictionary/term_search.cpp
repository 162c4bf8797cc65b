/*
 * Gathers candidate words in order of preference, turns each into its exact term rows through
 * DictionarySearch, then appends the prefix hits of the trimmed query, with one set of line
 * numbers keeping rows unique across both passes.
 */
#include "dictionary/term_search.h"

#include "platform/codepage.h"

#include <algorithm>
#include <unordered_set>

namespace dictionary {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xA0'; }

}  // namespace

// The result points into the caller's bytes and must not outlive them.
std::string_view TrimQuery(std::string_view query) {
    while (!query.empty() && IsBlank(query.front())) query.remove_prefix(1);
    while (!query.empty() && IsBlank(query.back())) query.remove_suffix(1);
    return query;
}

void LearnerTermSearch(const TermTable& terms, RussianForms* forms, std::string_view query,
                       std::vector<TermHit>& results) {
    results.clear();
    const std::string_view typed = TrimQuery(query);
    if (typed.empty()) return;
    const std::string key = FormsKey(typed);
    // Ё and ё in code page 1251; tested on typed because key already has Е there.
    const bool yo = typed.find('\xA8') != std::string_view::npos || typed.find('\xB8') != std::string_view::npos;
    std::vector<std::string> first;
    // A word typed with Ё is that word first (НЁБО, not НЕБО).
    if (yo) first.push_back(platform::UpperCase1251(typed));
    if (forms != nullptr)
        for (std::string& term : forms->DictionaryForms(key)) first.push_back(std::move(term));
    if (yo) first.push_back(key);

    std::unordered_set<std::uint32_t> listed;
    std::vector<TermHit> hits;
    for (const std::string& term : first) {
        // The rows that are the term: the prefix hits of the term of its length.
        DictionarySearch(terms, term, hits);
        // A term reached twice keeps its earliest place, since insert fails the second time.
        for (const TermHit& hit : hits)
            if (hit.term == term && listed.insert(hit.line).second) results.push_back(hit);
    }
    DictionarySearch(terms, typed, hits);
    // No candidate had a row, so results is still empty and the prefix hits are the whole answer.
    if (listed.empty()) {
        results.swap(hits);
        return;
    }
    results.reserve(results.size() + hits.size());
    for (const TermHit& hit : hits)
        if (!listed.count(hit.line)) results.push_back(hit);
}

}  // namespace dictionary
