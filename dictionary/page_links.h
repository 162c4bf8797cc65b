// Links of a page: cross-references ("p. от go", "см. took", "= colour")
// that mkdata writes as HYPERLINK fields naming a headword as the index holds
// it (upper-cased 1251). A click on one opens that headword's entry as a
// double-click on its prefix hit does.
#pragma once

#include <optional>
#include <string_view>

#include "dictionary/index_tables.h"
#include "dictionary/word_search.h"

namespace dictionary {

// The prefix hit of the headword a link names: the first row, in the prefix
// search's order, whose headword is the target (letter case aside, as the
// search compares the upper-cased query). Nothing when no row holds it or the
// target is empty.
std::optional<PrefixHit> LinkedHeadword(const WordTable& words, std::string_view target_1251);

}  // namespace dictionary
