// Links of a page: cross-references ("p. от go", "см. took", "= colour")
// that mkdata writes as HYPERLINK fields naming a headword as the index holds
// it (upper-cased 1251). A click on one opens that headword's entry as a
// double-click on its prefix hit does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/index_tables.h"
#include "dictionary/word_search.h"
#include "platform/rtf_reader.h"

namespace dictionary {

// The prefix hit of the headword a link names: the first row, in the prefix
// search's order, whose headword is the target (letter case aside, as the
// search compares the upper-cased query). Nothing when no row holds it or the
// target is empty.
std::optional<PrefixHit> LinkedHeadword(const WordTable& words, std::string_view target_1251);

// Gives the text of every link of the model the look of a link: underlined
// and in colour (0xRRGGBB), its runs cut at the links' ends. The text and the
// links stay as they are; no two neighbouring runs keep the same format.
void StyleLinks(platform::RtfDocument& model, std::uint32_t colour);

// The index of the link that holds the offset, or -1. links: in text order,
// none inside another (as the reader gives them).
int LinkAtOffset(const std::vector<platform::RtfLink>& links, std::size_t offset);

// A link's target as the index holds its headwords: 1251 bytes ("?" for a
// character the code page lacks, which no headword holds).
std::string LinkTarget1251(const platform::RtfLink& link);

}  // namespace dictionary
