// A Russian morphology read from a Hunspell dictionary (an .aff file of
// affix rules and a .dic file of stems with their affix flags), such as
// Debian's hunspell-ru. The compiler uses it for three things: the forms of a
// term (case, number, tense, gender), the dictionary form of a word met inside
// a phrase ("города" -> город), and whether a word is a dictionary form at all.
//
// Format facts used here (Hunspell's affix file):
//   SET <encoding>                      UTF-8 or microsoft-cp1251
//   FLAG long                           two-character flags (default: one)
//   SFX <flag> <Y|N> <count>            header of a suffix class, then <count> lines
//   SFX <flag> <strip> <add> <cond>     "0" is the empty strip/add; <cond> is a
//                                       pattern of letters, "." and [..] / [^..]
//                                       that the END of the stem must match
//   PFX ...                             the same for prefixes, at the start
// and the dictionary file: a count line, then "stem/FLAGS" per line (a TAB
// starts fields we do not read). Everything is held as lower-case 1251 bytes;
// words 1251 cannot hold are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mkdata {

class Morphology {
public:
    // Throws MkdataError with the file's name for a file that cannot be read,
    // is larger than kMaxFileBytes, or holds a line of the affix rules that is
    // malformed.
    static Morphology Load(const std::filesystem::path& aff, const std::filesystem::path& dic);
    static Morphology Parse(std::string_view aff, std::string_view dic, const std::string& aff_name);

    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    // word: lower-case 1251. True when the word is a stem of the dictionary.
    bool IsLemma(std::string_view word) const { return stems_.count(std::string(word)) > 0; }
    // The stems whose paradigm holds form: the dictionary form of an irregular
    // form first ("людей" -> "люди"), then form itself when it is a stem.
    std::vector<std::string> Lemmas(std::string_view form) const;
    // The forms of a stem made by its affix flags, the stem excluded, without
    // repeats, in the order of the rules.
    std::vector<std::string> Forms(std::string_view lemma) const;

    std::size_t stem_count() const { return stems_.size(); }

private:
    struct Rule {
        std::uint16_t flag = 0;
        bool suffix = true;
        std::string strip, add;
        // One entry per position of the condition: 256 bits of allowed bytes.
        std::vector<std::array<std::uint64_t, 4>> condition;
    };
    bool Matches(const Rule& rule, std::string_view stem) const;
    std::vector<std::uint16_t> ParseFlags(std::string_view text) const;

    bool long_flags_ = false;
    std::vector<Rule> rules_;
    std::unordered_map<std::uint16_t, std::vector<std::size_t>> rules_by_flag_;
    std::unordered_map<std::string, std::vector<std::size_t>> suffix_rules_by_add_;
    std::unordered_map<std::string, std::vector<std::size_t>> prefix_rules_by_add_;
    std::size_t longest_add_ = 0;
    std::unordered_map<std::string, std::vector<std::uint16_t>> stems_;
    // Irregular paradigms: dictionary form -> forms, and back.
    std::unordered_map<std::string, std::vector<std::string>> irregular_forms_, irregular_lemmas_;
};

// Lower and upper case of the Russian letters in code page 1251 (other bytes
// stay): А..Я <-> а..я, Ё <-> ё.
std::string LowerCase1251(std::string_view bytes);

}  // namespace mkdata
