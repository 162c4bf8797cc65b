// The forms file of a data folder (cfg/forms) from arbitrary bytes, through
// the file itself, and the learner's dictionary search over it: the reader
// must never read outside the file, and on a file whose lines are sorted by
// their keys with no key twice, the bisection must find every line's key
// with the targets a plain reading of that line gives.
//
// Input: one byte n, then n bytes of query, then the file's bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/index_tables.h"
#include "dictionary/russian_forms.h"
#include "dictionary/term_search.h"
#include "platform/byte_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path path = fs::temp_directory_path() / ("russian_forms_fuzzer." + std::to_string(::getpid()));
    return path;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The targets of one line as its format reads, without the reader.
std::vector<std::string> PlainTargets(std::string_view line) {
    std::vector<std::string> targets;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return targets;
    const std::string_view key = line.substr(0, tab);
    std::size_t at = tab;
    while (at < line.size()) {
        std::size_t stop = line.find('\t', at + 1);
        if (stop == std::string_view::npos) stop = line.size();
        const std::string_view field = line.substr(at + 1, stop - at - 1);
        at = stop;
        const std::size_t colon = field.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon > 3) continue;
        if (!std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::size_t keep = static_cast<std::size_t>(std::stoul(std::string(field.substr(0, colon))));
        if (keep > key.size()) continue;
        std::string term(key.substr(0, keep));
        term += field.substr(colon + 1);
        if (!term.empty()) targets.push_back(term);
    }
    return targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(data[0], size - 1);
    const std::string query(reinterpret_cast<const char*>(data) + 1, n);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1 + n, size - 1 - n);
    {
        std::FILE* file = std::fopen(Scratch().c_str(), "wb");
        if (file == nullptr) std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    dictionary::RussianForms forms(Scratch().string());
    const std::vector<std::string> found = forms.DictionaryForms(dictionary::FormsKey(query));

    // A sorted file with unique keys: every key found, as its line reads.
    const std::vector<std::string_view> lines = Lines(bytes);
    bool sorted = !lines.empty();
    std::vector<std::string_view> keys;
    for (const std::string_view line : lines) keys.push_back(line.substr(0, std::min(line.find('\t'), line.size())));
    for (std::size_t i = 1; sorted && i < keys.size(); ++i) sorted = keys[i - 1] < keys[i];
    if (sorted) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (keys[i].empty()) continue;
            if (forms.DictionaryForms(keys[i]) != PlainTargets(lines[i])) std::abort();
        }
    }

    // The search over a small table, with these forms.
    static const dictionary::TermTable table = [] {
        dictionary::TermTable t;
        dictionary::LoadIndexBytes("\xC0\r\n\xC0\xC1\r\n\xC2\xCE\xC4\xC0\r\n\xC2\xCE\xC4\xDB\r\n", t, dictionary::TermTable::kTerm);
        dictionary::LoadIndexBytes("1\r\n2\r\n3\r\n4\r\n", t, dictionary::TermTable::kArticleNumber);
        return t;
    }();
    std::vector<dictionary::TermHit> hits;
    dictionary::LearnerTermSearch(table, &forms, query, hits);
    // Each row at most once.
    std::vector<std::uint32_t> lines_listed;
    for (const dictionary::TermHit& hit : hits) lines_listed.push_back(hit.line);
    std::sort(lines_listed.begin(), lines_listed.end());
    if (std::adjacent_find(lines_listed.begin(), lines_listed.end()) != lines_listed.end()) std::abort();
    (void)found;
    return 0;
}
