// The Russian morphology of the data folder, cfg/forms: which terms are the
// dictionary forms of a word a learner types (ВОДЫ -> ВОДА, ШЕЛ -> ИДТИ,
// ЛЮДЕЙ -> ЛЮДИ, ЖЕЛТУЮ -> ЖЁЛТЫЙ).
//
// Format: code page 1251 text, one line per word form, lines ended by CR LF
// (a lone LF is accepted), sorted by the bytes of their key:
//
//   KEY TAB TARGET [TAB TARGET ...]
//
// KEY is the form upper-cased, every Ё written Е. A TARGET is a term of the
// term table (cfg/lb.bs), written as the number of leading bytes it shares
// with KEY in decimal, ":", and the rest of its bytes ("ВОДЫ\t3:А" is ВОДА).
// The targets stand in the order the search lists them, the most common
// term first; a term spelled like the key itself is among them where it is
// to come before or after the dictionary forms (ВОДЫ, a term of its own,
// comes after ВОДА).
//
// The file is read on first use, not at start-up, and searched in place by
// bisection: no index is built. A missing file means no forms (the search
// then lists its prefix hits only); a file that cannot be read or is larger
// than kMaxFileBytes is treated the same way. Malformed lines and targets are
// skipped; an unsorted file only makes the bisection miss.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dictionary {

inline constexpr const char* kFormsFile = "cfg/forms";

// key: upper-case 1251 with Е for Ё (see FormsKey).
class RussianForms {
public:
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    // path: the file; nothing is read until the first look-up.
    explicit RussianForms(std::string path);

    // The terms that are dictionary forms of key, in the file's order; empty
    // when the file holds no line for it.
    std::vector<std::string> DictionaryForms(std::string_view key);

    // Whether the file has been read (for the start-up measurements).
    bool loaded() const { return loaded_; }

private:
    void Load();

    std::string path_;
    bool loaded_ = false;
    std::string bytes_;
};

// The key of a query: its 1251 upper case with Е for every Ё.
std::string FormsKey(std::string_view query);

}  // namespace dictionary
