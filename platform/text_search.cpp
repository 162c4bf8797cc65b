#include "platform/text_search.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

#include "platform/text_search_tables.inc"

}  // namespace

char16_t FoldCase(char16_t unit) {
    if (unit < 0x80) return (unit >= 'A' && unit <= 'Z') ? static_cast<char16_t>(unit + 32) : unit;
    // kCaseFold is sorted by first; the run holding unit, if any, is the last
    // one starting at or before it.
    const auto* run = std::upper_bound(std::begin(kCaseFold), std::end(kCaseFold), unit,
                                       [](char16_t u, const FoldRun& r) { return u < r.first; });
    if (run == std::begin(kCaseFold)) return unit;
    --run;
    if (unit > run->last || (unit - run->first) % run->stride != 0) return unit;
    return static_cast<char16_t>(unit + run->delta);
}

bool IsLetterOrDigit(char16_t unit) {
    if (unit < 0x80)
        return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
    const auto* range = std::upper_bound(std::begin(kLetterOrDigit), std::end(kLetterOrDigit), unit,
                                         [](char16_t u, const CharRange& r) { return u < r.first; });
    if (range == std::begin(kLetterOrDigit)) return false;
    --range;
    return unit <= range->last;
}

int FindInText(std::u16string_view text, std::u16string_view pattern, long long start, long long length,
               TextSearchOptions options) {
    const auto size = static_cast<long long>(text.size());
    const auto m = static_cast<long long>(pattern.size());
    if (m == 0 || length < 0) return -1;
    if (start < 0) start = 0;
    if (start >= size) return -1;
    // The range ends at start + length or the end of the text; with a length
    // near the type's limit the sum must not wrap.
    const long long end = length > size - start ? size : start + length;
    if (end - start < m) return -1;

    std::u16string folded;
    if (!options.match_case) {
        folded.reserve(pattern.size());
        for (const char16_t unit : pattern) folded.push_back(FoldCase(unit));
        pattern = folded;
    }
    const char16_t first = pattern[0];
    for (long long p = start; p + m <= end; ++p) {
        const char16_t c = options.match_case ? text[p] : FoldCase(text[p]);
        if (c != first) continue;
        long long i = 1;
        for (; i < m; ++i) {
            const char16_t t = options.match_case ? text[p + i] : FoldCase(text[p + i]);
            if (t != pattern[i]) break;
        }
        if (i != m) continue;
        if (options.whole_word) {
            // The neighbours are looked at in the whole text, not only the range.
            if (p > 0 && IsLetterOrDigit(text[p - 1])) continue;
            if (p + m < size && IsLetterOrDigit(text[p + m])) continue;
        }
        return static_cast<int>(p);
    }
    return -1;
}

}  // namespace platform
