// The Russian terms of an entry, for the reverse index: which Russian words
// translate the headword, how central each is to it, and the translation of
// the sense it comes from (shown beside the headword in the term's article).
//
// A term comes from the translation of a sense: the items of a sense before
// its first example ("1) низший; нижний; lower deck нижняя палуба; ...": the
// items after an example translate that example, "шутл. подвальный этаж;
// кухня" included), never from the sub-senses that translate an example
// ("lame duck" / "а) неудачник"). Among the comma-separated pieces of an item:
//   - a piece of one word is a translation ("бег, пробег");
//   - except the head of a description ("человек, производящий фурор",
//     "человек, чьё ..."), which is a word of that phrase;
//   - except the tail of a phrase cut at a comma, which repeats the form of
//     the phrase's last word rather than being a dictionary form ("торговец
//     фруктами, овощами", "извлекать пользу, выгоду": a word of the phrase
//     in its dictionary form where a morphology gives one, else no term),
//     the head of a relative clause ("тот, кто ..."), and an adjective that
//     shares the noun of the next piece ("большой, старинный город"): these
//     are words of a phrase;
//   - the content words of a phrase (nouns, adjectives, verbs: not
//     prepositions, conjunctions, particles, pronouns, abbreviations such as
//     "что-л.") are terms too, in their dictionary form where a morphology is
//     given ("группа людей" -> группа, люди), ranked below the one-word
//     translations of the same sense.
#pragma once

#include "tools/mkdata/entry_markup.h"
#include "tools/mkdata/morphology.h"

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// How central a term is to a headword; smaller is more central. Compared
// field by field: the sense (counted within its part-of-speech section or
// homonym, so that the first sense of the noun section of "human" counts as a
// first sense), the item of the sense, a one-word translation before a word
// of a phrase, the piece of the item, a short item before a long one (a
// translation before a description), unmarked before marked use, a long
// entry before a short one, the section.
struct TermRank {
    std::uint16_t sense = 0;
    std::uint16_t item = 0;
    // 0: the piece is the word; 1: a word of a phrase, as the phrase writes
    // it ("старинный город"); 2: a word of a phrase in another form ("часть города")
    std::uint16_t phrase = 0;
    std::uint16_t piece = 0;
    std::uint16_t item_words = 0;  // Russian words of the item: "человек" before "человек, погружённый в ..."
    // How the item, its sense, its section or the whole entry is marked:
    // kRareUse for old, poetic, regional, foreign or slang use (уст., поэт.,
    // шотл., лат., жарг. ...), kSpecialField for a word of a special field
    // (геральд., мед., бот. ...); the stronger mark counts.
    std::uint16_t mark = 0;
    static constexpr std::uint16_t kRareUse = 1;
    static constexpr std::uint16_t kSpecialField = 2;
    // Paragraphs of the headword's entry: the words a learner needs most have
    // the longest entries ("child" before "bairn", both "ребёнок" first).
    std::uint16_t entry_paragraphs = 0;
    std::uint16_t section = 0;
    // The part of speech of the section (_n., _v., _a., _adv.): kNoun ...;
    // 0 where the entry names none.
    std::uint16_t part_of_speech = 0;
    static constexpr std::uint16_t kNoun = 1, kVerb = 2, kAdjective = 3, kAdverb = 4;
    auto operator<=>(const TermRank&) const = default;
};

struct SenseTerm {
    std::string term;     // 1251, upper case
    TermRank rank;
    std::string context;  // 1251: the sense's translation, shortened
};

// Context texts are cut (at a blank) to at most this many bytes, "…" added.
constexpr std::size_t kMaxContextBytes = 90;

// morphology may be null: phrase words then stay as written.
std::vector<SenseTerm> SenseTerms(const std::vector<Paragraph>& paragraphs, const Morphology* morphology);

}  // namespace mkdata
