// The traditional ZIP cipher in process: DecryptBuffer (what every refill of
// an encrypted entry runs) against a plain C loop of the same key update over the same 1 MiB,
// and the CRC-32 forms beside them. Each byte's keys depend on the byte
// before (key 0 takes in the plain byte, key 1 the low byte of key 0, key 2
// the top byte of key 1, and the next key-stream byte comes from key 2), so
// the cipher runs at the latency of that chain; the figure to compare is
// nanoseconds per byte, printed as a counter.
//
//   build/bench/crypt_bench
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "unzip/AwkGbls.h"
#include "unzip/crc32.h"
#include "unzip/crypt.h"

namespace {

constexpr std::size_t kBytes = 1u << 20;

const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(kBytes);
        std::mt19937 random(3);
        for (auto& b : d) b = static_cast<std::uint8_t>(random());
        return d;
    }();
    return data;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(kBytes) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void BM_DecryptBuffer(benchmark::State& state) {
    std::vector<std::uint8_t> buffer = Data();
    unzip::InitKeys("73064918250462839157");
    for (auto _ : state) {
        unzip::DecryptBuffer(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    Finish(state);
}

// The cipher written plainly, as any reader of the format would, with
// zlib's CRC table for the key mixing.
void BM_PlainLoop(benchmark::State& state) {
    std::vector<std::uint8_t> buffer = Data();
    const z_crc_t* table = get_crc_table();
    std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    for (auto _ : state) {
        for (auto& b : buffer) {
            const std::uint32_t t = (k2 & 0xFFFF) | 2;
            const auto plain = static_cast<std::uint8_t>(b ^ ((t * (t ^ 1)) >> 8));
            b = plain;
            k0 = table[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
            k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Finish(state);
}

void BM_Crc32Chosen(benchmark::State& state) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (auto _ : state) {
        unzip::UpdateCrc32(Data().data(), static_cast<std::int32_t>(kBytes), crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetLabel(unzip::Crc32FormName());
    Finish(state);
}

void BM_Crc32Portable(benchmark::State& state) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (auto _ : state) {
        unzip::UpdateCrc32Portable(Data().data(), static_cast<std::int32_t>(kBytes), crc);
        benchmark::DoNotOptimize(crc);
    }
    Finish(state);
}

void BM_Crc32Zlib(benchmark::State& state) {
    uLong crc = 0;
    for (auto _ : state) {
        crc = crc32(crc, Data().data(), static_cast<uInt>(kBytes));
        benchmark::DoNotOptimize(crc);
    }
    Finish(state);
}

BENCHMARK(BM_DecryptBuffer);
BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_Crc32Chosen);
BENCHMARK(BM_Crc32Portable);
BENCHMARK(BM_Crc32Zlib);

}  // namespace

BENCHMARK_MAIN();
