// One dictionary entry as RTF paragraphs of a page: the headword bold and in
// colour, the transcription in the phonetic font, labels in italics, each
// numbered sense and each example a paragraph of its own, indented by level.
#pragma once

#include "tools/mkdata/entry_markup.h"
#include "tools/mkdata/rtf_writer.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace mkdata {

// The headwords of the pages, as the index stores them (upper-cased 1251).
using HeadwordSet = std::unordered_set<std::string>;

// headword_1251 is the headword as the index stores it before upper-casing,
// so that the look-up of the index's headword finds it in the page: its
// heading is a paragraph holding the headword alone. No other paragraph may
// hold a headword of `headwords` alone, or the look-up of that headword would
// land there: a phrase that is one ("blood bank" under bank, before the entry
// blood bank) stays on the line before it instead of starting a paragraph.
void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs,
                   const HeadwordSet& headwords = {});

}  // namespace mkdata
