// The start-up load of the five index files, 80000 lines each, against
// reading the same five files whole (the floor: the bytes must come in
// anyway). Both read from the page cache, in the same run.
//
//   build/bench/index_load_bench [--reuse-memory]
//
// The counter x_floor of the load is its time divided by the floor's, the
// two run in turns. The tables take about 2.6 times the files' size in
// memory (cells, spans, scan keys); fresh pages from the system cost more
// than the reading on some machines, which --reuse-memory takes out of both
// sides.
#include "bench/bench_headwords.h"
#include "dictionary/index_loader.h"
#include "platform/byte_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {dictionary::kTermFile, dictionary::kArticleNumberFile, dictionary::kHeadwordFile,
                              dictionary::kCrosswordFile, dictionary::kPageCodeFile};

// A scratch data folder with the five files, removed at exit.
struct DataFolder {
    fs::path path;
    std::size_t bytes = 0;
    bool real = false;

    DataFolder() {
        path = fs::temp_directory_path() / ("index-load-bench-" + std::to_string(::getpid()));
        fs::create_directories(path / "cfg");
        const std::vector<std::string> heads = bench::Headwords(&real);
        std::vector<std::string> forms, pages, numbers;
        for (std::size_t line = 0; line < heads.size(); ++line) {
            forms.push_back(bench::CrosswordForm(heads[line]));
            pages.push_back(bench::PageCode(line));
            numbers.push_back(std::to_string(line + 1));
        }
        const std::vector<std::string>* contents[] = {&heads, &numbers, &heads, &forms, &pages};
        for (int k = 0; k < 5; ++k) {
            const std::string file_bytes = bench::IndexBytes(*contents[k]);
            std::ofstream(path / kFiles[k], std::ios::binary) << file_bytes;
            bytes += file_bytes.size();
        }
    }
    ~DataFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

const DataFolder& Data() {
    static const DataFolder data;
    return data;
}

std::size_t ReadWhole() {
    std::size_t total = 0;
    for (const char* file : kFiles)
        total += platform::ReadWholeFile(dictionary::DataPath(Data().path.string(), file)).size();
    return total;
}

std::size_t LoadTables() {
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::LoadIndexTables(Data().path.string(), terms, words);
    return terms.RowCount() + words.RowCount();
}

// Runs the work and, right after it, the floor (reading the five files
// whole), each timed on its own, so that both see the same machine. The
// benchmark's time is the work's alone; x_floor is its time over the floor's.
void Measure(benchmark::State& state, std::size_t (*work)()) {
    using Clock = std::chrono::steady_clock;
    double work_total = 0, floor_total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(work());
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(ReadWhole());
        const auto stop = Clock::now();
        const double work_time = std::chrono::duration<double>(middle - start).count();
        work_total += work_time;
        floor_total += std::chrono::duration<double>(stop - middle).count();
        state.SetIterationTime(work_time);
    }
    state.counters["floor_us"] = floor_total * 1e6 / static_cast<double>(state.iterations());
    state.counters["x_floor"] = work_total / floor_total;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().bytes));
}

void BM_ReadFilesWhole(benchmark::State& state) { Measure(state, ReadWhole); }
void BM_LoadIndexTables(benchmark::State& state) { Measure(state, LoadTables); }

BENCHMARK(BM_ReadFilesWhole)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_LoadIndexTables)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // --reuse-memory: keep freed memory in the allocator, so that neither
    // side pays the system for fresh pages on each run (on this kind of
    // virtual machine a fresh 4 KiB page costs about 2 microseconds, which
    // swamps the reading). Without it both sides run as a fresh process
    // would: the tables' nine megabytes must come from the system.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--reuse-memory") {
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            std::printf("allocator keeps freed memory\n");
        }
    }
    benchmark::Initialize(&argc, argv);
    std::printf("headwords: %s; five files, %zu bytes\n", Data().real ? bench::MuellerIndex().c_str() : "generated",
                Data().bytes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
