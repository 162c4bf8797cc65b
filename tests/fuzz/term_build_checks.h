// Invariants of the term build shared by the fuzz targets that run it (the
// sample's senses, the Hunspell reader with the term build): what a term, a
// translation's context, a built table and a term article may hold. Each
// check aborts, which libFuzzer reports as a finding. Include it after the
// mkdata sources the target compiles in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace term_build_checks {

// A term or a row: upper-case 1251 Russian letters (Ё included) and hyphens.
inline void CheckWord(const std::string& word) {
    if (word.empty()) std::abort();
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '-' || byte == 0xA8 || (byte >= 0xC0 && byte <= 0xDF))) std::abort();
    }
}

// A translation beside a headword: within its bound (the cut's mark
// included), no hole where a label was taken out, no bracket without its
// partner.
inline void CheckContext(const std::string& context) {
    if (context.size() > mkdata::kMaxContextBytes + 1) std::abort();
    for (const char* hole : {"( ", " )", "()", "{ ", " }", "{}", "  ", " ,", " ;"})
        if (context.find(hole) != std::string::npos) std::abort();
    int depth = 0;
    for (const char c : context) {
        if (c == '(' || c == '{') ++depth;
        if ((c == ')' || c == '}') && --depth < 0) std::abort();
    }
    if (depth != 0) std::abort();
}

// A term article: groups balanced; its text is 1251 bytes as they are, with
// no control byte but the line ends between its paragraphs.
inline void CheckRtf(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c < 0x20 && c != '\n') std::abort();
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) std::abort();
    }
    if (depth != 0) std::abort();
}

// A built table: at most max_rows rows, each a word, unique, naming a term;
// every article written from it passes CheckRtf, and every spelling it
// drops is one of its term's.
inline void CheckBuilt(const mkdata::TermIndex::Built& built, std::size_t max_rows) {
    if (built.rows.size() > max_rows) std::abort();
    std::set<std::string> rows;
    for (const auto& row : built.rows) {
        CheckWord(row.text);
        if (!rows.insert(row.text).second || row.term >= built.terms.size()) std::abort();
    }
    for (std::size_t first = 0; first < built.terms.size();) {
        std::size_t last = first;
        while (last < built.terms.size() && built.terms[last].article == built.terms[first].article) ++last;
        std::vector<std::size_t> members;
        for (std::size_t k = first; k < last; ++k) members.push_back(k);
        const mkdata::TermArticle article = mkdata::WriteTermArticle(built, members);
        CheckRtf(article.rtf);
        for (const auto& [term, spelling] : article.dropped) {
            const auto& spellings = built.terms.at(term).spellings;
            if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end()) std::abort();
        }
        first = last;
    }
}

}  // namespace term_build_checks
