// Decoding throughput of explode, unshrink and unreduce in process, on the
// largest entries of the shared fixtures (TESTDAT3.TXT, 81410 bytes, as hwzip
// shrank, reduced with factor 4, and imploded with an 8K window and three
// trees), each extracted through the component as the page viewer does.
// Bytes per second count the uncompressed output.
//
//   build/bench/legacy_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/memory_stream.h"
#include "unzip/UnZIP.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(DICT_SOURCE_DIR) / ".." / "shared" / "fixtures" / "zip-legacy";

void Extract(benchmark::State& state, const char* archive) {
    const auto path = kFixtures / archive;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("../shared/fixtures is absent beside the repository");
        return;
    }
    unzip::TUnZIP component;
    bool failed = false;
    component.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                             std::int32_t) { failed = true; });
    component.SetArchiveFile(path.string());
    std::size_t bytes = 0;
    for (auto _ : state) {
        platform::MemoryStream stream;
        component.ExtractToStream("TESTDAT3.TXT", &stream);
        bytes += stream.Size();
        benchmark::DoNotOptimize(stream.Data());
    }
    if (failed) state.SkipWithError("the entry did not extract cleanly");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Unshrink(benchmark::State& state) { Extract(state, "HWSHRINK.ZIP"); }
void BM_Unreduce(benchmark::State& state) { Extract(state, "HWREDUCE.ZIP"); }
void BM_Explode(benchmark::State& state) { Extract(state, "HWIMPODE.ZIP"); }

BENCHMARK(BM_Unshrink);
BENCHMARK(BM_Unreduce);
BENCHMARK(BM_Explode);

}  // namespace

BENCHMARK_MAIN();
