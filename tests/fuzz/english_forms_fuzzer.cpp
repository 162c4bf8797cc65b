// Any bytes as the two files of the English forms and as a query: parsing
// never reads out of bounds, every base found is a headword of the table
// other than the query, made of letters A to Z, and the list of the prefix
// search starts with exactly the base forms' rows, then the prefix hits.
//
// Input: up to the first NUL, the word class file; up to the second, the
// irregular form file; the rest is the query. The headwords are the words
// of both files (their first fields), so that bases can be found.
//
// The seeds in tests/fuzz/corpus/english_forms/ are small hand-written
// inputs: good lines of both files with a form query, bad lines (no TAB,
// lower case, a byte 26, LF-only line ends) and a query of 1251 letters.
#include "dictionary/english_forms.h"
#include "dictionary/index_tables.h"
#include "dictionary/word_search.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::string_view classes = input.substr(0, first);
    const std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    const std::size_t second = rest.find('\0');
    const std::string_view irregular = rest.substr(0, second);
    const std::string_view query = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

    // Headwords: the first field of every line of both files, and the query's
    // own start, so that the prefix search lists something.
    std::string heads;
    for (const std::string_view file : {classes, irregular}) {
        std::size_t start = 0;
        while (start < file.size()) {
            std::size_t stop = file.find('\r', start);
            if (stop == std::string_view::npos) stop = file.size();
            heads += std::string(file.substr(start, std::min(stop, file.find('\t', start)) - start)) + "\r";
            start = stop + 1;
        }
    }
    heads += platform::UpperCase1251(query.substr(0, 3));
    dictionary::WordTable words;
    dictionary::LoadIndexBytes(heads, words, dictionary::WordTable::kHeadword);
    dictionary::LoadIndexBytes(heads, words, dictionary::WordTable::kPageCode);

    dictionary::EnglishForms forms;
    forms.IndexHeadwords(words);
    forms.ParseWordClasses(classes);
    forms.ParseIrregularForms(irregular);
    const std::vector<std::string> bases = forms.BaseForms(query);
    const std::string upper = platform::UpperCase1251(query);
    std::size_t base_rows = 0;
    for (const std::string& base : bases) {
        Check(base != upper);
        Check(!forms.HeadwordLines(base).empty());
        for (const char c : base) Check(c >= 'A' && c <= 'Z');
        base_rows += forms.HeadwordLines(base).size();
    }
    std::vector<dictionary::PrefixHit> hits, prefix;
    Check(dictionary::PrefixSearchWithForms(words, forms, query, hits) == base_rows);
    dictionary::PrefixSearch(words, query, prefix);
    Check(hits.size() == base_rows + prefix.size());
    for (std::size_t k = 0; k < prefix.size(); ++k) Check(hits[base_rows + k].line == prefix[k].line);
    return 0;
}
