// Headwords for the benchmarks of the index tables: the real headwords of
// Debian's mueller7-dict (its dictd index, first field of each line) where
// the package is installed, else generated words of the same shape. Always
// exactly 80000, a full table: the real list (about 46,000) is repeated.
#pragma once

#include "dictionary/index_tables.h"
#include "platform/codepage.h"
#include "bench/mueller_files.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench {

// The headwords as the index stores them: code page 1251, upper case.
inline std::vector<std::string> Headwords(bool* real = nullptr) {
    std::vector<std::string> words;
    std::ifstream index(MuellerIndex());
    std::string line;
    while (std::getline(index, line)) {
        const std::string word = line.substr(0, line.find('\t'));
        if (word.empty() || word.starts_with("00database")) continue;
        const auto bytes = platform::Utf8ToCp1251(word);
        if (bytes) words.push_back(platform::UpperCase1251(*bytes));
    }
    if (real) *real = !words.empty();
    if (words.empty()) {
        // Letters weighted roughly as English initials, lengths 2 to 14.
        std::mt19937 random(1);
        const std::string initials = "SSSSCCCCPPPPAAABBBDDDMMMRRRTTTFFGGHHIILLEEWWNOUVKJQYZX";
        for (int i = 0; i < 46000; ++i) {
            std::string word(2 + random() % 13, 'A');
            word[0] = initials[random() % initials.size()];
            for (std::size_t k = 1; k < word.size(); ++k) word[k] = static_cast<char>('A' + random() % 26);
            words.push_back(word);
        }
    }
    const std::size_t distinct = words.size();
    for (std::size_t i = 0; words.size() < dictionary::kMaxRows; ++i) words.push_back(words[i % distinct]);
    words.resize(dictionary::kMaxRows);
    return words;
}

// The crossword form: letters only (apostrophes, hyphens, spaces dropped).
inline std::string CrosswordForm(const std::string& headword) {
    std::string form;
    for (const char c : headword)
        if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0xc0) form += c;
    return form;
}

inline std::string PageCode(std::size_t line) {
    char code[16];
    std::snprintf(code, sizeof code, "%03u", static_cast<unsigned>(10 + line * 26 / dictionary::kMaxRows * 10));
    return code;
}

inline std::string IndexBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace bench
