// Bombs: output far beyond the input. Whatever an entry claims or expands to,
// the page viewer's stream stays within its 64 MB limit and zipcat's within
// its 1 GiB one; the reader stops at the limit (25136 "Error writing to
// file") instead of decoding on; and the bytes it reads from the archive stay
// in proportion to the bytes it delivered, never to what the entry claims.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/extraction.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using reliability::EntryFields;
using reliability::Extract;
using reliability::ExtractOptions;
using reliability::OneEntryZip;

constexpr std::int32_t kWriteError = 25136;
// One refill of the reader's input buffer, and the reads of the archive's
// structure (end record search, central and local headers).
constexpr std::uint64_t kRefill = 32770;
constexpr std::uint64_t kStructureReads = 4 * 32768;

bool Has(const std::vector<std::int32_t>& codes, std::int32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// count zero bytes as a raw DEFLATE stream (zlib, level 9: about 1030 to 1).
std::string DeflatedZeros(std::size_t count, std::uint32_t* crc) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string out;
    std::vector<unsigned char> block(1 << 16);
    uLong running = crc32(0, nullptr, 0);
    std::size_t left = count;
    do {
        const std::size_t now = std::min(left, zeros.size());
        running = crc32(running, zeros.data(), static_cast<uInt>(now));
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = static_cast<uInt>(now);
        left -= now;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = block.data();
            z.avail_out = static_cast<uInt>(block.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(block.data()), block.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    *crc = static_cast<std::uint32_t>(running);
    return out;
}

// The overlap bomb: 250 central entries whose data overlap, 5.46 GB in all.
// One extraction delivers one entry (the first that matches), so the stream
// never holds more than that entry, and the archive is read about once.
TEST(Bombs, OverlappingEntriesDeliverOneEntryWithinTheLimit) {
    REQUIRE_FIXTURES();
    const fs::path bomb = test_support::FixturesDir() / "malformed/recursiveextractor/zbsm.zip";
    ASSERT_TRUE(fs::exists(bomb));
    const auto file_size = static_cast<std::uint64_t>(fs::file_size(bomb));
    for (const char* entry : {"*.*", "0", "1", "5X"}) {
        SCOPED_TRACE(entry);
        ExtractOptions options;
        options.entry = entry;
        const auto got = Extract(bomb.string(), options);
        EXPECT_FALSE(got.escaped) << got.escaped_text;
        EXPECT_EQ(got.deactivated, 1);
        EXPECT_GT(got.stream_size, 20u << 20);  // one entry, about 21 MB
        EXPECT_LE(got.stream_size, reliability::kPageLimit);
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(got.stream_position, 0u);
        EXPECT_LE(got.bytes_read, file_size + kStructureReads + 2 * kRefill);
    }
    // With a smaller limit the walk stops at it and reads little.
    ExtractOptions small;
    small.limit = 1 << 20;
    const auto got = Extract(bomb.string(), small);
    EXPECT_FALSE(got.escaped) << got.escaped_text;
    EXPECT_LE(got.stream_size, small.limit);
    EXPECT_GE(got.stream_size, small.limit - 32768);
    EXPECT_TRUE(Has(got.codes, kWriteError));
    EXPECT_FALSE(got.crc_pass);
    EXPECT_EQ(got.deactivated, 1);
    EXPECT_LE(got.bytes_read, kStructureReads + 4 * kRefill);
}

// A deflate stream above 1000 to 1: the stream fills to its limit and no
// further, and the compressed bytes read grow with the limit, in proportion.
TEST(Bombs, HighRatioDeflateStopsAtTheLimitAndReadsInProportion) {
    test_support::TempDir dir;
    constexpr std::size_t kZeros = std::size_t{256} << 20;
    std::uint32_t crc = 0;
    const std::string stream = DeflatedZeros(kZeros, &crc);
    ASSERT_GT(kZeros / stream.size(), 1000u) << "ratio " << kZeros / stream.size();
    EntryFields fields;
    fields.data = stream;
    fields.uncompressed_size = static_cast<std::uint32_t>(kZeros);
    fields.crc = crc;
    const fs::path archive = dir / "bomb.zip";
    test_support::WriteFile(archive, OneEntryZip(fields));

    for (const std::size_t limit : {std::size_t{4} << 20, std::size_t{16} << 20, reliability::kPageLimit}) {
        SCOPED_TRACE(limit);
        ExtractOptions options;
        options.limit = limit;
        const auto got = Extract(archive.string(), options);
        EXPECT_FALSE(got.escaped) << got.escaped_text;
        EXPECT_LE(got.stream_size, limit);
        EXPECT_GE(got.stream_size, limit - 32768);
        // The bound is the one report: the cut block is not reported as an
        // incomplete code set, nor the entry as failing its CRC.
        EXPECT_EQ(got.codes, std::vector<std::int32_t>{kWriteError});
        EXPECT_FALSE(got.crc_pass);
        EXPECT_EQ(got.deactivated, 1);
        EXPECT_EQ(got.head, std::string(got.head.size(), '\0'));
        // Compressed bytes needed for limit output bytes at 1000 to 1, plus
        // the refill in hand and the structure.
        EXPECT_LE(got.bytes_read, limit / 1000 + kStructureReads + 2 * kRefill);
    }
}

// zipcat's own limit, 1 GiB, against a 1.1 GiB entry of 1.1 MB: it delivers
// at most 1 GiB, says why, exits 1, and its memory stays near the limit.
TEST(Bombs, ZipcatStopsAtItsOneGibibyteLimit) {
    test_support::TempDir dir;
    constexpr std::size_t kZeros = reliability::kZipcatLimit + (std::size_t{96} << 20);
    std::uint32_t crc = 0;
    EntryFields fields;
    fields.data = DeflatedZeros(kZeros, &crc);
    fields.uncompressed_size = static_cast<std::uint32_t>(kZeros);
    fields.crc = crc;
    const fs::path archive = dir / "bomb.zip";
    test_support::WriteFile(archive, OneEntryZip(fields));
    const auto m = reliability::RunMeasured({test_support::ToolPath("zipcat").string(), archive.string()}, 300);
    ASSERT_TRUE(m.ran);
    EXPECT_FALSE(m.timed_out);
    EXPECT_EQ(m.signal, 0) << m.err.substr(0, 4000);
    EXPECT_EQ(m.exit_code, 1) << m.err.substr(0, 4000);
    EXPECT_LE(m.out_bytes, reliability::kZipcatLimit);
    EXPECT_GE(m.out_bytes, reliability::kZipcatLimit - 32768);
    EXPECT_NE(m.err.find("(25136)"), std::string::npos) << m.err.substr(0, 4000);
    // Said once, as the default bound; the cut entry is not called damaged.
    EXPECT_NE(m.err.find("the default bound, 1073741824 bytes"), std::string::npos) << m.err.substr(0, 4000);
    EXPECT_EQ(m.err.find("(25138)"), std::string::npos) << m.err.substr(0, 4000);
    EXPECT_EQ(m.err.find("(25151)"), std::string::npos) << m.err.substr(0, 4000);
    EXPECT_EQ(m.err.find("(25136)"), m.err.rfind("(25136)")) << m.err.substr(0, 4000);
    // The stream's last growth holds the old block and the new one at once.
    const long limit_kb = static_cast<long>(reliability::kZipcatLimit / 1024);
    EXPECT_LE(m.max_rss_kb, limit_kb * (reliability::kSanitized ? 3 : 2) + 256 * 1024);
}

// dictlookup page on a page that expands past its limit: by default the page
// view's 64 MiB, or the one --max-size names. It prints what was delivered
// and says why it stopped; its peak memory is the stream, the document read
// from it and one block of output text, never copies of the whole page (the
// factor of 5 leaves room for the document model of 100-character lines,
// about 3.5 times their bytes, beside the stream itself).
TEST(Bombs, DictlookupPagePrintsWithinAFewTimesItsLimit) {
    if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
    test_support::TempDir dir;
    fs::create_directories(dir / "data" / "page");
    // 100 MiB of 100-byte lines, made outside this process: a child's peak
    // as wait4 reports it includes the peak of the process that spawned it.
    fs::create_directories(dir / "work");
    test_support::Shell("yes " + std::string(99, 'w') + " | head -c " + std::to_string(std::size_t{100} << 20) +
                            " > 010.rtf",
                        dir / "work");
    test_support::Shell("zip -q -9 -P 73064918250462839157 '" + (dir / "data" / "page" / "010.cd").string() + "' 010.rtf",
                        dir / "work");
    fs::remove(dir / "work" / "010.rtf");
    struct Row {
        std::vector<std::string> options;
        std::size_t limit;
    };
    const Row rows[] = {
        {{}, reliability::kPageLimit},
        {{"--max-size", std::to_string(std::size_t{16} << 20)}, std::size_t{16} << 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        std::vector<std::string> argv = {test_support::ToolPath("dictlookup").string(), "--data",
                                         (dir / "data").string()};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        argv.push_back("page");
        argv.push_back("010");
        const auto m = reliability::RunMeasured(argv, 300);
        ASSERT_TRUE(m.ran);
        EXPECT_FALSE(m.timed_out);
        EXPECT_EQ(m.signal, 0) << m.err.substr(0, 4000);
        EXPECT_EQ(m.exit_code, 1) << m.err.substr(0, 4000);
        EXPECT_NE(m.err.find("(25136)"), std::string::npos) << m.err.substr(0, 4000);
        EXPECT_LE(m.out_bytes, row.limit + 1);  // the last paragraph's end
        EXPECT_GE(m.out_bytes, row.limit - 32768);
        const long limit_kb = static_cast<long>(row.limit / 1024);
        // Sanitized, freed blocks wait in the allocator's quarantine (256 MiB).
        const long quarantine_kb = reliability::kSanitized ? 256 * 1024 : 0;
        EXPECT_LE(m.max_rss_kb, limit_kb * (reliability::kSanitized ? 10 : 5) + 64 * 1024 + quarantine_kb);
        RecordProperty("peak_kb_" + std::to_string(row.limit), std::to_string(m.max_rss_kb));
    }
}

// Entries whose declared sizes lie. The central directory is the authority
// for the compressed size; the uncompressed size bounds the legacy decoders;
// neither may make the reader deliver past the limit, read without end or
// spin on the end of the file.
struct LyingCase {
    const char* description;
    std::uint16_t method;
    std::uint16_t flags;
    std::uint32_t compressed_size;    // 0xFFFFFFFF: the data's true length
    std::uint32_t uncompressed_size;
    bool deflated_zeros;  // the data: 16 MiB of zeros deflated, or 200 pattern bytes
};

const LyingCase kLyingCases[] = {
    {"deflated, uncompressed size claims 1 byte", 8, 0, 0xFFFFFFFF, 1, true},
    {"deflated, compressed size claims 4 GB", 8, 0, 0xFFFFFFF0, 16u << 20, true},
    {"deflated, compressed size claims 10 bytes", 8, 0, 10, 16u << 20, true},
    {"stored, compressed size claims 4 GB", 0, 0, 0xFFFFFFF0, 0xFFFFFFF0, false},
    {"shrunk, uncompressed size claims 4 GB", 1, 0, 0xFFFFFFFF, 0xFFFFFFFF, false},
    {"shrunk, both sizes claim 4 GB", 1, 0, 0xFFFFFFF0, 0xFFFFFFFF, false},
    {"reduced, uncompressed size claims 4 GB", 5, 0, 0xFFFFFFFF, 0xFFFFFFFF, false},
    {"reduced, both sizes claim 4 GB", 2, 0, 0xFFFFFFF0, 0xFFFFFFFF, false},
    {"imploded, uncompressed size claims 4 GB", 6, 0, 0xFFFFFFFF, 0xFFFFFFFF, false},
    {"imploded 8K 3 trees, both sizes claim 4 GB", 6, 6, 0xFFFFFFF0, 0xFFFFFFFF, false},
    {"imploded, both sizes claim 4 GB, no data", 6, 2, 0xFFFFFFF0, 0xFFFFFFFF, false},
};

TEST(Bombs, LyingSizesStayWithinTheLimitAndTheFile) {
    test_support::TempDir dir;
    std::uint32_t crc = 0;
    const std::string zeros = DeflatedZeros(16u << 20, &crc);
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += static_cast<char>((i * 37 + 11) & 0xFF);
    for (const LyingCase& c : kLyingCases) {
        SCOPED_TRACE(c.description);
        EntryFields fields;
        fields.method = c.method;
        fields.flags = c.flags;
        fields.data = c.deflated_zeros ? zeros : pattern;
        if (std::string(c.description).ends_with("no data")) fields.data.clear();
        fields.compressed_size = c.compressed_size;
        fields.uncompressed_size = c.uncompressed_size;
        fields.crc = c.deflated_zeros ? crc : 0;
        const fs::path archive = dir / "lying.zip";
        const std::string bytes = OneEntryZip(fields);
        test_support::WriteFile(archive, bytes);
        ExtractOptions options;
        options.limit = 8u << 20;
        const auto got = Extract(archive.string(), options);
        EXPECT_FALSE(got.escaped) << got.escaped_text;
        EXPECT_EQ(got.deactivated, 1);
        EXPECT_LE(got.stream_size, options.limit);
        EXPECT_EQ(got.stream_position, 0u);
        // Everything read lies in the file: the structure, the data once, and
        // at most a few refills that find its end.
        EXPECT_LE(got.bytes_read, kStructureReads + bytes.size() + 4 * kRefill);
        EXPECT_LE(got.reads, 64u) << "reads at the end of the file";
    }
}

}  // namespace
