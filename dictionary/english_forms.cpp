/*
 * Finds the headwords a typed inflected word may come from and puts their rows ahead of the
 * ordinary prefix hits. Candidates come from a table of irregular forms and from stripping endings
 * by rule; both kinds count only if the sorted headword index holds them. IndexHeadwords must
 * therefore run before a look-up, as without it no candidate passes. The data files may be loaded
 * before or after the index, and the word classes they bring narrow the candidates of the rules.
 */
#include "dictionary/english_forms.h"

#include "dictionary/index_loader.h"
#include "platform/codepage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <type_traits>

namespace dictionary {
namespace {

// To undo an inflection, ending is cut off and replacement put in its place: IES and Y turn CITIES
// into CITY. An ending may stand in several rows, and each row that fits gives its own candidate.
struct Rule {
    std::string_view ending;
    std::string_view replacement;
    WordClassBit word_class;
};

// WordNet's detachment rules, verbs first: where a form belongs to a verb
// and to a noun (does: do, doe), the verb is the likelier reading.
constexpr Rule kRules[] = {
    {"S", "", kVerb},      {"IES", "Y", kVerb},   {"ES", "E", kVerb},     {"ES", "", kVerb},
    {"ED", "E", kVerb},    {"ED", "", kVerb},     {"ING", "E", kVerb},    {"ING", "", kVerb},
    {"S", "", kNoun},      {"SES", "S", kNoun},   {"XES", "X", kNoun},    {"ZES", "Z", kNoun},
    {"CHES", "CH", kNoun}, {"SHES", "SH", kNoun}, {"MEN", "MAN", kNoun},  {"IES", "Y", kNoun},
    {"ER", "", kAdjective}, {"EST", "", kAdjective}, {"ER", "E", kAdjective}, {"EST", "E", kAdjective},
};

// The same test guards the index, both data files and the query, so all of them hold upper-case A
// to Z only and can be compared byte by byte.
bool IsLetterWord(std::string_view word) {
    if (word.empty() || word.size() > kLongestForm) return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

// One syllable ending in one vowel letter and one consonant other than W, X
// and Y (HOP, WRIT, BIG): the final consonant doubles before an ending that
// starts with a vowel.
bool DoublesFinalConsonant(std::string_view base) {
    if (base.size() < 2) return false;
    const char last = base.back();
    if (IsVowel(last) || last == 'W' || last == 'X' || last == 'Y') return false;
    if (!IsVowel(base[base.size() - 2])) return false;
    // Exactly one vowel letter in the whole base (QU counts U as a consonant).
    std::size_t vowels = 0;
    for (std::size_t k = 0; k < base.size(); ++k)
        if (IsVowel(base[k]) && !(base[k] == 'U' && k > 0 && base[k - 1] == 'Q')) ++vowels;
    return vowels == 1;
}

bool EndsWith(std::string_view word, std::string_view ending) {
    return word.size() >= ending.size() && word.substr(word.size() - ending.size()) == ending;
}

// The rules' guards (see the header): false where a regular form of base
// with this ending would be spelt otherwise.
bool Plausible(const Rule& rule, std::string_view base) {
    const bool vowel_ending = rule.ending.front() == 'E' || rule.ending.front() == 'I';
    // HOPED cut to HOP is refused here, while HOPE, made by the row that restores the E, passes.
    // ES is exempt because it doubles nothing: BUSES must still give BUS.
    if (vowel_ending && rule.replacement.empty() && rule.ending != "ES" && DoublesFinalConsonant(base)) return false;
    if (rule.ending == "ING" && rule.replacement == "E" &&
        (EndsWith(base, "EE") || EndsWith(base, "OE") || EndsWith(base, "YE")))
        return false;
    if (base.size() < 2) return false;
    // The floor of three letters holds only for S and for a restored E: BED does not give BE, nor
    // HIS give HI, yet GOES still gives GO through the row that cuts ES.
    if ((rule.ending == "S" || rule.replacement == "E") && base.size() < 3) return false;
    return true;
}

// Splits bytes into lines by the index file rules (a line ends at CR, an LF
// right after it belongs to the line end; the data ends at byte 26) and
// calls line(first, second) for each line of two TAB-separated fields.
template <typename OnLine>
void ForEachPair(std::string_view bytes, OnLine line) {
    const std::size_t end_of_data = bytes.find(kEndOfData);
    if (end_of_data != std::string_view::npos) bytes = bytes.substr(0, end_of_data);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find(kLineEnd, start);
        // A last line without a line end still counts. start then lands one past the end of the
        // data, which ends the loop.
        if (stop == std::string_view::npos) stop = bytes.size();
        const std::string_view text = bytes.substr(start, stop - start);
        start = stop + 1;
        if (start < bytes.size() && bytes[start] == kLineFeed) ++start;
        // Only the first TAB splits the line; a later one stays in the second field, where the
        // parsers' letter checks reject it.
        const std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos) continue;
        line(text.substr(0, tab), text.substr(tab + 1));
    }
}

// The whole file, or nothing with a reason; a missing file is no reason.
std::optional<std::string> ReadOptionalFile(const std::string& path, std::string& problem) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    // Tested before opening, since opening a pipe could block and a folder has no bytes to read.
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = path + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = path + ": cannot be opened";
        return std::nullopt;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        problem = path + ": cannot be read";
        return std::nullopt;
    }
    // The negative size of a failed tellg has to be ruled out before this cast, which would make
    // it a huge number. The limit is checked before the buffer is allocated.
    if (static_cast<std::uint64_t>(size) > kMaxFormsFileBytes) {
        problem = path + ": larger than " + std::to_string(kMaxFormsFileBytes >> 20) + " MiB";
        return std::nullopt;
    }
    file.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A short read fails as a whole, so a file cut off midway is never parsed in part.
    if (!file.read(bytes.data(), size)) {
        problem = path + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::vector<Detachment> DetachEndings(std::string_view upper_word) {
    std::vector<Detachment> bases;
    if (!IsLetterWord(upper_word)) return bases;
    for (const Rule& rule : kRules) {
        // The word must be longer than the ending, so something is left to build on: MEN alone is
        // not turned into MAN by this rule.
        if (upper_word.size() <= rule.ending.size() || !EndsWith(upper_word, rule.ending)) continue;
        std::string base(upper_word.substr(0, upper_word.size() - rule.ending.size()));
        base += rule.replacement;
        if (!Plausible(rule, base)) continue;
        // A base may be listed twice under different classes: BOOKS gives BOOK as a verb and again
        // as a noun. Both are kept, because the caller may accept only one of the classes.
        bases.push_back({std::move(base), rule.word_class});
    }
    return bases;
}

void EnglishForms::IndexHeadwords(const WordTable& words) {
    words_ = &words;
    sorted_lines_.clear();
    for (std::size_t line = 0; line < words.RowCount(); ++line)
        if (IsLetterWord(words.CellAt(line, WordTable::kHeadword))) sorted_lines_.push_back(static_cast<std::uint32_t>(line));
    // Lines were collected in ascending order, and the stable sort keeps that order among equal
    // headwords, which gives HeadwordLines its line order.
    std::stable_sort(sorted_lines_.begin(), sorted_lines_.end(), [&words](std::uint32_t a, std::uint32_t b) {
        return words.CellAt(a, WordTable::kHeadword) < words.CellAt(b, WordTable::kHeadword);
    });
}

// The span points into sorted_lines_, so indexing again invalidates it. It is empty when nothing
// matches or no table has been indexed.
std::span<const std::uint32_t> EnglishForms::HeadwordLines(std::string_view headword) const {
    if (words_ == nullptr) return {};
    const WordTable& words = *words_;
    const auto range = std::equal_range(
        sorted_lines_.begin(), sorted_lines_.end(), headword,
        [&words](const auto& a, const auto& b) {
            // equal_range calls the comparison with the line number on either side, so the type of
            // the first argument tells which side has to be looked up in the table. The order must
            // stay that of the sort in IndexHeadwords.
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint32_t>)
                return words.CellAt(a, WordTable::kHeadword) < b;
            else
                return a < words.CellAt(b, WordTable::kHeadword);
        });
    return {sorted_lines_.data() + (range.first - sorted_lines_.begin()),
            static_cast<std::size_t>(range.second - range.first)};
}

// Zero means the word is not listed, as ParseWordClasses stores no empty set.
std::uint8_t EnglishForms::ClassesOf(std::string_view word) const {
    const auto found = word_classes_.find(std::string(word));
    return found == word_classes_.end() ? 0 : found->second;
}

void EnglishForms::ParseWordClasses(std::string_view bytes) {
    ForEachPair(bytes, [this](std::string_view word, std::string_view letters) {
        if (!IsLetterWord(word)) return;
        std::uint8_t classes = 0;
        for (const char letter : letters) {
            // The position of the letter is the number of its bit: "va" gives 1 | 4 = 5. The
            // search stops after four characters, leaving out the terminating zero.
            const char* const found = std::find(kWordClassLetters, kWordClassLetters + 4, letter);
            if (found == kWordClassLetters + 4) return;  // not a line of this file
            classes |= static_cast<std::uint8_t>(1u << (found - kWordClassLetters));
        }
        // Repeated lines for a word add up their classes. A line without letters stores nothing,
        // so it cannot make HasWordClasses true and switch on the class check.
        if (classes != 0) word_classes_[std::string(word)] |= classes;
    });
}

void EnglishForms::ParseIrregularForms(std::string_view bytes) {
    ForEachPair(bytes, [this](std::string_view form, std::string_view headword) {
        if (!IsLetterWord(form) || !IsLetterWord(headword) || form == headword) return;
        // One form may lead to several headwords; they stay in file order, which BaseForms passes
        // on.
        std::vector<std::string>& bases = irregular_[std::string(form)];
        if (std::find(bases.begin(), bases.end(), headword) == bases.end()) bases.emplace_back(headword);
    });
}

std::string EnglishForms::LoadData(const std::string& data_folder) {
    std::string problems;
    // Each file is handled by itself: a problem with one is noted and the other is still loaded.
    auto load = [&](const char* relative, auto parse) {
        std::string problem;
        const std::optional<std::string> bytes = ReadOptionalFile(DataPath(data_folder, relative), problem);
        if (bytes) (this->*parse)(*bytes);
        if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
    };
    load(kWordClassFile, &EnglishForms::ParseWordClasses);
    load(kIrregularFormFile, &EnglishForms::ParseIrregularForms);
    return problems;
}

std::vector<std::string> EnglishForms::BaseForms(std::string_view query) const {
    std::vector<std::string> bases;
    if (query.size() < 2 || query.size() > kLongestForm) return bases;
    const std::string word = platform::UpperCase1251(query);
    if (!IsLetterWord(word)) return bases;
    // Every candidate passes through here, irregular or by rule. The first to name a base fixes
    // its place in the list, and later repeats are dropped.
    auto add = [&](const std::string& base) {
        if (base != word && IsHeadword(base) && std::find(bases.begin(), bases.end(), base) == bases.end())
            bases.push_back(base);
    };
    // Irregular bases need only be headwords; their word class is not checked.
    if (const auto found = irregular_.find(word); found != irregular_.end())
        for (const std::string& base : found->second) add(base);
    const bool checked = HasWordClasses();
    // A comparative is an adjective or an adverb: a headword WordNet lists
    // in other classes only (forest, number) is none.
    const std::uint8_t own = ClassesOf(word);
    const bool may_compare = own == 0 || (own & (kAdjective | kAdverb)) != 0;
    for (const Detachment& detached : DetachEndings(word)) {
        if (detached.word_class == kAdjective && !may_compare) continue;
        // With class data loaded, the base must be listed in the class of the rule: a base with
        // only the adjective bit 4 fails a verb rule, as 4 & 1 is 0. Without class data, being a
        // headword is enough.
        if (!checked || (ClassesOf(detached.base) & detached.word_class) != 0) add(detached.base);
    }
    return bases;
}

std::size_t PrefixSearchWithForms(const WordTable& words, const EnglishForms& forms, std::string_view query,
                                  std::vector<PrefixHit>& results) {
    std::vector<PrefixHit> base_rows;
    for (const std::string& base : forms.BaseForms(query))
        for (const std::uint32_t line : forms.HeadwordLines(base))
            base_rows.push_back({line, words.CellAt(line, WordTable::kHeadword), words.CellAt(line, WordTable::kPageCode)});
    // The base rows are gathered apart and inserted after the search, so they lead the list in the
    // order of BaseForms. The returned count lets a caller tell them from the prefix hits behind
    // them.
    PrefixSearch(words, query, results);
    if (!base_rows.empty()) results.insert(results.begin(), base_rows.begin(), base_rows.end());
    return base_rows.size();
}

std::string BaseFormRowText(std::string_view headword, std::string_view query) {
    std::string text(headword);
    text += " (";
    // Only A to Z are lowered; other bytes of the query are copied as they are.
    for (const char c : query) text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    text += ')';
    return text;
}

std::optional<PrefixHit> BaseFormFirst(const WordTable& words, const EnglishForms& forms, std::string_view word) {
    std::vector<PrefixHit> hits;
    PrefixSearchWithForms(words, forms, word, hits);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

}  // namespace dictionary
