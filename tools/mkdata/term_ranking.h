// The order of the English headwords under a Russian term, as a learner
// ranks them: how central the term is to the headword (its sense and item),
// how common the English word is, and whether the sense is marked as rare
// use or as a word of a special field.
//
// How common a word is comes from one of two Debian sources (measured on a
// table of learner queries, WordNet's counts rank better; the data build
// uses them):
//   - WordNet's sense-tag counts (wordnet-base, cntlist.rev): how often the
//     word was met in a tagged corpus, the senses of the part of speech of
//     the headword's section together ("people" 290, "folk" 17, "gules" 0;
//     the noun "drag" 1, the verb 33);
//   - SCOWL's size-graded word lists (scowl): the smallest list size that
//     holds the word, 10 for the words every speaker knows ("red", "cat") up
//     to 95 for the rarest ("gules" is 70), from the lists <kind>-words.<size>
//     of kinds "english", "american" and "british".
// Words 1251 cannot hold are skipped.
#pragma once

#include "tools/mkdata/sense_terms.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mkdata {

class EnglishFrequency {
public:
    // Grade of a word no list holds.
    static constexpr std::uint8_t kUnlisted = 100;
    // A list file larger than this is refused.
    static constexpr std::size_t kMaxListBytes = 16u << 20;

    // Reads every SCOWL list of the folder; throws MkdataError with the
    // folder's name when it holds none, or with a file's name when that file
    // cannot be read.
    void LoadScowl(const std::filesystem::path& folder);
    // WordNet's sense-tag counts (Debian's wordnet-base: the file cntlist.rev
    // in folder, lines "lemma%sense-key number count"): how often the word was
    // met in a tagged corpus, all its senses together.
    void LoadWordNet(const std::filesystem::path& folder);
    // The folder's kind by what it holds (cntlist.rev: WordNet).
    void Load(const std::filesystem::path& folder);

    // word: 1251 bytes. Its size grade; kUnlisted when no list holds it.
    void Add(std::string_view word, std::uint8_t grade);
    std::uint8_t Grade(std::string_view word) const;
    // part_of_speech: TermRank::kNoun ... or 0 for all together.
    void AddCount(std::string_view word, std::uint16_t part_of_speech, std::uint32_t count);
    std::uint32_t Count(std::string_view word, std::uint16_t part_of_speech = 0) const;
    bool has_grades() const { return !grades_.empty(); }
    bool has_counts() const { return !counts_.empty(); }

private:
    std::unordered_map<std::string, std::uint8_t> grades_;
    std::unordered_map<std::string, std::array<std::uint32_t, 5>> counts_;  // all, then by part of speech
};

// The learner's cost of a headword under a term: smaller comes first.
// frequency may be null; every word then counts as equally common.
double LearnerCost(const TermRank& rank, std::string_view headword, const EnglishFrequency* frequency);

}  // namespace mkdata
