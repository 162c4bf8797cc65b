// The three word searches over full 80000-row tables, each against one plain
// pass over the same cell bytes in the same run (the memory floor: the
// column's bytes read once, in order, with one comparison per byte).
//
//   build/bench/word_search_bench
//
// The counter x_floor of each search is its time divided by the floor's time
// over the column it scans, both measured in this run. The worst cases list
// every row: they are bound by writing 80000 hit records, whose cost alone
// output_floor shows.
#include "bench/bench_headwords.h"
#include "dictionary/word_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace {

using dictionary::TermTable;
using dictionary::WordTable;

struct Tables {
    WordTable words;
    TermTable terms;
    // Every row the same 12-byte word: every query below hits every row
    // after comparing every byte, the worst case for time and output.
    WordTable uniform_words;
    TermTable uniform_terms;
    bool real = false;
};

const Tables& TheTables() {
    static const Tables tables = [] {
        Tables t;
        const std::vector<std::string> heads = bench::Headwords(&t.real);
        std::vector<std::string> forms, pages;
        for (std::size_t line = 0; line < heads.size(); ++line) {
            forms.push_back(bench::CrosswordForm(heads[line]));
            pages.push_back(bench::PageCode(line));
        }
        dictionary::LoadIndexBytes(bench::IndexBytes(heads), t.words, WordTable::kHeadword);
        dictionary::LoadIndexBytes(bench::IndexBytes(forms), t.words, WordTable::kCrosswordForm);
        dictionary::LoadIndexBytes(bench::IndexBytes(pages), t.words, WordTable::kPageCode);
        dictionary::LoadIndexBytes(bench::IndexBytes(heads), t.terms, TermTable::kTerm);
        dictionary::LoadIndexBytes(bench::IndexBytes(pages), t.terms, TermTable::kArticleNumber);
        const std::vector<std::string> same(dictionary::kMaxRows, "ABCDEFGHIJKL");
        for (int column = 0; column < 3; ++column)
            dictionary::LoadIndexBytes(bench::IndexBytes(column == 2 ? pages : same), t.uniform_words, column);
        dictionary::LoadIndexBytes(bench::IndexBytes(same), t.uniform_terms, TermTable::kTerm);
        dictionary::LoadIndexBytes(bench::IndexBytes(pages), t.uniform_terms, TermTable::kArticleNumber);
        return t;
    }();
    return tables;
}

// One plain pass over a column's cell bytes: every byte read once, in
// order, folded eight at a time into one word. This is the fastest plain
// pass we found (a byte-wise sum runs 6x slower), so it is the floor: no scan
// that looks at every cell's bytes can cost less.
std::uint64_t PlainPass(const dictionary::IndexTable::Column& column, char salt) {
    const char* const bytes = column.bytes.data();
    const std::size_t size = column.bytes.size();
    std::uint64_t fold = static_cast<unsigned char>(salt);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        fold ^= word;
    }
    for (; i < size; ++i) fold ^= static_cast<unsigned char>(bytes[i]);
    return fold;
}

// Runs the search and, right after it, the floor pass over the column it
// scans (with the column in the cache, as the search starts with it), each
// timed on its own, so that both see the same machine (these machines are
// shared, and their speed drifts). The benchmark's time is the
// search's alone; x_floor is the search's time over the floor's.
template <typename Search>
void Measure(benchmark::State& state, const dictionary::IndexTable::Column& column, Search search) {
    using Clock = std::chrono::steady_clock;
    double search_total = 0, floor_total = 0;
    std::size_t hits = 0;
    char salt = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        hits = search();
        const auto middle_start = Clock::now();
        // The first pass brings the column back into the cache, which the
        // search's output may have pushed out; the second is the floor.
        benchmark::DoNotOptimize(PlainPass(column, ++salt));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(PlainPass(column, ++salt));
        const auto stop = Clock::now();
        const double search_time = std::chrono::duration<double>(middle_start - start).count();
        search_total += search_time;
        floor_total += std::chrono::duration<double>(stop - middle).count();
        state.SetIterationTime(search_time);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["floor_us"] = floor_total * 1e6 / static_cast<double>(state.iterations());
    state.counters["x_floor"] = search_total / floor_total;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * column.bytes.size()));
}

void Prefix(benchmark::State& state, const WordTable& words, std::string query) {
    std::vector<dictionary::PrefixHit> hits;
    Measure(state, words.ColumnData(WordTable::kHeadword), [&] {
        dictionary::PrefixSearch(words, query, hits);
        return hits.size();
    });
}

void Crossword(benchmark::State& state, const WordTable& words, std::string query) {
    std::vector<dictionary::CrosswordHit> hits;
    Measure(state, words.ColumnData(WordTable::kCrosswordForm), [&] {
        dictionary::CrosswordSearch(words, query, hits);
        return hits.size();
    });
}

void Term(benchmark::State& state, const TermTable& terms, std::string query) {
    std::vector<dictionary::TermHit> hits;
    Measure(state, terms.ColumnData(TermTable::kTerm), [&] {
        dictionary::DictionarySearch(terms, query, hits);
        return hits.size();
    });
}

// The least a search that lists every row can cost on top of the scan:
// writing one record per row into a list that keeps its memory, which is
// what the worst cases below must do.
template <typename Hit>
void WriteRecords(benchmark::State& state, const dictionary::IndexTable::Column& column) {
    std::vector<Hit> hits;
    for (auto _ : state) {
        hits.clear();
        for (std::uint32_t line = 0; line < column.spans.size(); ++line) {
            Hit hit{};
            hit.line = line;
            hits.push_back(hit);
        }
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
    state.counters["record_bytes"] = sizeof(Hit);
}

void Floor(benchmark::State& state, const dictionary::IndexTable::Column& column) {
    for (auto _ : state) benchmark::DoNotOptimize(PlainPass(column, 'S'));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * column.bytes.size()));
}

// "s" is the commonest initial of English headwords: a one-letter query with
// the most hits. "sqxz" passes the first-byte test on every S row and then
// fails: no hit. The crossword queries do the same for its column.
void Register() {
    const Tables& t = TheTables();
    benchmark::RegisterBenchmark("floor/headwords", Floor, t.words.ColumnData(WordTable::kHeadword));
    benchmark::RegisterBenchmark("floor/crossword_forms", Floor, t.words.ColumnData(WordTable::kCrosswordForm));
    benchmark::RegisterBenchmark("output_floor/prefix_records", WriteRecords<dictionary::PrefixHit>,
                                 t.uniform_words.ColumnData(WordTable::kHeadword));
    benchmark::RegisterBenchmark("output_floor/crossword_records", WriteRecords<dictionary::CrosswordHit>,
                                 t.uniform_words.ColumnData(WordTable::kCrosswordForm));
    benchmark::RegisterBenchmark("prefix/one_letter", Prefix, t.words, "s")->UseManualTime();
    benchmark::RegisterBenchmark("prefix/no_hit", Prefix, t.words, "sqxz")->UseManualTime();
    benchmark::RegisterBenchmark("prefix/worst_every_row", Prefix, t.uniform_words, "abcdefghijkl")->UseManualTime();
    benchmark::RegisterBenchmark("cross/one_letter", Crossword, t.words, "s")->UseManualTime();
    benchmark::RegisterBenchmark("cross/five_wildcards", Crossword, t.words, "+++++")->UseManualTime();
    benchmark::RegisterBenchmark("cross/no_hit", Crossword, t.words, "s+++qx")->UseManualTime();
    // The most hits a crossword query gets on the real forms: wildcards only,
    // as many as the commonest length of a form.
    std::vector<std::size_t> by_length(64);
    const auto& forms = t.words.ColumnData(WordTable::kCrosswordForm);
    for (const auto& span : forms.spans) by_length[std::min<std::size_t>(span.length, 63)]++;
    const std::size_t commonest = static_cast<std::size_t>(
        std::max_element(by_length.begin() + 1, by_length.end()) - by_length.begin());
    benchmark::RegisterBenchmark("cross/commonest_length_wildcards", Crossword, t.words,
                                 std::string(commonest, '+'))
        ->UseManualTime();
    benchmark::RegisterBenchmark("cross/worst_every_row", Crossword, t.uniform_words, "a+c+e+g+i+k+")->UseManualTime();
    benchmark::RegisterBenchmark("term/one_letter", Term, t.terms, "s")->UseManualTime();
    benchmark::RegisterBenchmark("term/no_hit", Term, t.terms, "sqxz")->UseManualTime();
    benchmark::RegisterBenchmark("term/worst_every_row", Term, t.uniform_terms, "abcdefghijkl")->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    std::printf("headwords: %s\n", TheTables().real ? bench::MuellerIndex().c_str() : "generated");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
