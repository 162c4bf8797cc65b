// The archive walk over a central directory of 80,000 stored names, side by
// side: names of 250 "*" and a few letters against plain names of the same
// length, each walk reaching the last entry, the only one that matches.
// Every name is compared with FileSpec by the wildcard rule, whose stars
// work on both sides; the star names must cost at most twice the plain ones.
// The archive is written here byte by byte (stored, empty entries, one real
// entry at the end), so no tool is needed.
//
// A third archive holds names of the same length with ".*" pairs among the
// stars, which the dot rules act on; the comparison of those names is also
// measured the way it was decided before the table over remainders (the
// memoised search), side by side.
//
// Run: build/bench/zip_walk_names_bench
//      (--benchmark_filter=Match for the comparison alone)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/zip_writer.h"
#include "unzip/UnZIP.h"
#include "unzip/file_spec_match.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNames = 80000;
constexpr std::size_t kStars = 250;
const std::string kLastName = "last.rtf";
const std::string kLastBody = "{\\rtf1 the last page}";

// A stored ZIP: every name an empty entry, then kLastName with kLastBody.
// Version needed 1.0, no time or date; the end record declares 0xFFFF
// entries (the walk reads no entry count).
std::string MakeArchive(const std::vector<std::string>& names) {
    test_support::ZipWriter zip;
    auto add = [&](const std::string& name, const std::string& body) {
        test_support::ZipEntryFields entry;
        entry.name = name;
        entry.data = body;
        entry.version_needed = 10;
        entry.date = 0;
        entry.crc = test_support::Crc32(body);
        entry.uncompressed_size = static_cast<std::uint32_t>(body.size());
        zip.Add(entry);
    };
    for (const std::string& name : names) add(name, "");
    add(kLastName, kLastBody);
    return zip.Archive(0xFFFF);
}

enum class Kind { kPlain, kStars, kDotStars };

// kStars stars (or as many plain letters) and a few letters of its own. The
// dot-star names, of the same length, begin with "????.*" and hold three "?"
// among their stars: the ".*" makes the dot rules append ".*" to remainders
// of FileSpec, and none matches it (a ".*" that a star reaches after FileSpec's
// dot would: the remainder "rtf" of FileSpec gets ".*", whose star then takes
// the rest of the name).
std::vector<std::string> Names(Kind kind) {
    std::vector<std::string> names;
    std::mt19937 random(16);
    for (int i = 0; i < kNames; ++i) {
        std::string name(kStars, kind == Kind::kPlain ? 'p' : '*');
        for (int k = 0; k < 4; ++k) name.push_back(static_cast<char>('a' + random() % 26));
        if (kind == Kind::kDotStars) {
            name.replace(0, 6, "????.*");
            for (int k = 0; k < 3; ++k) name[8 + random() % (kStars - 10)] = '?';
        }
        names.push_back(name);
    }
    return names;
}
std::vector<std::string> Names(bool stars) { return Names(stars ? Kind::kStars : Kind::kPlain); }

struct Archives {
    fs::path dir;
    fs::path plain, stars, dot_stars;
};

const Archives& TheArchives() {
    static const Archives archives = [] {
        Archives a;
        a.dir = fs::temp_directory_path() / ("zip-walk-names-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(a.dir);
        a.plain = a.dir / "plain.zip";
        a.stars = a.dir / "stars.zip";
        a.dot_stars = a.dir / "dot-stars.zip";
        std::ofstream(a.plain, std::ios::binary) << MakeArchive(Names(false));
        std::ofstream(a.stars, std::ios::binary) << MakeArchive(Names(true));
        std::ofstream(a.dot_stars, std::ios::binary) << MakeArchive(Names(Kind::kDotStars));
        return a;
    }();
    return archives;
}

void Walk(benchmark::State& state, const fs::path& archive) {
    unzip::TUnZIP component;
    for (auto _ : state) {
        component.SetArchiveFile(archive.string());
        platform::MemoryStream stream;
        component.ExtractToStream(kLastName, &stream);
        if (stream.View() != kLastBody) state.SkipWithError("the last entry did not come out");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (kNames + 1));
}

void BM_WalkPlainNames(benchmark::State& state) { Walk(state, TheArchives().plain); }
void BM_WalkStarNames(benchmark::State& state) { Walk(state, TheArchives().stars); }
void BM_WalkDotStarNames(benchmark::State& state) { Walk(state, TheArchives().dot_stars); }

// The comparison alone, one name against the walk's FileSpec.
void Match(benchmark::State& state, bool stars, const std::string& extra = "",
           bool (*decide)(std::string_view, std::string_view) = unzip::MatchFileSpec) {
    std::vector<std::string> names = Names(stars);
    for (std::string& name : names) name += extra;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decide(names[next], kLastName));
        if (++next == names.size()) next = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_MatchPlainName(benchmark::State& state) { Match(state, false); }
void BM_MatchStarName(benchmark::State& state) { Match(state, true); }
// Names the plain table does not decide: a ".*" in the name (the dot rules
// may then append ".*" to remainders of the pattern: the table over
// remainders) or two final dots (each level of the recursion removes one:
// the table of levels).
void BM_MatchStarNameWithDotStar(benchmark::State& state) { Match(state, true, ".*x"); }
// These names match FileSpec (a star reaches the ".*", and FileSpec's rest
// "rtf" gets ".*"), so a walk would stop at the first: the comparison alone,
// also as the memoised search decided it.
void BM_MatchStarNameWithDotStarBySearch(benchmark::State& state) {
    Match(state, true, ".*x", unzip::detail::MatchFileSpecBySearch);
}
void BM_MatchStarNameWithTwoFinalDots(benchmark::State& state) { Match(state, true, ".."); }

// The walk's dot-star names, one comparison each: as MatchFileSpec decides
// them (the table over remainders) and as the memoised search over
// remainders did before it.
template <bool (*Decide)(std::string_view, std::string_view)>
void MatchDotStar(benchmark::State& state) {
    const std::vector<std::string> names = Names(Kind::kDotStars);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decide(names[next], kLastName));
        if (++next == names.size()) next = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_MatchDotStarName(benchmark::State& state) { MatchDotStar<unzip::MatchFileSpec>(state); }
void BM_MatchDotStarNameBySearch(benchmark::State& state) { MatchDotStar<unzip::detail::MatchFileSpecBySearch>(state); }

BENCHMARK(BM_WalkPlainNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkStarNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkDotStarNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPlainName);
BENCHMARK(BM_MatchStarName);
BENCHMARK(BM_MatchStarNameWithDotStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchStarNameWithDotStarBySearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchStarNameWithTwoFinalDots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchDotStarName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchDotStarNameBySearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
