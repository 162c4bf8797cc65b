#include "dictionary/word_search.h"

#include "platform/codepage.h"

#include <cstring>
#include <string>

namespace dictionary {
namespace {

// Calls hit(line) for every row whose cell in column starts with the n bytes
// of query (n >= 1). A cell shorter than n never matches, so an empty cell
// never does. The first byte is compared before the rest: most rows fail
// there, and the cells lie end to end, so the loop walks memory forward.
template <typename OnHit>
void ScanPrefix(const IndexTable::Column& column, const std::string& query, OnHit hit) {
    const std::size_t n = query.size();
    const char* const bytes = column.bytes.data();
    const char first = query[0];
    const char* const rest = query.data() + 1;
    const std::size_t rows = column.spans.size();
    for (std::size_t line = 0; line < rows; ++line) {
        const IndexTable::CellSpan span = column.spans[line];
        if (span.length < n) continue;
        const char* const cell = bytes + span.offset;
        if (cell[0] != first) continue;
        if (std::memcmp(cell + 1, rest, n - 1) != 0) continue;
        hit(line);
    }
}

}  // namespace

void PrefixSearch(const WordTable& words, std::string_view query, std::vector<PrefixHit>& results) {
    results.clear();
    if (query.empty()) return;
    const std::string upper = platform::UpperCase1251(query);
    const IndexTable::Column& headwords = words.ColumnData(WordTable::kHeadword);
    const IndexTable::Column& pages = words.ColumnData(WordTable::kPageCode);
    ScanPrefix(headwords, upper, [&](std::size_t line) {
        results.push_back({static_cast<std::uint32_t>(line), headwords.CellText(line), pages.CellText(line)});
    });
}

bool CrosswordSearch(const WordTable& words, std::string_view query, std::vector<CrosswordHit>& results) {
    if (query.empty()) return false;
    results.clear();
    const std::string upper = platform::UpperCase1251(query);
    const std::size_t n = upper.size();
    const IndexTable::Column& forms = words.ColumnData(WordTable::kCrosswordForm);
    const IndexTable::Column& pages = words.ColumnData(WordTable::kPageCode);
    const IndexTable::Column& headwords = words.ColumnData(WordTable::kHeadword);

    // The first fixed (non-wildcard) position is tested before the rest, as
    // the first byte is in the prefix search; a query of wildcards only
    // matches every form of its length.
    const std::size_t fixed = upper.find_first_not_of(kCrosswordWildcard);
    const char* const bytes = forms.bytes.data();
    const char* const q = upper.data();
    const std::size_t rows = forms.spans.size();
    for (std::size_t line = 0; line < rows; ++line) {
        const IndexTable::CellSpan span = forms.spans[line];
        if (span.length != n) continue;
        const char* const cell = bytes + span.offset;
        if (fixed != std::string::npos) {
            if (cell[fixed] != q[fixed]) continue;
            bool match = true;
            for (std::size_t k = fixed + 1; k < n; ++k) {
                if (q[k] != kCrosswordWildcard && q[k] != cell[k]) {
                    match = false;
                    break;
                }
            }
            if (!match) continue;
        }
        results.push_back({static_cast<std::uint32_t>(line), forms.CellText(line), pages.CellText(line),
                           headwords.CellText(line)});
    }
    return true;
}

void DictionarySearch(const TermTable& terms, std::string_view query, std::vector<TermHit>& results) {
    results.clear();
    if (query.empty()) return;
    const std::string upper = platform::UpperCase1251(query);
    const IndexTable::Column& term_cells = terms.ColumnData(TermTable::kTerm);
    const IndexTable::Column& articles = terms.ColumnData(TermTable::kArticleNumber);
    ScanPrefix(term_cells, upper, [&](std::size_t line) {
        results.push_back({static_cast<std::uint32_t>(line), term_cells.CellText(line), articles.CellText(line)});
    });
}

}  // namespace dictionary
