// One dictionary entry as RTF paragraphs of a page: the headword bold and in
// colour, the transcription in the phonetic font, labels in italics, each
// numbered sense and each example a paragraph of its own, indented by level.
#pragma once

#include "tools/mkdata/entry_markup.h"
#include "tools/mkdata/rtf_writer.h"
#include "tools/mkdata/transcription.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mkdata {

// The headwords of the pages, as the index stores them (upper-cased 1251).
using HeadwordSet = std::unordered_set<std::string>;
// Headwords by their Latin letters alone (SONINLAW: SON-IN-LAW), for the
// letters only one headword has.
using HeadwordLetters = std::unordered_map<std::string, std::string>;
HeadwordLetters LettersIndex(const HeadwordSet& headwords);

// headword_1251 is the headword as the index stores it before upper-casing,
// so that the look-up of the index's headword finds it in the page: its
// heading is a paragraph holding the headword alone. No other paragraph may
// hold a headword of `headwords` alone, or the look-up of that headword would
// land there: a phrase that is one ("blood bank" under bank, before the entry
// blood bank) stays on the line before it instead of starting a paragraph.
//
// Cross-references ("_p. от go 1", "см. took", "= colour") link to the
// headword they name where it is one of `headwords` (or, with `letters`, has
// the letters of one): a HYPERLINK field whose instruction holds the headword
// as the index holds it (upper-cased 1251).
// abbreviation: the entry is a key of the abbreviations page, its heading
// printed as a label.
struct EntryStats {
    TranscriptionChanges transcriptions;
    std::size_t links = 0;                // cross-references written as links
    std::size_t references_unlinked = 0;  // English after a reference word that names no headword
    std::size_t sub_sense_examples = 0;       // examples after a phrase's sub-sense, placed under it
    std::size_t phrases_after_sub_sense = 0;  // the phrase's next phrases there, placed beside it
};
void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs,
                   const HeadwordSet& headwords = {}, EntryStats* stats = nullptr, bool abbreviation = false,
                   const HeadwordLetters* letters = nullptr);

// An entry of the abbreviations page: a headword that begins with "_" (the
// source's label mark) or a Russian letter.
bool IsAbbreviationHeadword(std::u32string_view headword);
// Its key as the page and the index show it: without the "_", and whole
// where the source split it between headword and body ("и" / "пр. et cetera
// и прочее" is the key "и пр."; the body loses what the key takes).
std::u32string AbbreviationKey(std::u32string_view headword, std::vector<Paragraph>& paragraphs);

}  // namespace mkdata
