#include "tools/mkdata/term_ranking.h"

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "tools/mkdata/mkdata_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mkdata {
namespace fs = std::filesystem;

namespace {

// The weights, measured on a table of learner queries over the Mueller
// dictionary (bench/learner_precision.py): a later sense costs more than a
// later item of the same sense; a word met only inside a phrase costs as much
// as a sense and a half; a word of the rarest lists costs about as much as
// three senses further down; a marked sense goes below the general ones of
// the first senses.
constexpr double kPerSense = 2.0;
constexpr double kPerItem = 1.0;
constexpr double kPerPiece = 0.5;
constexpr double kPhraseWord = 3.0;
constexpr double kPhraseWordInOtherForm = 0.5;
constexpr double kRareUse = 4.0;
constexpr double kSpecialField = 5.0;
constexpr double kCountScale = 0.8;

// Cost of a size grade: 10 and 20 are the words of every day.
double GradeCost(std::uint8_t grade) {
    if (grade <= 20) return 0.0;
    if (grade <= 35) return 1.0;
    if (grade <= 50) return 2.5;
    if (grade <= 60) return 4.0;
    if (grade <= 70) return 5.0;
    return 6.0;
}

// Cost of a sense-tag count, by its binary order of magnitude: a word met a
// hundred times or more costs nothing, one never met about as much as three
// senses further down.
double CountCost(std::uint32_t count) {
    const double bits = std::log2(1.0 + count);  // 0 .. ~12 for the counts WordNet holds
    return std::max(0.0, kCountScale * (7.0 - bits));
}

}  // namespace

void EnglishFrequency::Add(std::string_view word, std::uint8_t grade) {
    const auto [it, inserted] = grades_.try_emplace(std::string(word), grade);
    if (!inserted) it->second = std::min(it->second, grade);
}

std::uint8_t EnglishFrequency::Grade(std::string_view word) const {
    const auto it = grades_.find(std::string(word));
    return it == grades_.end() ? kUnlisted : it->second;
}

void EnglishFrequency::AddCount(std::string_view word, std::uint16_t part_of_speech, std::uint32_t count) {
    auto& counts = counts_[std::string(word)];
    auto add = [count](std::uint32_t& total) { total = count > UINT32_MAX - total ? UINT32_MAX : total + count; };
    add(counts[0]);
    if (part_of_speech != 0 && part_of_speech < counts.size()) add(counts[part_of_speech]);
}

std::uint32_t EnglishFrequency::Count(std::string_view word, std::uint16_t part_of_speech) const {
    const auto it = counts_.find(std::string(word));
    if (it == counts_.end() || part_of_speech >= it->second.size()) return 0;
    return it->second[part_of_speech];
}

void EnglishFrequency::Load(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(folder / "cntlist.rev", error)) LoadWordNet(folder);
    else LoadScowl(folder);
}

void EnglishFrequency::LoadWordNet(const fs::path& folder) {
    const fs::path path = folder / "cntlist.rev";
    std::string bytes;
    try {
        bytes = platform::ReadWholeFile(path.string(), kMaxListBytes);
    } catch (const platform::EInOutError& failure) {
        throw MkdataError(path.string() + ": cannot read the sense counts (" +
                          platform::ReadFailureText(failure.ErrorCode(), kMaxListBytes) + ")");
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find('\n', start);
        if (stop == std::string::npos) stop = bytes.size();
        const std::string_view line(bytes.data() + start, stop - start);
        start = stop + 1;
        const std::size_t percent = line.find('%');
        const std::size_t blank = line.rfind(' ');
        if (percent == std::string_view::npos || blank == std::string_view::npos || blank < percent) continue;
        std::uint32_t count = 0;
        const auto [end, problem] = std::from_chars(line.data() + blank + 1, line.data() + line.size(), count);
        if (problem != std::errc()) continue;
        // The sense key's lexical type, after the "%": 1 noun, 2 verb,
        // 3 adjective, 4 adverb, 5 adjective satellite.
        std::uint16_t part_of_speech = 0;
        if (percent + 1 < line.size()) {
            const char type = line[percent + 1];
            part_of_speech = type == '1'   ? TermRank::kNoun
                             : type == '2' ? TermRank::kVerb
                             : type == '3' || type == '5' ? TermRank::kAdjective
                             : type == '4' ? TermRank::kAdverb
                                           : 0;
        }
        std::string lemma(line.substr(0, percent));
        std::replace(lemma.begin(), lemma.end(), '_', ' ');
        const auto word = platform::Utf8ToCp1251(lemma);
        if (word) AddCount(*word, part_of_speech, count);
    }
}

void EnglishFrequency::LoadScowl(const fs::path& folder) {
    EnglishFrequency& frequency = *this;
    std::error_code error;
    std::size_t lists = 0;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string kind = name.substr(0, dot);
        if (kind != "english-words" && kind != "american-words" && kind != "british-words") continue;
        unsigned grade = 0;
        const char* const first = name.data() + dot + 1;
        const char* const last = name.data() + name.size();
        const auto [end, problem] = std::from_chars(first, last, grade);
        if (problem != std::errc() || end != last || grade == 0 || grade >= kUnlisted) continue;
        std::string bytes;
        try {
            bytes = platform::ReadWholeFile(entry.path().string(), kMaxListBytes);
        } catch (const platform::EInOutError& failure) {
            throw MkdataError(entry.path().string() + ": cannot read the word list (" +
                              platform::ReadFailureText(failure.ErrorCode(), kMaxListBytes) + ")");
        }
        ++lists;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t stop = bytes.find('\n', start);
            if (stop == std::string::npos) stop = bytes.size();
            std::string_view line(bytes.data() + start, stop - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            start = stop + 1;
            if (line.empty()) continue;
            // The lists are UTF-8 (ISO 8859-1 in older releases: such a line
            // is no UTF-8 and is skipped like a word 1251 cannot hold).
            const auto word = platform::Utf8ToCp1251(line);
            if (word) frequency.Add(*word, static_cast<std::uint8_t>(grade));
        }
    }
    if (error) throw MkdataError(folder.string() + ": cannot list the word-frequency folder (" + error.message() + ")");
    if (lists == 0)
        throw MkdataError(folder.string() + ": no SCOWL word list (english-words.10 ...) in the word-frequency folder");
}

double LearnerCost(const TermRank& rank, std::string_view headword, const EnglishFrequency* frequency) {
    double cost = kPerSense * rank.sense + kPerItem * rank.item + kPerPiece * std::min<int>(rank.piece, 8);
    if (rank.phrase != 0) cost += kPhraseWord;
    if (rank.phrase == 2) cost += kPhraseWordInOtherForm;
    if (rank.mark == TermRank::kRareUse) cost += kRareUse;
    if (rank.mark == TermRank::kSpecialField) cost += kSpecialField;
    if (frequency != nullptr) {
        if (frequency->has_grades()) cost += GradeCost(frequency->Grade(headword));
        if (frequency->has_counts()) cost += CountCost(frequency->Count(headword, rank.part_of_speech));
    }
    return cost;
}

}  // namespace mkdata
