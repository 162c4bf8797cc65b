// The English morphology the prefix search reads: WordNet's word classes and
// exception lists (Debian's wordnet-base: index.verb, index.noun, index.adj,
// index.adv, verb.exc, noun.exc, adj.exc, adv.exc in one folder), kept for the
// headwords of the dictionary and written into cfg/wordclass.cd and
// cfg/irregular.cd (their format: dictionary/english_forms.h).
//
// Format facts used here (WordNet's index and exception files):
//   index.<pos>   a line per lemma: "lemma pos ..." (lower case, "_" between
//                 the words of a phrase); lines that start with a space are
//                 the licence header
//   <pos>.exc     a line per irregular form: "form base [base ...]"
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mkdata {

class EnglishLexicon {
public:
    // Reads the eight files of folder. Throws MkdataError naming the file
    // for one that is missing, cannot be read or is larger than
    // kMaxFileBytes.
    static EnglishLexicon Load(const std::filesystem::path& folder);

    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    // index and exc bytes by class, in the order verb, noun, adjective,
    // adverb (the bit order of dictionary::WordClassBit).
    void AddIndex(int class_number, std::string_view bytes);
    void AddExceptions(int class_number, std::string_view bytes);

    // The two files' lines for the headwords (upper-case 1251 cells, in any
    // order, repeats allowed): the classes of each letter-only headword that
    // WordNet lists, and each irregular form whose base is such a headword,
    // both sorted, so the same input gives the same bytes.
    struct Files {
        std::vector<std::string> word_classes;
        std::vector<std::string> irregular_forms;
    };
    Files ForHeadwords(const std::vector<std::string>& headwords) const;

private:
    std::unordered_map<std::string, std::uint8_t> classes_;  // upper case
    // form -> bases, upper case, in the order verb, noun, adjective, adverb
    std::unordered_map<std::string, std::vector<std::string>> irregular_;
};

}  // namespace mkdata
