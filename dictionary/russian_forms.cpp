/*
 * Finds the dictionary words behind a Russian word form in a file read whole at the first lookup.
 * Each line holds a key and tab-separated targets, and a bisection by key needs the lines in
 * ascending unsigned byte order. DictionaryForms compares the key as given; FormsKey supplies the
 * upper-cased spelling with Е for Ё.
 */
#include "dictionary/russian_forms.h"

#include "platform/byte_file.h"
#include "platform/codepage.h"

#include <cstring>

namespace dictionary {
namespace {

constexpr char kCapitalIo = '\xA8';  // Ё
constexpr char kCapitalIe = '\xC5';  // Е

// The line that holds byte at of text: [start, end), end at its line end.
struct Line {
    std::size_t start = 0, end = 0;
};

// If at is itself a line end, the line it closes is taken. floor must be a line start, and keeps
// the backward scan from leaving the text.
Line LineAt(std::string_view text, std::size_t at, std::size_t floor) {
    std::size_t start = at;
    while (start > floor && text[start - 1] != '\n') --start;
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    return {start, end};
}

std::string_view Trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view KeyOf(std::string_view line) { return line.substr(0, std::min(line.find('\t'), line.size())); }

// "3:А" after the key ВОДЫ is ВОДА; nullopt-like empty for a malformed target.
std::string Target(std::string_view key, std::string_view field) {
    const std::size_t colon = field.find(':');
    // At most three digits are read, so keep cannot overflow. It counts the key's bytes to retain:
    // "3:А" keeps ВОД and adds А, while 0 replaces the whole word.
    if (colon == 0 || colon == std::string_view::npos || colon > 3) return {};
    std::size_t keep = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (field[i] < '0' || field[i] > '9') return {};
        keep = keep * 10 + static_cast<std::size_t>(field[i] - '0');
    }
    if (keep > key.size()) return {};
    std::string term(key.substr(0, keep));
    term += field.substr(colon + 1);
    return term;
}

}  // namespace

std::string FormsKey(std::string_view query) {
    std::string key = platform::UpperCase1251(query);
    for (char& c : key)
        if (c == kCapitalIo) c = kCapitalIe;
    return key;
}

RussianForms::RussianForms(std::string path) : path_(std::move(path)) {}

void RussianForms::Load() {
    // Set before reading, so a file that cannot be read is not tried again at each lookup.
    loaded_ = true;
    try {
        bytes_ = platform::ReadWholeFile(path_, kMaxFileBytes);
    } catch (const platform::EInOutError&) {
        bytes_.clear();  // no forms: the search lists its prefix hits only
    }
}

std::vector<std::string> RussianForms::DictionaryForms(std::string_view key) {
    if (!loaded_) Load();
    std::vector<std::string> terms;
    if (key.empty()) return terms;
    const std::string_view text(bytes_);
    // Bisection over lines: [low, high) holds whole lines, low at a line start.
    std::size_t low = 0, high = text.size();
    while (low < high) {
        const Line line = LineAt(text, low + (high - low) / 2, low);
        const std::string_view content = Trimmed(text.substr(line.start, line.end - line.start));
        const std::string_view line_key = KeyOf(content);
        const int order = line_key.compare(key);
        if (order < 0) {
            // After a last line without a line end, low passes high by one, which also ends the
            // loop.
            low = line.end + 1;
        } else if (order > 0) {
            high = line.start;
        } else {
            std::size_t at = line_key.size();
            // at stands on the tab before a field. For ВОДЫ with the fields "3:А" and "4:" the
            // terms are ВОДА and ВОДЫ; a key without fields gives none.
            while (at < content.size()) {
                const std::size_t start = at + 1;
                std::size_t stop = content.find('\t', start);
                if (stop == std::string_view::npos) stop = content.size();
                std::string term = Target(key, content.substr(start, stop - start));
                if (!term.empty()) terms.push_back(std::move(term));
                at = stop;
            }
            break;
        }
    }
    return terms;
}

}  // namespace dictionary
