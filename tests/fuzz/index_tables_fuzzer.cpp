// Any bytes as an index file: the rows must be what the line rules make of
// them, and the three searches over them must agree with plain scans.
//
// Input: the index file's bytes. The first byte also picks a query: the
// query is the start of some row (so that searches find things), cut to a
// length taken from the second byte, with "+" put in at every third place
// for the crossword search.
//
// The seeds in tests/fuzz/corpus/index_tables/ are small hand-written index
// files, one per line-end case: CR LF lines, LF-only lines, a byte 26 in
// the middle, a CR as the last byte, CR CR LF, NUL bytes, 1251 letters and
// wildcards, a line longer than one 64-byte scan chunk.
#include "dictionary/index_tables.h"
#include "dictionary/word_search.h"
#include "platform/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ModelLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    auto ended = [&] { return position >= bytes.size() || bytes[position] == '\x1a'; };
    while (!ended() && lines.size() < dictionary::kMaxRows) {
        std::string line;
        while (!ended() && bytes[position] != '\r') line += bytes[position++];
        if (position < bytes.size() && bytes[position] == '\r') {
            ++position;
            if (position < bytes.size() && bytes[position] == '\n') ++position;
        }
        lines.push_back(line);
    }
    return lines;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    dictionary::WordTable words;
    for (int column = 0; column < 3; ++column) dictionary::LoadIndexBytes(bytes, words, column);
    const std::vector<std::string> lines = ModelLines(bytes);
    Check(words.RowCount() == lines.size());
    for (std::size_t line = 0; line < lines.size(); ++line) Check(words.CellAt(line, 1) == lines[line]);
    if (lines.empty() || size < 2) return 0;

    std::string query = lines[data[0] % lines.size()].substr(0, data[1] % 8 + 1);
    if (query.empty()) query = "A";
    const std::string upper = platform::UpperCase1251(query);
    std::vector<dictionary::PrefixHit> prefix;
    dictionary::PrefixSearch(words, query, prefix);
    std::size_t k = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (!lines[line].empty() && lines[line].compare(0, upper.size(), upper) == 0) {
            Check(k < prefix.size() && prefix[k].line == line);
            ++k;
        }
    }
    Check(k == prefix.size());

    std::string pattern = upper;
    for (std::size_t i = 2; i < pattern.size(); i += 3) pattern[i] = '+';
    std::vector<dictionary::CrosswordHit> cross;
    dictionary::CrosswordSearch(words, pattern, cross);
    k = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        bool match = lines[line].size() == pattern.size();
        for (std::size_t i = 0; match && i < pattern.size(); ++i)
            match = pattern[i] == '+' || pattern[i] == lines[line][i];
        if (match) {
            Check(k < cross.size() && cross[k].line == line);
            ++k;
        }
    }
    Check(k == cross.size());
    return 0;
}
