/*
 * Reads word-class indexes and irregular-form lists into two in-memory maps, then filters them
 * down to the lines that concern a given set of headwords. Load takes the files class by class;
 * each passes whole through ReadFile and is cut into lines, and its words are normalised by
 * HeadwordForm, so that map keys and headwords compare as plain upper-case strings. ForHeadwords
 * only reads the maps, so all adding has to come before it.
 */
#include "tools/mkdata/english_forms.h"

#include "dictionary/english_forms.h"
#include "tools/mkdata/mkdata_error.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace mkdata {
namespace {

namespace fs = std::filesystem;

// The position is the class number: it picks the file names, the bit in classes_ and the letter
// written out, so reordering this list alone would mislabel words.
constexpr const char* kClassNames[] = {"verb", "noun", "adj", "adv"};

std::string ReadFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) throw MkdataError(path.string() + ": not found (is wordnet-base installed?)");
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw MkdataError(path.string() + ": cannot be read (" + error.message() + ")");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > EnglishLexicon::kMaxFileBytes)
        throw MkdataError(path.string() + ": larger than " + std::to_string(EnglishLexicon::kMaxFileBytes >> 20) + " MiB");
    std::ifstream file(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Catches a failed open as well as a read that ends before size bytes.
    if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw MkdataError(path.string() + ": cannot be read");
    return bytes;
}

// A WordNet word as a headword would hold it: upper case, letters only;
// empty for a phrase or a word with other signs.
std::string HeadwordForm(std::string_view word) {
    if (word.empty() || word.size() > dictionary::kLongestForm) return {};
    std::string upper;
    for (const char c : word) {
        if (c >= 'a' && c <= 'z') upper += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') upper += c;
        else return {};
    }
    return upper;
}

template <typename OnLine>
void ForEachLine(std::string_view bytes, OnLine on_line) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A last line without a newline still reaches on_line, and blank lines arrive as empty
        // views.
        std::size_t stop = bytes.find('\n', start);
        if (stop == std::string_view::npos) stop = bytes.size();
        std::string_view line = bytes.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        on_line(line);
        start = stop + 1;
    }
}

// The views point into line's bytes and are valid only as long as those are. Runs of blanks give
// no empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        while (start < line.size() && line[start] == ' ') ++start;
        std::size_t stop = line.find(' ', start);
        if (stop == std::string_view::npos) stop = line.size();
        if (stop > start) fields.push_back(line.substr(start, stop - start));
        start = stop;
    }
    return fields;
}

}  // namespace

EnglishLexicon EnglishLexicon::Load(const fs::path& folder) {
    EnglishLexicon lexicon;
    for (int number = 0; number < 4; ++number) {
        lexicon.AddIndex(number, ReadFile(folder / (std::string("index.") + kClassNames[number])));
        lexicon.AddExceptions(number, ReadFile(folder / (std::string(kClassNames[number]) + ".exc")));
    }
    return lexicon;
}

void EnglishLexicon::AddIndex(int class_number, std::string_view bytes) {
    // Verb is 1, noun 2, adj 4, adv 8; a word in both the verb and noun indexes ends up with 1 | 2
    // = 3.
    const auto bit = static_cast<std::uint8_t>(1u << class_number);
    ForEachLine(bytes, [&](std::string_view line) {
        if (line.empty() || line.front() == ' ') return;  // the licence header
        const std::string word = HeadwordForm(line.substr(0, line.find(' ')));
        if (!word.empty()) classes_[word] |= bit;
    });
}

void EnglishLexicon::AddExceptions(int class_number, std::string_view bytes) {
    (void)class_number;  // the files are read in class order; the order is kept
    ForEachLine(bytes, [&](std::string_view line) {
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() < 2) return;
        const std::string form = HeadwordForm(fields[0]);
        if (form.empty()) return;
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const std::string base = HeadwordForm(fields[k]);
            // Skipped before try_emplace, so a form whose bases are all unusable gets no entry.
            if (base.empty() || base == form) continue;
            const auto entry = irregular_.try_emplace(form).first;
            // Several classes may give the same pair; the base keeps its first place.
            if (std::find(entry->second.begin(), entry->second.end(), base) == entry->second.end())
                entry->second.push_back(base);
        }
    });
}

EnglishLexicon::Files EnglishLexicon::ForHeadwords(const std::vector<std::string>& headwords) const {
    // Sorts the headwords and drops repeats, which fixes the order of word_classes.
    const std::set<std::string> heads(headwords.begin(), headwords.end());
    Files files;
    for (const std::string& head : heads) {
        const auto found = classes_.find(head);
        if (found == classes_.end()) continue;
        std::string line = head + '\t';
        for (int number = 0; number < 4; ++number)
            if (found->second & (1u << number)) line += dictionary::kWordClassLetters[number];
        files.word_classes.push_back(std::move(line));
    }
    // Sorted by form; the bases of one form keep the class order.
    std::map<std::string, const std::vector<std::string>*> forms;
    // Pointers avoid copying the base lists; irregular_ stays unchanged while they are used.
    for (const auto& [form, bases] : irregular_) forms.emplace(form, &bases);
    for (const auto& [form, bases] : forms)
        for (const std::string& base : *bases)
            if (heads.count(base) > 0) files.irregular_forms.push_back(form + '\t' + base);
    return files;
}

}  // namespace mkdata
