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
#include <utility>
#include <vector>

namespace mkdata {

class Morphology {
public:
    // Throws MkdataError with the file's name for a file that cannot be read,
    // is larger than kMaxFileBytes, or holds a line of the affix rules that is
    // malformed, a condition longer than kMaxConditionBytes, a stem with
    // more than kMaxFlagsPerStem flags or whose flags name more than
    // kMaxRulesPerStem rules.
    static Morphology Load(const std::filesystem::path& aff, const std::filesystem::path& dic);
    static Morphology Parse(std::string_view aff, std::string_view dic, const std::string& aff_name,
                            const std::string& dic_name = "the .dic file");

    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    // Bounds far past any real file (hunspell-ru: conditions of at most 37
    // bytes, at most 6 flags on a stem, whose rules number at most 681), so
    // that the work of a match, of a stem's flags and of its forms (which the
    // term index compares with each other) stays small whatever a file holds.
    static constexpr std::size_t kMaxConditionBytes = 1024;
    static constexpr std::size_t kMaxFlagsPerStem = 1024;
    static constexpr std::size_t kMaxRulesPerStem = 2048;

    // word: lower-case 1251. True when the word is a stem of the dictionary.
    bool IsLemma(std::string_view word) const { return FindStem(word) != nullptr; }
    // The stems whose paradigm holds form: the dictionary form of an irregular
    // form first ("людей" -> "люди"), then form itself when it is a stem.
    std::vector<std::string> Lemmas(std::string_view form) const;
    // The forms of a stem made by its affix flags, the stem excluded, without
    // repeats, in the order of the rules.
    std::vector<std::string> Forms(std::string_view lemma) const;

    std::size_t stem_count() const { return stems_.size(); }
    // The bytes the tables hold (their capacity), for the memory bounds.
    std::size_t HeldBytes() const;
    // Work done so far: a count of the inner steps of reading (rule lines,
    // flags gathered) and of the look-ups (rules examined, condition bytes
    // compared), so that tests bound the work by counting, not by timing.
    std::uint64_t Steps() const { return steps_; }

private:
    // Every text (strips, adds, conditions, stems) lies in one arena, text_;
    // a Span names a piece of it. A rule is then a few words, and memory stays
    // a small multiple of the files' bytes.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Rule {
        Span strip, add;
        // The condition as written (lower-case 1251): letters, "." and [..] /
        // [^..] groups; positions is the number of bytes of stem it covers.
        Span condition;
        std::uint32_t positions = 0;
        std::uint16_t flag = 0;
        bool suffix = true;
    };
    struct Stem {
        Span word;
        std::uint32_t flags_offset = 0;  // into flags_
        std::uint32_t flag_count = 0;
    };
    std::string_view Text(Span span) const { return std::string_view(text_).substr(span.offset, span.size); }
    Span Keep(std::string_view bytes);
    bool Matches(const Rule& rule, std::string_view stem) const;
    bool HasFlag(const Stem& stem, std::uint16_t flag) const;
    const Stem* FindStem(std::string_view word) const;
    std::uint32_t InsertStem(std::string_view word);
    std::size_t FlagCount(std::string_view text) const { return long_flags_ ? text.size() / 2 : text.size(); }
    std::uint16_t FlagAt(std::string_view text, std::size_t i) const;
    // Rule indices ordered by (add, strip, flag), and the range whose add is add.
    std::pair<const std::uint32_t*, const std::uint32_t*> RulesWithAdd(const std::vector<std::uint32_t>& index,
                                                                       std::string_view add) const;

    bool long_flags_ = false;
    mutable std::uint64_t steps_ = 0;
    std::string text_;
    std::vector<Rule> rules_;
    std::vector<std::uint32_t> rules_by_flag_;    // rule indices, by flag, then in file order
    std::vector<std::uint32_t> suffix_rules_by_add_, prefix_rules_by_add_;
    std::size_t longest_add_ = 0;
    std::vector<Stem> stems_;
    std::vector<std::uint16_t> flags_;
    std::vector<std::uint32_t> stem_table_;  // open addressing: stem index + 1, 0 for a free slot
    // Irregular paradigms: dictionary form -> forms, and back.
    std::unordered_map<std::string, std::vector<std::string>> irregular_forms_, irregular_lemmas_;
};

// Lower and upper case of the Russian letters in code page 1251 (other bytes
// stay): А..Я <-> а..я, Ё <-> ё.
std::string LowerCase1251(std::string_view bytes);

}  // namespace mkdata
