// Inflate side by side: our ExtractToStream of an unencrypted deflated entry
// (file reads, inflate, CRC-32 check, memory stream) against zlib's inflate
// plus crc32 and against libdeflate's decompressor plus its crc32, on
//   text:   the Mueller dictionary text (mueller7.dict.dz unpacked), level 9
//   binary: a shared library of 2 to 3 MB, level 6
//   random: incompressible bytes (zlib stores them), level 6
// All streams are made by zlib at start-up; the archives go to a temporary
// folder. The peers decode from memory into a buffer made once; our stream is
// emptied, its buffer kept, between iterations, so no side measures
// allocation (and ours decodes into the stream as it does for a fresh one).
// After the run the ratios of throughput (ours / peer) are printed.
//
//   build/bench/inflate_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <zlib.h>

#ifdef HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/mueller_files.h"
#include "platform/memory_stream.h"
#include "tests/unzip/inflate_zip_builder.h"
#include "unzip/UnZIP.h"

namespace {

namespace fs = std::filesystem;

// One input in the forms the two sides need: the peers decode stream from memory, ours reads
// archive, which wraps that same stream, so all of them decode identical compressed bytes. plain
// is what the results are checked against and what the throughput counts.
struct DataSet {
    std::string name;
    std::string plain;
    std::string stream;  // raw deflate
    fs::path archive;
};

// A file that cannot be opened gives an empty string, which DataSets treats as too small and
// passes over.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The .dz form is readable as plain gzip. An empty path or a missing file fails in gzopen and
// gives an empty text, on which DataSets skips the text set.
std::string Gunzip(const fs::path& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    gzclose(f);
    return out;
}

// Window bits of -15 mean a 32 KB window with no zlib header or trailer, the form a ZIP entry
// stores and the one Zlib and Libdeflate below expect.
std::string RawDeflate(const std::string& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // deflateBound gives the worst-case size for these settings, so a single Z_FINISH call must
    // reach Z_STREAM_END; any other result is an error. The string is cut to the real length
    // afterwards.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The process id in the name keeps runs at the same time apart. The folder is made on the first
// call and removed at the end of main.
fs::path ScratchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("inflate_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The text is moved into the set first, so the later steps must read set.plain, not the parameter.
// The temporary ofstream closes at the end of its statement, so the archive is fully written
// before a benchmark opens it.
DataSet Make(const std::string& name, std::string plain, int level) {
    DataSet set;
    set.name = name;
    set.plain = std::move(plain);
    set.stream = RawDeflate(set.plain, level);
    set.archive = ScratchDir() / (name + ".zip");
    std::ofstream(set.archive, std::ios::binary) << inflate_test::DeflatedZip(set.stream, set.plain, {}, name);
    return set;
}

// Built once, on the first call from main. Benchmarks keep pointers to the elements, so the vector
// must not grow or be reordered after that.
std::vector<DataSet>& DataSets() {
    static std::vector<DataSet> sets = [] {
        std::vector<DataSet> s;
        std::string text = Gunzip(bench::MuellerDict());
        if (text.empty()) {
            std::cerr << "mueller7.dict.dz not found (Debian mueller7-dict); text set skipped\n";
        } else {
            s.push_back(Make("text", std::move(text), 9));
        }
        std::string binary;
        // Stops at the first file of at least 1000000 bytes; if neither is that large, the last
        // one tried is used as it is.
        for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "/proc/self/exe"}) {
            binary = ReadWhole(candidate);
            if (binary.size() >= 1000000) break;
        }
        // The min only ever shortens: a file of 2200000 bytes stays whole, one of 5000000 is cut
        // to 3000000. A bare resize would pad the shorter one with zeros, which compress too well.
        binary.resize(std::min<std::size_t>(binary.size(), 3000000));
        s.push_back(Make("binary", std::move(binary), 6));
        // The fixed seed gives the same bytes on every run, so results can be compared between
        // runs.
        std::mt19937_64 rng(1);
        std::string random(4000000, '\0');
        for (auto& c : random) c = static_cast<char>(rng());
        s.push_back(Make("random", std::move(random), 6));
        return s;
    }();
    return sets;
}

// pass starts false and is set from the end handler, so an extraction that never reports its end
// counts as a failure too.
void Ours(benchmark::State& state, const DataSet* set) {
    unzip::TUnZIP zip;
    zip.SetArchiveFile(set->archive.string());
    platform::MemoryStream stream;
    bool pass = false;
    zip.SetOnEnd([&](unzip::TZipCommon&, const std::string&, bool crc_pass) { pass = crc_pass; });
    for (auto _ : state) {
        stream.Empty();
        zip.ExtractToStream("*.*", &stream);
        benchmark::DoNotOptimize(stream.Data());
    }
    // Compared after the loop, outside the timing, on what the last iteration left in the stream.
    if (!pass || stream.View() != set->plain) state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->plain.size()));
}

void Zlib(benchmark::State& state, const DataSet* set) {
    std::vector<unsigned char> out(set->plain.size());
    z_stream z{};
    inflateInit2(&z, -15);
    uLong crc = 0;
    for (auto _ : state) {
        // Rewinds the decoder for a new stream but keeps its memory, so the one inflateInit2
        // serves all iterations.
        inflateReset(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(set->stream.data()));
        z.avail_in = static_cast<uInt>(set->stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The output buffer is exactly the plain size, so one call must finish the stream.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        // Timed along with the inflate, because our extraction checks the CRC as well.
        crc = crc32(0, out.data(), static_cast<uInt>(out.size()));
        benchmark::DoNotOptimize(crc);
    }
    inflateEnd(&z);
    if (crc != inflate_test::Crc32(set->plain)) state.SkipWithError("zlib crc");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->plain.size()));
}

#ifdef HAVE_LIBDEFLATE
void Libdeflate(benchmark::State& state, const DataSet* set) {
    std::vector<unsigned char> out(set->plain.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::uint32_t crc = 0;
    for (auto _ : state) {
        std::size_t got = 0;
        if (libdeflate_deflate_decompress(d, set->stream.data(), set->stream.size(), out.data(), out.size(), &got) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate failed");
        // Taken over the bytes really produced, so a short output shows up in the comparison after
        // the loop.
        crc = libdeflate_crc32(0, out.data(), got);
        benchmark::DoNotOptimize(crc);
    }
    libdeflate_free_decompressor(d);
    if (crc != inflate_test::Crc32(set->plain)) state.SkipWithError("libdeflate crc");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->plain.size()));
}
#endif

// Prints, after the usual table, ours / zlib and ours / libdeflate per set
// (from the median when repetitions are asked for, else from the one run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run leaves no speed, and Finalize then prints no ratio for it.
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            std::string name = run.run_name.function_name;  // e.g. ours/text
            // Single repetitions overwrite one another until the median replaces them; from then
            // on plain runs of that name are ignored. With repetitions at 98, 103 and 100, the
            // entry ends as the median, 100, whatever came last.
            if (!aggregate && seen_aggregate_.count(name)) continue;
            if (aggregate) seen_aggregate_.insert({name, true});
            speed_[name] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nthroughput ratios (ours / peer; >= 1.0 means ours is at least as fast)\n");
        for (const DataSet& set : DataSets()) {
            const double ours = speed_["ours/" + set.name];
            for (const char* peer : {"zlib", "libdeflate"}) {
                const double other = speed_[std::string(peer) + "/" + set.name];
                // Looking up an absent name yields 0, so pairs that were filtered out, failed or
                // not built are left out. For example, 450e6 against 300e6 bytes per second prints
                // 1.50.
                if (ours > 0 && other > 0)
                    std::printf("  %-7s vs %-10s %5.2f   (ours %7.1f MB/s, %s %7.1f MB/s)\n", set.name.c_str(), peer,
                                ours / other, ours / 1e6, peer, other / 1e6);
            }
        }
    }

private:
    std::map<std::string, double> speed_;
    // Only the presence of a name matters; the value is not read.
    std::map<std::string, bool> seen_aggregate_;
};

}  // namespace

// Registration has to come before the run, and the scratch folder must outlast it, since Ours
// reads its archives from there.
int main(int argc, char** argv) {
    for (const DataSet& set : DataSets()) {
        benchmark::RegisterBenchmark(("ours/" + set.name).c_str(), Ours, &set)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib/" + set.name).c_str(), Zlib, &set)->Unit(benchmark::kMillisecond);
#ifdef HAVE_LIBDEFLATE
        benchmark::RegisterBenchmark(("libdeflate/" + set.name).c_str(), Libdeflate, &set)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(ScratchDir(), ignored);
    return 0;
}
