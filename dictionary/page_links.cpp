#include "dictionary/page_links.h"

#include <vector>

#include "platform/codepage.h"

namespace dictionary {

std::optional<PrefixHit> LinkedHeadword(const WordTable& words, std::string_view target_1251) {
    if (target_1251.empty()) return std::nullopt;
    // The rows the prefix search lists for the target, of which the one that
    // is the target and nothing more.
    std::vector<PrefixHit> hits;
    PrefixSearch(words, target_1251, hits);
    const std::string wanted = platform::UpperCase1251(target_1251);
    for (const PrefixHit& hit : hits)
        if (platform::UpperCase1251(hit.headword) == wanted) return hit;
    return std::nullopt;
}

}  // namespace dictionary
