// English inflected forms in the prefix search: when the typed word is a
// plural, a past, a participle, an -ing form, a comparative, a superlative or
// a third person of a headword, that headword's rows lead the list.
//
// The morphology is WordNet's (Debian's wordnet-base): its exception lists of
// irregular forms (went -> go, mice -> mouse, stopped -> stop, bigger -> big)
// and its detachment rules for the regular ones, whose every result is
// checked against the headwords of the dictionary:
//
//   verb       -s, -ies > y, -es > e, -es, -ed > e, -ed, -ing > e, -ing
//   noun       -s, -ses > s, -xes > x, -zes > z, -ches > ch, -shes > sh,
//              -men > man, -ies > y
//   adjective  -er, -est, -er > e, -est > e
//
// A base reached by a rule of one word class must be a headword that WordNet
// lists in that class (news is no plural of the adjective new). The rules
// cannot tell a consonant doubled by the ending (stopped) from one that was
// there, so these facts of English guard them, each of which a
// regular form of the base would have broken:
//   - a base of one syllable ending in one vowel letter and one consonant
//     (hop, writ) doubles it before -ed, -ing, -er, -est: hoped is no form
//     of hop, writing none of writ;
//   - a base ending in ee, oe or ye keeps its e before -ing (dyeing): dying
//     is no form of dye;
//   - -s makes no form of a word of one or two letters (is, has, his), nor
//     -d or -ing one of a word of two (bed is no past of be);
//   - a comparative is an adjective or an adverb: a headword that WordNet
//     lists in other classes only (forest, number) is none.
// WordNet's exception lists hold the doubled forms themselves.
//
// The data of the morphology lies in two optional files of the data folder,
// written by mkdata from wordnet-base for the headwords of the dictionary
// (index file line rules: a line ends at CR, an LF after it is skipped):
//   cfg/wordclass.cd   HEADWORD TAB CLASSES   the headword's WordNet classes,
//                                             letters of v, n, a, r
//   cfg/irregular.cd   FORM TAB HEADWORD      an irregular form of a headword
// Words are upper case, letters A to Z only. Without the files the rules run
// unchecked by word class and irregular forms are not found: the list keeps
// working, with fewer and less sure base forms.
#pragma once

#include "dictionary/index_tables.h"
#include "dictionary/word_search.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dictionary {

inline constexpr const char* kWordClassFile = "cfg/wordclass.cd";
inline constexpr const char* kIrregularFormFile = "cfg/irregular.cd";

// Word classes as bits; a word may have several.
enum WordClassBit : std::uint8_t {
    kVerb = 1,
    kNoun = 2,
    kAdjective = 4,
    kAdverb = 8,
};
// The letters of the class file, in bit order: v n a r.
inline constexpr char kWordClassLetters[] = "vnar";

// Words longer than this are never taken as forms (no headword of the
// kind is that long, and the work per keystroke stays bounded).
inline constexpr std::size_t kLongestForm = 64;
// The most either file may hold; a larger one is not read.
inline constexpr std::size_t kMaxFormsFileBytes = 32u << 20;

// One base a detachment rule makes of a word.
struct Detachment {
    std::string base;
    WordClassBit word_class;
};

// The bases the detachment rules make of an upper-case word of letters A
// to Z, guards applied, in rule order (verb, noun, adjective); nothing for
// any other word. Not checked against any headword.
std::vector<Detachment> DetachEndings(std::string_view upper_word);

class EnglishForms {
public:
    // Indexes the headwords of words (column 0) for the check of the bases;
    // the table must outlive this object and not be loaded again.
    void IndexHeadwords(const WordTable& words);

    // Reads the two optional files of the data folder (the folder holding
    // cfg/). A missing file is no data; a file that cannot be read or is
    // larger than kMaxFormsFileBytes is left out, and its path and the reason
    // are returned (empty text when all is well). Lines that are not of the
    // file's form are skipped.
    std::string LoadData(const std::string& data_folder);
    // The same from the files' bytes (for the tests and LoadData).
    void ParseWordClasses(std::string_view bytes);
    void ParseIrregularForms(std::string_view bytes);

    bool HasWordClasses() const { return !word_classes_.empty(); }

    // The headwords the query is an inflected form of, each once, the
    // irregular ones first (in the files' order), then those of the rules in
    // rule order; never the query itself. The query is upper-cased by the
    // code page 1251 rules first; one that is not a word of letters A to Z
    // of 2 to kLongestForm letters has none.
    std::vector<std::string> BaseForms(std::string_view query) const;

    // The lines of WordTable whose headword is exactly headword (upper case),
    // in line order.
    std::span<const std::uint32_t> HeadwordLines(std::string_view headword) const;

private:
    bool IsHeadword(std::string_view word) const { return !HeadwordLines(word).empty(); }
    std::uint8_t ClassesOf(std::string_view word) const;

    const WordTable* words_ = nullptr;
    // Lines of the letter-only headwords, sorted by headword, then line.
    std::vector<std::uint32_t> sorted_lines_;
    std::unordered_map<std::string, std::uint8_t> word_classes_;
    std::unordered_map<std::string, std::vector<std::string>> irregular_;
};

// The prefix search with the base forms first: results are the rows of each
// base form of the query (EnglishForms::BaseForms, each headword's rows in
// line order), then every hit of PrefixSearch in its order. Returns the
// number of base-form rows at the front.
std::size_t PrefixSearchWithForms(const WordTable& words, const EnglishForms& forms, std::string_view query,
                                  std::vector<PrefixHit>& results);

// What a base-form row shows: the headword and, in brackets, the form typed,
// in lower case: "BOOK (books)". Code page 1251 bytes.
std::string BaseFormRowText(std::string_view headword, std::string_view query);

// The hit a look-up of word opens: the base form first where the word is an
// inflected form of a headword, else its first prefix hit; nothing when the
// prefix search lists nothing. The first row of PrefixSearchWithForms.
std::optional<PrefixHit> BaseFormFirst(const WordTable& words, const EnglishForms& forms, std::string_view word);

}  // namespace dictionary
