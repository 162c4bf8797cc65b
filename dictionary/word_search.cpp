#include "dictionary/word_search.h"

#include "platform/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dictionary {
namespace {

using Column = IndexTable::Column;

// What the scan keys of a column can decide about a query, before any cell
// is read: the query's first bytes (key, under mask) and its length n.
//   prefix:    a row can match only when its length >= n and its first
//              min(n, 4) bytes equal the query's;
//   crossword: only when its length == n and its first min(n, 4) bytes
//              equal the query's wherever the query holds no wildcard.
// Rows that pass go to a check of the whole cell, so the filter may let a
// row through that does not match (a saturated length) but never holds back
// one that does.
struct KeyFilter {
    std::uint32_t key = 0;   // query bytes under mask, byte k in bits 8k..8k+7
    std::uint32_t mask = 0;  // 0xff for each byte the key decides
    std::uint16_t length = 0;  // n, saturated like the column's lengths
    bool exact_length = false;
};

KeyFilter MakeFilter(const std::string& query, bool crossword) {
    KeyFilter filter;
    for (std::size_t k = 0; k < IndexTable::kKeyBytes && k < query.size(); ++k) {
        if (crossword && query[k] == kCrosswordWildcard) continue;
        filter.key |= static_cast<std::uint32_t>(static_cast<unsigned char>(query[k])) << (8 * k);
        filter.mask |= std::uint32_t{0xff} << (8 * k);
    }
    filter.length = static_cast<std::uint16_t>(std::min<std::size_t>(query.size(), IndexTable::kLengthSaturated));
    filter.exact_length = crossword;
    return filter;
}

// Calls candidate(line) in line order for every row the filter lets
// through. Sixteen rows per step: the keys and lengths of a column are
// dense arrays, and most steps find no candidate at all.
template <typename OnCandidate>
void ScanKeys(const Column& column, const KeyFilter& filter, OnCandidate candidate) {
    const std::size_t rows = column.spans.size();
    const std::uint32_t* const keys = column.keys.data();
    const std::uint16_t* const lengths = column.lengths.data();
    std::size_t line = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(filter.mask));
    const __m128i key = _mm_set1_epi32(static_cast<int>(filter.key));
    const __m128i length = _mm_set1_epi16(static_cast<short>(filter.length));
    const __m128i zero = _mm_setzero_si128();
    // 8 rows: one 16-bit lane each, all ones where the row passes.
    auto pass8 = [&](std::size_t first) {
        const __m128i keys_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + first));
        const __m128i keys_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + first + 4));
        const __m128i equal = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(keys_lo, mask), key),
                                              _mm_cmpeq_epi32(_mm_and_si128(keys_hi, mask), key));
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths + first));
        // length >= n is n - length == 0 in unsigned saturating arithmetic.
        const __m128i long_enough = filter.exact_length ? _mm_cmpeq_epi16(cells, length)
                                                        : _mm_cmpeq_epi16(_mm_subs_epu16(length, cells), zero);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(equal, long_enough)));
    };
    for (; line + 16 <= rows; line += 16) {
        // Two bits per row: row j of the 16 owns bits 2j and 2j+1.
        std::uint32_t bits = pass8(line) | pass8(line + 8) << 16;
        while (bits != 0) {
            const int bit = std::countr_zero(bits);
            candidate(line + static_cast<std::size_t>(bit / 2));
            bits &= ~(std::uint32_t{3} << bit);
        }
    }
#endif
    for (; line < rows; ++line) {
        const bool length_passes = filter.exact_length ? lengths[line] == filter.length : lengths[line] >= filter.length;
        if (length_passes && (keys[line] & filter.mask) == filter.key) candidate(line);
    }
}

// The whole-cell checks behind the filter.
bool PrefixMatches(const Column& column, std::size_t line, const std::string& query) {
    const IndexTable::CellSpan span = column.spans[line];
    const std::size_t n = query.size();
    if (span.length < n) return false;
    if (n <= IndexTable::kKeyBytes) return true;  // the key held every byte of the query
    const char* const cell = column.bytes.data() + span.offset;
    return std::memcmp(cell + IndexTable::kKeyBytes, query.data() + IndexTable::kKeyBytes,
                       n - IndexTable::kKeyBytes) == 0;
}

bool CrosswordMatches(const Column& column, std::size_t line, const std::string& query) {
    const IndexTable::CellSpan span = column.spans[line];
    const std::size_t n = query.size();
    if (span.length != n) return false;
    const char* const cell = column.bytes.data() + span.offset;
    for (std::size_t k = IndexTable::kKeyBytes; k < n; ++k)
        if (query[k] != kCrosswordWildcard && query[k] != cell[k]) return false;
    return true;
}

}  // namespace

void PrefixSearch(const WordTable& words, std::string_view query, std::vector<PrefixHit>& results) {
    results.clear();
    if (query.empty()) return;
    const std::string upper = platform::UpperCase1251(query);
    const Column& headwords = words.ColumnData(WordTable::kHeadword);
    const Column& pages = words.ColumnData(WordTable::kPageCode);
    ScanKeys(headwords, MakeFilter(upper, false), [&](std::size_t line) {
        if (!PrefixMatches(headwords, line, upper)) return;
        results.push_back({static_cast<std::uint32_t>(line), headwords.CellText(line), pages.CellText(line)});
    });
}

bool CrosswordSearch(const WordTable& words, std::string_view query, std::vector<CrosswordHit>& results) {
    if (query.empty()) return false;
    results.clear();
    const std::string upper = platform::UpperCase1251(query);
    const Column& forms = words.ColumnData(WordTable::kCrosswordForm);
    const Column& pages = words.ColumnData(WordTable::kPageCode);
    const Column& headwords = words.ColumnData(WordTable::kHeadword);
    ScanKeys(forms, MakeFilter(upper, true), [&](std::size_t line) {
        if (!CrosswordMatches(forms, line, upper)) return;
        results.push_back({static_cast<std::uint32_t>(line), forms.CellText(line), pages.CellText(line),
                           headwords.CellText(line)});
    });
    return true;
}

void DictionarySearch(const TermTable& terms, std::string_view query, std::vector<TermHit>& results) {
    results.clear();
    if (query.empty()) return;
    const std::string upper = platform::UpperCase1251(query);
    const Column& term_cells = terms.ColumnData(TermTable::kTerm);
    const Column& articles = terms.ColumnData(TermTable::kArticleNumber);
    ScanKeys(term_cells, MakeFilter(upper, false), [&](std::size_t line) {
        if (!PrefixMatches(term_cells, line, upper)) return;
        results.push_back({static_cast<std::uint32_t>(line), term_cells.CellText(line), articles.CellText(line)});
    });
}

}  // namespace dictionary
