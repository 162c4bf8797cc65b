// One dictionary entry as RTF paragraphs of a page: the headword bold and in
// colour, the transcription in the phonetic font, labels in italics, each
// numbered sense and each example a paragraph of its own, indented by level.
#pragma once

#include "tools/mkdata/entry_markup.h"
#include "tools/mkdata/rtf_writer.h"

#include <string_view>
#include <vector>

namespace mkdata {

// headword_1251 is the headword as the index stores it before upper-casing,
// so that the look-up of the index's headword finds it in the page.
void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs);

}  // namespace mkdata
