// MatchFileSpec over families of full-size hostile pairs: texts of a short
// unit repeated to the 65,535-byte limit, one pair a process, so that a scan
// finds the shapes the fixed kinds of file_spec_match_bench do not show.
//
// Families (units joined with "," below, "#" a letter a or b drawn from a
// fixed sequence, so a unit with "#" does not repeat):
//   repeat  19 units x 19 (those with a "." in the pair), the name's unit
//           40,000 times with or without a final "x", the pattern's 40,000
//           times: 560 pairs
//   random  the same with "#" in the units: 342 pairs
//   dots    13 units x 13, one text 20,000 units and 300, 2,000 (after an
//           "x") or 16,000 final dots, the other 20,000 units and 40 final
//           dots, either text the name: 864 pairs
//
// Run: build/bench/file_spec_match_scan_bench --count FAMILY
//      build/bench/file_spec_match_scan_bench --run FAMILY INDEX
//        decides pair INDEX once and prints the texts' recipes, the answer,
//        the time and the peak memory of the process.
// bench/file_spec_match_scan.sh runs every pair of the three families.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "unzip/file_spec_match.h"

namespace {

// A recipe: pieces "unit^count" joined by ",", each unit repeated count
// times ("^count" left out: once), "#" in a unit a drawn letter.
std::string Make(const std::string& recipe) {
    std::uint32_t state = 12345;
    std::string text;
    std::size_t at = 0;
    while (at <= recipe.size()) {
        std::size_t end = recipe.find(',', at);
        if (end == std::string::npos) end = recipe.size();
        const std::string piece = recipe.substr(at, end - at);
        const std::size_t hat = piece.rfind('^');
        const std::string unit = hat == std::string::npos ? piece : piece.substr(0, hat);
        const long count = hat == std::string::npos ? 1 : std::atol(piece.c_str() + hat + 1);
        for (long k = 0; k < count && text.size() < unzip::kMaxFileSpecLength; ++k) {
            for (const char ch : unit) {
                if (ch == '#') {
                    state = state * 1664525u + 1013904223u;
                    text.push_back("ab"[(state >> 16) % 2]);
                } else {
                    text.push_back(ch);
                }
            }
        }
        at = end + 1;
    }
    if (text.size() > unzip::kMaxFileSpecLength) text.resize(unzip::kMaxFileSpecLength);
    return text;
}

struct Recipe {
    std::string name, pattern;
};

std::vector<Recipe> Family(const std::string& family) {
    std::vector<Recipe> pairs;
    auto holds_dot = [](const std::string& a, const std::string& b) {
        return (a + b).find('.') != std::string::npos;
    };
    if (family == "repeat" || family == "random") {
        const std::vector<std::string> repeat = {"*a", "a*", "*.", ".*", "*.*", "a.*", "*a.", "ab", "*ab", "a?*",
                                                 "?*", "*?", "a.b", "*a.*", ".*a", "a*.*", "*.a", "**", "*?a"};
        const std::vector<std::string> random = {"*#", "#*", "*.", ".*", "*.*", "#.*", "*#.", "*##", "#?*",
                                                 "*#.*", ".*#", "*.#", "*?#", "#.#*"};
        const auto& units = family == "repeat" ? repeat : random;
        for (const auto& u : units)
            for (const auto& v : units) {
                if (!holds_dot(u, v)) continue;
                for (const char* end : {"", ",x"}) pairs.push_back({u + "^40000" + end, v + "^40000"});
            }
    } else if (family == "dots") {
        const std::vector<std::string> units = {"*a", "a*", "*.", ".*", "*.*", "a.*", "*a.",
                                                "*ab", "a?*", "*?", "*a.*", ".*a", "*.a"};
        for (const auto& u : units)
            for (const auto& v : units) {
                if (!holds_dot(u, v)) continue;
                for (const char* end : {",.^300", ",x,.^2000", ",.^16000"}) {
                    pairs.push_back({u + "^20000" + end, v + "^20000,.^40"});
                    pairs.push_back({u + "^20000,.^40", v + "^20000" + end});
                }
            }
    }
    return pairs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
        std::printf("%zu\n", Family(argv[2]).size());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
        const auto pairs = Family(argv[2]);
        const std::size_t index = std::strtoul(argv[3], nullptr, 10);
        if (index >= pairs.size()) {
            std::fprintf(stderr, "file_spec_match_scan_bench: no pair %zu in family %s\n", index, argv[2]);
            return 2;
        }
        const std::string name = Make(pairs[index].name), pattern = Make(pairs[index].pattern);
        const auto start = std::chrono::steady_clock::now();
        const bool answer = unzip::MatchFileSpec(name, pattern);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%10.1f ms %4ld MB  %-8s %s | %s\n", ms, usage.ru_maxrss / 1024, answer ? "match" : "no match",
                    pairs[index].name.c_str(), pairs[index].pattern.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: %s --count FAMILY | --run FAMILY INDEX   (FAMILY: repeat, random, dots)\n", argv[0]);
    return 2;
}
