// Decoding throughput of explode, unshrink and unreduce in process, on the
// largest entries of the shared fixtures (TESTDAT3.TXT, 81410 bytes, as hwzip
// shrank, reduced with factor 4, and imploded with an 8K window and three
// trees), each extracted through the component as the page viewer does.
// Bytes per second count the uncompressed output.
//
// BM_UnshrinkPartialClears is unshrink's worst case: a 6 MB shrunk entry made
// here of the codes 65, 256, 2 over and over, each string defined and freed
// again by a partial clear. Its bytes per second count the compressed input.
//
//   build/bench/legacy_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/memory_stream.h"
#include "tests/support/zip_writer.h"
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

// A one-entry ZIP archive of a shrunk entry, CRC and size of the output it
// decodes to; version needed 1.0.
std::string ShrunkZip(const std::string& data, std::uint32_t crc, std::uint32_t size) {
    test_support::ZipEntryFields entry;
    entry.name = "CLEARS.BIN";
    entry.data = data;
    entry.method = 1;
    entry.version_needed = entry.version_made_by = 10;
    entry.crc = crc;
    entry.uncompressed_size = size;
    return test_support::OneEntryZip(entry);
}

void BM_UnshrinkPartialClears(benchmark::State& state) {
    // 9-bit codes, least significant bit first: 65 first, then 65, 256, 2.
    constexpr std::size_t kBytes = 6u << 20;
    std::string data;
    std::uint32_t bits = 0, count = 0;
    const auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            data.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(65);
    std::size_t strings = 1;
    while (data.size() < kBytes) {
        put(65);
        put(256);
        put(2);
        ++strings;
    }
    if (count > 0) data.push_back(static_cast<char>(bits));  // the last code's high bits; the rest is padding
    const std::string plain(strings, 'A');
    const auto path = std::filesystem::temp_directory_path() / ("legacy_bench_" + std::to_string(::getpid()) + ".zip");
    std::ofstream(path, std::ios::binary) << ShrunkZip(data, test_support::Crc32(plain), static_cast<std::uint32_t>(plain.size()));

    unzip::TUnZIP component;
    bool failed = false;
    component.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                             std::int32_t) { failed = true; });
    component.SetArchiveFile(path.string());
    for (auto _ : state) {
        platform::MemoryStream stream;
        component.ExtractToStream("CLEARS.BIN", &stream);
        if (stream.Size() != plain.size()) failed = true;
        benchmark::DoNotOptimize(stream.Data());
    }
    std::filesystem::remove(path);
    if (failed) state.SkipWithError("the entry did not extract cleanly");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_Unshrink);
BENCHMARK(BM_Unreduce);
BENCHMARK(BM_Explode);
BENCHMARK(BM_UnshrinkPartialClears)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
