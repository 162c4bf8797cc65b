// MatchFileSpec on names and patterns made to hurt, and the ways it has to
// decide pairs side by side: the row table MatchFileSpec takes for pairs
// without ".*" against the memoised search over remainders that decided
// them before (only on the smallest hostile pattern: it takes seconds and a
// gigabyte there, and minutes beyond). The counters are the row table's own
// work: words stepped and bytes of rows kept.
//
// Run: build/bench/file_spec_match_bench
//      build/bench/file_spec_match_bench --pair KIND LENGTH [search]
//        decides one pair once and prints its answer, time and the process's
//        peak memory (bench/file_spec_match_peaks.sh runs every pair so, each
//        in a process of its own).
//
// One run of bench/file_spec_match_peaks.sh on the build machine (quiet;
// times drift by a few ms), answer, time and peak memory of the process:
//   star-dots/star-a 65534        no match    0.4 ms   3 MB   (levels that repeat end the walk)
//   star-dots/star-a-dots 65534   no match    0.5 ms   4 MB
//   star-dots/dot-star 65534         match    2.5 ms   6 MB
//   stars-x/letters 65534         no match    0.8 ms   5 MB   (rows that repeat cost nothing)
//   letters/star-letters 65534       match   80.1 ms   5 MB
//   star-runs/letters 65534          match    3.0 ms   5 MB   (its rows repeat: the rest skipped)
//   random/random 65534              match   67.5 ms   5 MB   (every row differs: 67M word steps)
// With ".*", and with both texts ending in thousands of dots (the rows over
// both sides' states; before them the memoised search, not done in 3 s):
//   star-dots/star-a-dot-star-dots 65534    match    2.7 ms   4 MB
//   dot-star-dots/star-a 65534              match    4.6 ms   5 MB
//   both-dots/star-a-dot-star-dots 65534    match   68.2 ms   4 MB   (16,383 dots a side)
//   both-dots/star-a-dots 65534             match   66.7 ms   4 MB
// Repeating texts with ".*": the tail rows' first 8M word steps, whose rows
// repeat with the text within a few dozen positions (the rest is skipped):
//   star-a-x/dot-star-a-star 65534          match    5.3 ms   5 MB
//   star-a-x/ab-dot-star 65534              match    1.8 ms   4 MB
//   star-dot-x/a-dot-star 65534             match    2.0 ms   4 MB
//   star-a-dot/star-ab 65534                match    5.0 ms   5 MB
// Rows that never repeat (a third of random text first; dots counted; "?"
// moving every row along), about 0.8 ns a word step:
//   random-star-dot-x/random-a-dot-star 65534  match   56.3 ms  20 MB
//   a-dot-b/star-dot 65534               no match   82.0 ms  19 MB
//   star-q/dot-star-q-dot-dots 65534        match  379.6 ms   5 MB
//   search, 300 bytes of pattern: star-dots 16.5 s and 1 GB; stars-x over 30 s
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "unzip/file_spec_match.h"

namespace {

std::string Repeat(const std::string& unit, std::size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
}

// The hostile pairs, by kind and pattern length.
std::pair<std::string, std::string> Pair(const std::string& kind, std::size_t length) {
    std::string star_and_dots(65001, '.');
    star_and_dots[0] = '*';
    std::string name, pattern;
    if (kind == "star-dots/star-a") {  // no match
        name = star_and_dots;
        pattern = Repeat("*a", length);
    } else if (kind == "star-dots/star-a-dots") {  // both end in dots
        name = star_and_dots;
        pattern = Repeat("*a", length);
        pattern.append("..");
    } else if (kind == "star-dots/dot-star") {  // ".*" in the pattern
        name = star_and_dots;
        pattern = Repeat("*a", length - 2);
        pattern.append(".*");
    } else if (kind == "stars-x/letters") {  // no match
        name = Repeat("*", 65534);
        name.push_back('x');
        pattern = Repeat("ab", length);
    } else if (kind == "letters/star-letters") {
        name = Repeat("ab", 65535);
        pattern.push_back('*');
        pattern.append(Repeat("ab", length - 1));
    } else if (kind == "star-dots/star-a-dot-star-dots") {  // ".*" and two final dots in the pattern
        name = star_and_dots;
        pattern = Repeat("*a", length - 4);
        pattern.append(".*..");
    } else if (kind == "dot-star-dots/star-a") {  // ".*" and final dots in the name
        name = star_and_dots;
        name.replace(0, 3, "*.*");
        pattern = Repeat("*a", length);
    } else if (kind == "both-dots/star-a-dot-star-dots") {  // a quarter of the length in final dots on each side
        const std::size_t dots = length / 4;
        name.assign(dots + 1, '.');
        name[0] = '*';
        pattern = Repeat("*a", length - dots - 2);
        pattern.append(".*");
        pattern.append(dots, '.');
    } else if (kind == "both-dots/star-a-dots") {  // the same without ".*"
        const std::size_t dots = length / 4;
        name.assign(dots + 1, '.');
        name[0] = '*';
        pattern = Repeat("*a", length - dots);
        pattern.append(dots, '.');
    } else if (kind == "star-a-x/dot-star-a-star") {  // ".*" at the pattern's start: the tail rows' slowest known
        name = Repeat("*a", 64000);
        name.push_back('x');
        pattern = "*.*" + Repeat("a*", length - 3);
    } else if (kind == "star-a-x/ab-dot-star") {  // ".*" at the pattern's end
        name = Repeat("*a", 64000);
        name.push_back('x');
        pattern = Repeat("ab", length - 2) + ".*";
    } else if (kind == "star-dot-a-dots/star-ab-dot") {  // a thousand final dots walked character by character
        name = Repeat("*.a", 64535) + std::string(1000, '.');
        pattern = Repeat("*ab", length - 1) + ".";
    } else if (kind == "star-dot-a-dot-star-dots/star-ab-dot") {  // the same with ".*" before the dots
        name = Repeat("*.a", 64533) + ".*" + std::string(1000, '.');
        pattern = Repeat("*ab", length - 1) + ".";
    } else if (kind == "star-dot-x/a-dot-star") {  // ".*" throughout the pattern, the name's dots none final
        name = Repeat("*.", 64000) + "x";
        pattern = Repeat("a.*", length);
    } else if (kind == "random-star-a-x/random-ab-dot-star" || kind == "random-star-a-x/random-dot-star-b-ab" ||
               kind == "random-star-dot-x/random-a-dot-star") {
        // The same shapes after a random third: the search's first tries do
        // not settle them, and the rows there are every row (no period).
        std::uint32_t state = 2027;
        auto next = [&state](std::uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 16) % range;
        };
        const std::size_t prefix = length / 3;
        for (std::size_t i = 0; i < 21000; ++i) name.push_back("ab*"[next(3)]);
        for (std::size_t i = 0; i < prefix; ++i) pattern.push_back("ab*?"[next(4)]);
        if (kind == "random-star-a-x/random-ab-dot-star") {
            name += Repeat("*a", 43000) + "x";
            pattern += Repeat("ab", length - prefix - 2) + ".*";
        } else if (kind == "random-star-a-x/random-dot-star-b-ab") {
            name += Repeat("*a", 43000) + "x";
            pattern += "*.*b" + Repeat("ab", length - prefix - 4);
        } else {
            name += Repeat("*.", 43000) + "x";
            pattern += Repeat("a.*", length - prefix);
        }
    } else if (kind == "a-star-x/star-a-dot-star") {  // full-size repetitions with ".*": rows that repeat
        name = Repeat("a*", 65000) + "x";
        pattern = Repeat("*a.*", length);
    } else if (kind == "star-a-dot/star-ab") {
        name = Repeat("*a.", 65000);
        pattern = Repeat("*ab", length);
    } else if (kind == "star-dot-star-a/star-a") {
        name = Repeat("*.*", 60000) + "a";
        pattern = Repeat("*a", length);
    } else if (kind == "a-dot-b/star-dot") {  // rows that count the dots: every row differs
        name = Repeat("a.b", 65535);
        pattern = Repeat("*.", length);
    } else if (kind == "a-dot-b/stars") {  // no ".*": the row table's rows that repeat
        name = Repeat("a.b", 65535);
        pattern = Repeat("*", length);
    } else if (kind == "star-q/dot-star-q-dot-dots") {  // "?" shifts every row, and two levels
        name = Repeat("*?", 65000);
        pattern = "*.*" + Repeat("?.", length - 4) + ".";
    } else if (kind == "letter-star/star-letter-dot-star" || kind == "star-letter/star-letter-dot-star") {
        // random letters among stars: rows that never repeat but take a few states
        std::uint32_t state = 4242;
        auto letter = [&state] {
            state = state * 1664525u + 1013904223u;
            return "ab"[(state >> 16) % 2];
        };
        const bool letter_first = kind == "letter-star/star-letter-dot-star";
        while (name.size() + 2 <= 65535) {
            if (letter_first) name += letter(), name += '*';
            else name += '*', name += letter();
        }
        while (pattern.size() + 4 <= length) pattern += '*', pattern += letter(), pattern += ".*";
    } else if (kind == "star-q-star/dot-star-a-q") {  // "?" against "a?": every row moves along by a column
        name = "*" + Repeat("?*", 65000);
        pattern = "*.*" + Repeat("a?", length - 4) + "?";
    } else if (kind == "star-runs/letters") {  // runs of a word of stars: every word's top run takes a carry
        name = Repeat("ab", 65535);
        pattern = Repeat(std::string(64, '*') + "a", length);
    } else if (kind == "random/random") {  // letters and stars against letters, stars and ?
        std::uint32_t state = 12345;
        auto next = [&state](std::uint32_t range) {
            state = state * 1664525u + 1013904223u;
            return (state >> 16) % range;
        };
        for (std::size_t i = 0; i < 65535; ++i) name.push_back("ab*"[next(3)]);
        for (std::size_t i = 0; i < length; ++i) pattern.push_back("ab*?"[next(4)]);
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        std::exit(2);
    }
    return {name, pattern};
}

void Hostile(benchmark::State& state, const char* kind, bool by_search) {
    const auto [name, pattern] = Pair(kind, static_cast<std::size_t>(state.range(0)));
    bool answer = false;
    for (auto _ : state) {
        answer = by_search ? unzip::detail::MatchFileSpecBySearch(name, pattern) : unzip::MatchFileSpec(name, pattern);
        benchmark::DoNotOptimize(answer);
    }
    const auto cost = unzip::detail::LastMatchCost();
    state.counters["answer"] = answer;
    state.counters["by_rows"] = cost.by_rows;
    state.counters["word_steps"] = static_cast<double>(cost.word_steps);
    state.counters["kept_bytes"] = static_cast<double>(cost.kept_bytes);
}

void BM_StarDotsAgainstStarA(benchmark::State& state) { Hostile(state, "star-dots/star-a", false); }
void BM_StarDotsAgainstStarABySearch(benchmark::State& state) { Hostile(state, "star-dots/star-a", true); }
void BM_StarsXAgainstLetters(benchmark::State& state) { Hostile(state, "stars-x/letters", false); }
void BM_LettersAgainstStarLetters(benchmark::State& state) { Hostile(state, "letters/star-letters", false); }

BENCHMARK(BM_StarDotsAgainstStarA)->Arg(300)->Arg(6000)->Arg(65534)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarDotsAgainstStarABySearch)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarsXAgainstLetters)->Arg(300)->Arg(6000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LettersAgainstStarLetters)->Arg(300)->Arg(6000)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--pair") == 0) {
        const auto [name, pattern] = Pair(argv[2], std::strtoul(argv[3], nullptr, 10));
        const bool by_search = argc >= 5 && std::strcmp(argv[4], "search") == 0;
        const auto start = std::chrono::steady_clock::now();
        const bool answer =
            by_search ? unzip::detail::MatchFileSpecBySearch(name, pattern) : unzip::MatchFileSpec(name, pattern);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s %s%s: %s, %.1f ms, peak %ld MB\n", argv[2], argv[3], by_search ? " (search)" : "",
                    answer ? "match" : "no match", ms, usage.ru_maxrss / 1024);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
