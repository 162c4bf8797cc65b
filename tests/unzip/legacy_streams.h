// Test-side writers for the oldest ZIP methods: a bit writer in the order the
// decoders read (least significant bit first), a one-entry ZIP archive
// builder, the shared fixture entries of the three decoders with their
// checks, and small encoders for imploded and reduced data written from the
// PKWARE application note's description of those formats. The imploding
// encoder's output is checked against Info-ZIP unzip in explode_test.cpp, so
// it stands as an independent maker of imploded data with any flags.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_writer.h"
#include "unzip/UnZIP.h"

namespace legacy_streams {

class BitWriter {
public:
    // Appends the low `bits` bits of value, least significant first.
    BitWriter& Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (count_ == 0) bytes_.push_back('\0');
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << count_));
            count_ = (count_ + 1) & 7;
        }
        return *this;
    }
    // Appends whole bytes (the writer must be at a byte boundary).
    BitWriter& Bytes(const std::vector<int>& values) {
        for (int v : values) Put(static_cast<std::uint32_t>(v), 8);
        return *this;
    }
    // Appends a code of `bits` bits, its most significant bit first (the
    // order in which a Shannon-Fano tree is walked).
    BitWriter& PutMsbFirst(std::uint32_t code, int bits) {
        for (int p = bits - 1; p >= 0; --p) Put((code >> p) & 1, 1);
        return *this;
    }
    const std::string& Data() const { return bytes_; }

private:
    std::string bytes_;
    int count_ = 0;
};

using test_support::Crc32;

struct ZipEntry {
    std::string name = "ENTRY.BIN";
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::string data;               // the compressed bytes
    std::uint32_t crc = 0;
    std::uint32_t uncompressed_size = 0;
};

// One entry, its local header at offset 0, then the central directory and
// the end record. Version needed 1.0; time zero, date 1980-01-01.
inline std::string MakeZip(const ZipEntry& e) {
    test_support::ZipEntryFields fields;
    fields.name = e.name;
    fields.data = e.data;
    fields.method = e.method;
    fields.flags = e.flags;
    fields.version_needed = fields.version_made_by = 10;
    fields.crc = e.crc;
    fields.uncompressed_size = e.uncompressed_size;
    return test_support::OneEntryZip(fields);
}

// Code lengths (1 to 16) for every symbol, from counts that are all taken as
// at least 1, so that the code is complete.
inline std::vector<int> CodeLengths(std::vector<std::uint64_t> counts) {
    const int n = static_cast<int>(counts.size());
    for (;;) {
        for (auto& c : counts) c = std::max<std::uint64_t>(c, 1);
        using Item = std::pair<std::uint64_t, int>;  // weight, node
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        std::vector<int> parent(2 * n, -1);
        for (int i = 0; i < n; ++i) queue.push({counts[i], i});
        int next = n;
        while (queue.size() > 1) {
            const Item a = queue.top(); queue.pop();
            const Item b = queue.top(); queue.pop();
            parent[a.second] = parent[b.second] = next;
            queue.push({a.first + b.first, next++});
        }
        std::vector<int> lengths(n);
        int longest = 0;
        for (int i = 0; i < n; ++i) {
            int depth = 0;
            for (int node = i; parent[node] != -1; node = parent[node]) ++depth;
            lengths[i] = std::max(depth, 1);
            longest = std::max(longest, lengths[i]);
        }
        if (longest <= 16) return lengths;
        for (auto& c : counts) c = (c + 1) / 2;
    }
}

// Codes for given lengths as explode assigns them: sorted by length, then
// symbol; from the last entry down, code 0 first, in 16-bit arithmetic.
inline std::vector<std::uint16_t> ShannonFanoCodes(const std::vector<int>& lengths) {
    std::vector<int> order(lengths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
    std::vector<std::uint16_t> codes(lengths.size());
    std::uint16_t code = 0, increment = 0;
    int last = 0;
    for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
        const int length = lengths[order[i]];
        code = static_cast<std::uint16_t>(code + increment);
        if (length != last) { last = length; increment = static_cast<std::uint16_t>(1u << (16 - length)); }
        codes[order[i]] = static_cast<std::uint16_t>(code >> (16 - length));
    }
    return codes;
}

// A tree description: runs of up to 16 equal lengths, one byte per run,
// preceded by the number of bytes less one.
inline void PutTreeDescription(BitWriter& out, const std::vector<int>& lengths) {
    std::vector<int> bytes;
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t run = 1;
        while (i + run < lengths.size() && run < 16 && lengths[i + run] == lengths[i]) ++run;
        bytes.push_back(static_cast<int>(((run - 1) << 4) | (lengths[i] - 1)));
        i += run;
    }
    out.Put(static_cast<std::uint32_t>(bytes.size() - 1), 8);
    out.Bytes(bytes);
}

struct ImplodeOptions {
    bool window_8k = false;
    bool literal_tree = false;
    std::uint16_t Flags() const { return static_cast<std::uint16_t>((window_8k ? 2 : 0) | (literal_tree ? 4 : 0)); }
};

// Greedy imploding with a hash chain; every symbol of every tree gets a code.
inline std::string Implode(const std::string& input, const ImplodeOptions& options) {
    const int window = options.window_8k ? 8192 : 4096;
    const int low_bits = options.window_8k ? 7 : 6;
    const int min_match = options.literal_tree ? 3 : 2;
    const int max_match = min_match + 63 + 255;
    struct Token { int length; int distance; int literal; };
    std::vector<Token> tokens;
    std::vector<int> head(1 << 16, -1), chain(input.size(), -1);
    const auto hash = [&](std::size_t i) {
        return ((static_cast<unsigned char>(input[i]) << 8) ^ static_cast<unsigned char>(input[i + 1])) & 0xFFFF;
    };
    const auto insert = [&](std::size_t i) {
        if (i + 1 < input.size()) { chain[i] = head[hash(i)]; head[hash(i)] = static_cast<int>(i); }
    };
    for (std::size_t i = 0; i < input.size();) {
        int best_length = 0, best_distance = 0;
        if (i + 1 < input.size()) {
            int tries = 64;
            for (int j = head[hash(i)]; j >= 0 && tries-- > 0 && static_cast<int>(i) - j <= window; j = chain[j]) {
                int length = 0;
                while (length < max_match && i + length < input.size() && input[j + length] == input[i + length]) ++length;
                if (length > best_length) { best_length = length; best_distance = static_cast<int>(i) - j; }
            }
        }
        if (best_length >= min_match) {
            tokens.push_back({best_length, best_distance, 0});
            for (int k = 0; k < best_length; ++k) insert(i + k);
            i += best_length;
        } else {
            tokens.push_back({0, 0, static_cast<unsigned char>(input[i])});
            insert(i);
            ++i;
        }
    }
    std::vector<std::uint64_t> literal_counts(256), length_counts(64), distance_counts(64);
    for (const Token& t : tokens) {
        if (t.length == 0) { ++literal_counts[t.literal]; continue; }
        ++length_counts[std::min(t.length - min_match, 63)];
        ++distance_counts[(t.distance - 1) >> low_bits];
    }
    const auto literal_lengths = CodeLengths(literal_counts);
    const auto length_lengths = CodeLengths(length_counts);
    const auto distance_lengths = CodeLengths(distance_counts);
    const auto literal_codes = ShannonFanoCodes(literal_lengths);
    const auto length_codes = ShannonFanoCodes(length_lengths);
    const auto distance_codes = ShannonFanoCodes(distance_lengths);
    BitWriter out;
    if (options.literal_tree) PutTreeDescription(out, literal_lengths);
    PutTreeDescription(out, length_lengths);
    PutTreeDescription(out, distance_lengths);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            out.Put(1, 1);
            if (options.literal_tree) out.PutMsbFirst(literal_codes[t.literal], literal_lengths[t.literal]);
            else out.Put(static_cast<std::uint32_t>(t.literal), 8);
            continue;
        }
        out.Put(0, 1);
        const int d = t.distance - 1;
        out.Put(static_cast<std::uint32_t>(d & ((1 << low_bits) - 1)), low_bits);
        out.PutMsbFirst(distance_codes[d >> low_bits], distance_lengths[d >> low_bits]);
        const int l = t.length - min_match;
        const int symbol = std::min(l, 63);
        out.PutMsbFirst(length_codes[symbol], length_lengths[symbol]);
        if (symbol == 63) out.Put(static_cast<std::uint32_t>(l - 63), 8);
    }
    return out.Data();
}

inline int FollowerBitsOf(int n) {
    int bits = 1;
    while ((1 << bits) < n) ++bits;
    return bits;
}

// Reducing with factor 1 to 4: greedy matches through the escape layer, then
// follower sets of up to 32 of the most frequent successors of each byte.
inline std::string Reduce(const std::string& input, int factor) {
    const int mask = 0xFF >> factor;
    const int max_length = mask + 255 + 3;
    const int max_distance = std::min(4096, (1 << factor) * 256);
    std::vector<int> layer;  // the intermediate byte stream
    for (std::size_t i = 0; i < input.size();) {
        int best_length = 0, best_distance = 0;
        for (int d = 1; d <= max_distance && d <= static_cast<int>(i); ++d) {
            int length = 0;
            while (length < max_length && i + length < input.size() && input[i - d + length] == input[i + length]) ++length;
            // V = 0 would read as the escaped literal 144: a length-3 match
            // needs distance high bits.
            if (length == 3 && d <= 256) continue;
            if (length > best_length) { best_length = length; best_distance = d; }
        }
        if (best_length >= 3) {
            const int n = best_length - 3, dist = best_distance - 1;
            layer.push_back(144);
            layer.push_back(((dist >> 8) << (8 - factor)) | std::min(n, mask));
            if (n >= mask) layer.push_back(n - mask);
            layer.push_back(dist & 0xFF);
            i += best_length;
        } else {
            const int b = static_cast<unsigned char>(input[i++]);
            layer.push_back(b);
            if (b == 144) layer.push_back(0);
        }
    }
    std::vector<std::array<int, 256>> pairs(256);
    for (auto& p : pairs) p.fill(0);
    int last = 0;
    for (int c : layer) { ++pairs[last][c]; last = c; }
    std::vector<std::vector<int>> sets(256);
    for (int p = 0; p < 256; ++p) {
        std::vector<int> order(256);
        for (int c = 0; c < 256; ++c) order[c] = c;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pairs[p][a] > pairs[p][b]; });
        for (int k = 0; k < 32 && pairs[p][order[k]] >= 2; ++k) sets[p].push_back(order[k]);
    }
    BitWriter out;
    for (int p = 255; p >= 0; --p) {
        out.Put(static_cast<std::uint32_t>(sets[p].size()), 6);
        for (int c : sets[p]) out.Put(static_cast<std::uint32_t>(c), 8);
    }
    last = 0;
    for (int c : layer) {
        const auto& set = sets[last];
        if (!set.empty()) {
            const auto at = std::find(set.begin(), set.end(), c);
            if (at != set.end()) {
                out.Put(0, 1);
                out.Put(static_cast<std::uint32_t>(at - set.begin()), FollowerBitsOf(static_cast<int>(set.size())));
                last = c;
                continue;
            }
            out.Put(1, 1);
        }
        out.Put(static_cast<std::uint32_t>(c), 8);
        last = c;
    }
    return out.Data();
}

// What one extraction through the component gave: the stream's bytes, every
// ECode OnError received, and CRC_PASS of OnEnd.
struct Extraction {
    std::string out;
    std::vector<std::int32_t> codes;
    bool crc_pass = false;
};

// Extracts the entry of an archive file as the page viewer does.
inline Extraction ExtractFile(const std::filesystem::path& archive, const std::string& entry,
                              std::size_t stream_limit = platform::MemoryStream::kUnlimited) {
    Extraction result;
    unzip::TUnZIP component;
    component.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                             std::int32_t code) { result.codes.push_back(code); });
    component.SetOnEnd([&](unzip::TZipCommon&, const std::string&, bool pass) { result.crc_pass = pass; });
    component.SetArchiveFile(archive.string());
    platform::MemoryStream stream(stream_limit);
    component.ExtractToStream(entry, &stream);
    result.out.assign(stream.View());
    return result;
}

// Extracts a one-entry archive made by MakeZip from a scratch file.
inline Extraction ExtractZip(const ZipEntry& entry,
                             std::size_t stream_limit = platform::MemoryStream::kUnlimited) {
    test_support::TempDir dir;
    const auto path = dir / "entry.zip";
    test_support::WriteFile(path, MakeZip(entry));
    return ExtractFile(path, entry.name, stream_limit);
}

// An entry whose CRC and size are those of the text it should decode to.
inline ZipEntry EntryFor(std::uint16_t method, std::uint16_t flags, std::string data, const std::string& expected) {
    ZipEntry e;
    e.method = method;
    e.flags = flags;
    e.data = std::move(data);
    e.crc = Crc32(expected);
    e.uncompressed_size = static_cast<std::uint32_t>(expected.size());
    return e;
}

// The entries of the shared fixtures (see their SOURCES.md) for the three
// legacy decoders: hwzip's HWIMPODE.ZIP (8K window, three trees),
// HWSHRINK.ZIP and HWREDUCE.ZIP (factor 4; its TESTDAT2.TXT is stored), and
// the DOS-era example-i.zip (4K window, two trees), example-s.zip and
// example-r.zip (factor 4), whose one entry each has CRC-32 8314ddd9.
enum class Decoder { kExplode, kUnshrink, kUnreduce };
struct FixtureEntry {
    Decoder decoder;
    const char* archive;  // in the fixtures' zip-legacy folder
    const char* entry;
    const char* original;  // the file of the text it must equal, or none
    std::uint32_t crc;
};
inline constexpr FixtureEntry kFixtureEntries[] = {
    {Decoder::kExplode, "HWIMPODE.ZIP", "TESTDAT1.TXT", "TESTDAT1.TXT", 0xc71a6911},
    {Decoder::kExplode, "HWIMPODE.ZIP", "TESTDAT2.TXT", "TESTDAT2.TXT", 0xc8ddc359},
    {Decoder::kExplode, "HWIMPODE.ZIP", "TESTDAT3.TXT", "TESTDAT3.TXT", 0xc065e9c4},
    {Decoder::kExplode, "example-i.zip", "I.BIN", nullptr, 0x8314ddd9},
    {Decoder::kUnshrink, "HWSHRINK.ZIP", "TESTDAT1.TXT", "TESTDAT1.TXT", 0xc71a6911},
    {Decoder::kUnshrink, "HWSHRINK.ZIP", "TESTDAT2.TXT", "TESTDAT2.TXT", 0xc8ddc359},
    {Decoder::kUnshrink, "HWSHRINK.ZIP", "TESTDAT3.TXT", "TESTDAT3.TXT", 0xc065e9c4},
    {Decoder::kUnshrink, "example-s.zip", "S.BIN", nullptr, 0x8314ddd9},
    {Decoder::kUnreduce, "HWREDUCE.ZIP", "TESTDAT1.TXT", "TESTDAT1.TXT", 0xc71a6911},
    {Decoder::kUnreduce, "HWREDUCE.ZIP", "TESTDAT2.TXT", "TESTDAT2.TXT", 0xc8ddc359},
    {Decoder::kUnreduce, "HWREDUCE.ZIP", "TESTDAT3.TXT", "TESTDAT3.TXT", 0xc065e9c4},
    {Decoder::kUnreduce, "example-r.zip", "R.BIN", nullptr, 0x8314ddd9},
};

inline std::filesystem::path LegacyFixture(const char* name) {
    return test_support::FixturesDir() / "zip-legacy" / name;
}

// Each fixture entry of the decoder comes out without a report, passes its
// CRC check, has its CRC-32 and equals its original.
inline void ExpectFixtureEntriesMatchTheirOriginals(Decoder decoder) {
    for (const auto& f : kFixtureEntries) {
        if (f.decoder != decoder) continue;
        SCOPED_TRACE(std::string(f.archive) + " " + f.entry);
        const auto got = ExtractFile(LegacyFixture(f.archive), f.entry);
        EXPECT_TRUE(got.codes.empty());
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(Crc32(got.out), f.crc);
        if (f.original) {
            EXPECT_EQ(got.out, test_support::ReadFile(LegacyFixture(f.original)));
        }
    }
}

// Each fixture entry of the decoder comes out as Info-ZIP unzip and 7z give it.
inline void ExpectFixtureEntriesMatchInfoZipAnd7z(Decoder decoder) {
    for (const auto& f : kFixtureEntries) {
        if (f.decoder != decoder) continue;
        SCOPED_TRACE(std::string(f.archive) + " " + f.entry);
        const auto archive = LegacyFixture(f.archive).string();
        const auto ours = ExtractFile(archive, f.entry).out;
        EXPECT_EQ(ours, test_support::Run({"unzip", "-p", archive, f.entry}).out);
        EXPECT_EQ(ours, test_support::Run({"7z", "x", "-so", archive, f.entry}).out);
    }
}

}  // namespace legacy_streams
