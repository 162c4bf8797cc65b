// Explode (method 6) through the whole reader: real archives against their
// original texts and against Info-ZIP unzip and 7z, every flag combination,
// small hand-made streams for the format's corners, and the failures with
// the code OnError receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unzip/legacy_streams.h"
#include "unzip/err_msgs.h"

namespace {

using legacy_streams::BitWriter;
using legacy_streams::EntryFor;
using legacy_streams::ExtractFile;
using legacy_streams::ExtractZip;
using test_support::FixturesDir;

constexpr std::uint16_t kImploded = 6;
constexpr std::uint16_t kFlag8K = 2, kFlagLiteralTree = 4;

std::string Fixture(const std::string& name) { return test_support::ReadFile(FixturesDir() / "zip-legacy" / name); }

TEST(Explode, FixtureEntriesMatchTheirOriginals) {
    REQUIRE_FIXTURES();
    legacy_streams::ExpectFixtureEntriesMatchTheirOriginals(legacy_streams::Decoder::kExplode);
}

TEST(Explode, FixtureEntriesMatchInfoZipAnd7z) {
    REQUIRE_FIXTURES();
    REQUIRE_COMMAND("unzip");
    REQUIRE_COMMAND("7z");
    legacy_streams::ExpectFixtureEntriesMatchInfoZipAnd7z(legacy_streams::Decoder::kExplode);
}

// Every combination of window and tree count, made by the test-side
// imploder; Info-ZIP unzip and 7z confirm each stream before ours is judged.
TEST(Explode, EveryFlagCombinationMatchesInfoZipAnd7z) {
    REQUIRE_FIXTURES();
    REQUIRE_COMMAND("unzip");
    REQUIRE_COMMAND("7z");
    // The text, and binary data: every byte value, matches reaching across
    // the whole 8K window and the longest lengths.
    std::string binary;
    std::mt19937 random(5);
    while (binary.size() < 60000) {
        if (binary.size() > 9000 && random() % 3 == 0) {
            const std::size_t back = 1 + random() % 8192, length = 2 + random() % 330;
            for (std::size_t i = 0; i < length; ++i) binary += binary[binary.size() - back];
        } else {
            for (int i = 0; i < 40; ++i) binary += static_cast<char>(random());
        }
    }
    const std::string texts[] = {Fixture("TESTDAT3.TXT"), binary};
    for (const auto& text : texts) {
        for (const bool window_8k : {false, true}) {
            for (const bool literal_tree : {false, true}) {
                const legacy_streams::ImplodeOptions options{window_8k, literal_tree};
                SCOPED_TRACE("flags " + std::to_string(options.Flags()) + ", " + std::to_string(text.size()) +
                             " bytes");
                const auto entry =
                    EntryFor(kImploded, options.Flags(), legacy_streams::Implode(text, options), text);
                test_support::TempDir dir;
                test_support::WriteFile(dir / "variant.zip", legacy_streams::MakeZip(entry));
                const auto archive = (dir / "variant.zip").string();
                ASSERT_EQ(test_support::Run({"unzip", "-p", archive, entry.name}).out, text);
                ASSERT_EQ(test_support::Run({"7z", "x", "-so", archive, entry.name}).out, text);
                const auto got = ExtractFile(archive, entry.name);
                EXPECT_TRUE(got.codes.empty());
                EXPECT_TRUE(got.crc_pass);
                EXPECT_EQ(got.out, text);
            }
        }
    }
}

// Tree descriptions of hand-made streams. With every symbol of a tree at the
// same length, codes are given in symbol order from the top: symbol s of 64
// six-bit codes has the code 63 - s, symbol s of 256 eight-bit codes 255 - s.
void SixBitTree(BitWriter& w) { w.Bytes({3, 0xF5, 0xF5, 0xF5, 0xF5}); }
void EightBitTree(BitWriter& w) {
    w.Put(15, 8);
    for (int i = 0; i < 16; ++i) w.Put(0xF7, 8);
}
void SixBit(BitWriter& w, int symbol) { w.PutMsbFirst(static_cast<std::uint32_t>(63 - symbol), 6); }
void EightBit(BitWriter& w, int symbol) { w.PutMsbFirst(static_cast<std::uint32_t>(255 - symbol), 8); }

struct StreamCase {
    const char* what;
    std::uint16_t flags;
    std::string data;
    std::string expected;
    std::int32_t uncompressed_size;  // -1: the expected text's length
};

std::vector<StreamCase> EdgeCases() {
    std::vector<StreamCase> cases;
    {
        // Flag 0: two trees, 4K window, minimum match 2, raw 8-bit literals.
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        w.Put(1, 1).Put('A', 8);
        w.Put(0, 1).Put(0, 6); SixBit(w, 0); SixBit(w, 0);  // distance 1, length 2
        cases.push_back({"flag 0: raw literal, then a 2-byte match", 0, w.Data(), "AAA", -1});
    }
    {
        // Flag 6: three trees, 8K window, minimum match 3, 7 raw distance bits.
        BitWriter w;
        EightBitTree(w); SixBitTree(w); SixBitTree(w);
        w.Put(1, 1); EightBit(w, 'x');
        w.Put(1, 1); EightBit(w, 'y');
        w.Put(0, 1).Put(1, 7); SixBit(w, 0); SixBit(w, 0);  // distance 2, length 3
        cases.push_back({"flag 6: tree literals, 7 raw distance bits, 3-byte match", kFlag8K | kFlagLiteralTree,
                         w.Data(), "xyxyx", -1});
    }
    {
        // Distance bits split 6/7 and the high part from the tree: 130 back.
        std::string text;
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        for (int i = 0; i < 130; ++i) {
            const char c = static_cast<char>('a' + i % 26 + (i / 26));
            text += c;
            w.Put(1, 1).Put(static_cast<unsigned char>(c), 8);
        }
        // flag 2: 8K window, two trees; distance 130 = (1 << 7 | 1) + 1.
        w.Put(0, 1).Put(1, 7); SixBit(w, 1); SixBit(w, 2);  // length 4
        cases.push_back({"flag 2: high distance bits from the tree", kFlag8K, w.Data(), text + text.substr(0, 4), -1});
    }
    {
        // Equal lengths go in symbol order: code 000001 is symbol 62, not 1.
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        w.Put(1, 1).Put('A', 8);
        w.Put(0, 1).Put(0, 6); SixBit(w, 0);
        w.PutMsbFirst(1, 6);  // length symbol 62: 62 + 2 bytes
        cases.push_back({"equal lengths: the higher symbol has the smaller code", 0, w.Data(),
                         std::string(65, 'A'), -1});
    }
    {
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        w.Put(0, 1).Put(0, 6); SixBit(w, 0); SixBit(w, 3);  // length 5
        cases.push_back({"a match at the very start copies zeros", 0, w.Data(), std::string(5, '\0'), -1});
    }
    {
        // Length symbol 63 and the raw byte 255 with a literal tree: 63 + 255 + 3.
        BitWriter w;
        EightBitTree(w); SixBitTree(w); SixBitTree(w);
        w.Put(1, 1); EightBit(w, 'a');
        w.Put(0, 1).Put(0, 6); SixBit(w, 0); SixBit(w, 63);
        w.Put(255, 8);
        cases.push_back({"the 321-byte match", kFlagLiteralTree, w.Data(), std::string(322, 'a'), -1});
    }
    {
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        w.Put(1, 1).Put('Q', 8).Put(1, 1).Put('R', 8);
        cases.push_back({"size 0 still decodes one symbol", 0, w.Data(), "Q", 0});
    }
    {
        // Matches run on past the uncompressed size: the whole match is written.
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        w.Put(1, 1).Put('m', 8);
        w.Put(0, 1).Put(0, 6); SixBit(w, 0); SixBit(w, 8);  // length 10
        cases.push_back({"a match past the size is written whole", 0, w.Data(), std::string(11, 'm'), 3});
    }
    {
        // Eight literals end the data on a byte boundary; explode has no test
        // of its own for the end and decodes the -1 of ReadBits as data: a
        // flag that counts as 1, then raw bits whose low byte is 255.
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        for (char c : std::string("ABCDEFGH")) w.Put(1, 1).Put(static_cast<unsigned char>(c), 8);
        cases.push_back({"the data ends before the size", 0, w.Data(), "ABCDEFGH\xFF\xFF", -1});
    }
    return cases;
}

TEST(Explode, HandMadeStreams) {
    for (const auto& c : EdgeCases()) {
        SCOPED_TRACE(c.what);
        auto entry = EntryFor(kImploded, c.flags, c.data, c.expected);
        if (c.uncompressed_size >= 0) entry.uncompressed_size = static_cast<std::uint32_t>(c.uncompressed_size);
        const auto got = ExtractZip(entry);
        EXPECT_TRUE(got.codes.empty());
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(got.out, c.expected);
    }
}

TEST(Explode, SixtyFourSixBitLengthsBuildAFullTree) {
    // Every length symbol but 63 (which takes an extra byte) decodes: lengths 2 to 64.
    BitWriter w;
    SixBitTree(w); SixBitTree(w);
    w.Put(1, 1).Put('z', 8);
    std::string expected = "z";
    for (int symbol = 0; symbol < 63; ++symbol) {
        w.Put(0, 1).Put(0, 6); SixBit(w, 0); SixBit(w, symbol);
        expected += std::string(static_cast<std::size_t>(symbol + 2), 'z');
    }
    const auto got = ExtractZip(EntryFor(kImploded, 0, w.Data(), expected));
    EXPECT_TRUE(got.codes.empty());
    EXPECT_EQ(got.out, expected);
}

// Once the data has ended every bit explode asks for is 1: without a literal
// tree every symbol is then a literal 255, and the entry is filled with it up
// to its size, in one piece or across window writes; at least one literal is
// output, as the size is tested only after each one. The two trees take 80
// bits and eight literals 72, so the data ends on a byte boundary.
TEST(Explode, DataEndedFillsTheRestWithTheAllOnesLiteral) {
    for (const std::size_t size : {std::size_t{8}, std::size_t{9}, std::size_t{10}, std::size_t{32768},
                                   std::size_t{32769}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        for (int i = 0; i < 8; ++i) w.Put(1, 1).Put('z', 8);
        ASSERT_EQ(w.Data().size(), 19u);
        const std::string expected = std::string(8, 'z') + std::string(size - 8, '\xFF');
        const auto got = ExtractZip(EntryFor(kImploded, 0, w.Data(), expected));
        EXPECT_TRUE(got.codes.empty());
        EXPECT_TRUE(got.crc_pass);
        EXPECT_TRUE(got.out == expected) << got.out.size();
    }
    // Data that ends before the first symbol: one literal 255 for size 0,
    // three for size 3.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}}) {
        BitWriter w;
        SixBitTree(w); SixBitTree(w);
        const std::string expected(std::max<std::size_t>(size, 1), '\xFF');
        auto entry = EntryFor(kImploded, 0, w.Data(), expected);
        entry.uncompressed_size = static_cast<std::uint32_t>(size);
        const auto got = ExtractZip(entry);
        EXPECT_EQ(got.out, expected) << size;
    }
}

// Failures: each row once, with what is left in the stream and the codes
// OnError receives. The walk's OnEnd handler is assigned, so a CRC mismatch
// shows in CRC_PASS rather than as a report.
struct FailureCase {
    const char* what;
    std::uint16_t flags;
    std::string data;
    std::string out;
    std::int32_t uncompressed_size;
};

std::vector<FailureCase> FailureCases() {
    std::vector<FailureCase> cases;
    const auto with_trees = [](std::vector<int> length_tree) {
        BitWriter w;
        w.Bytes(length_tree);
        SixBitTree(w);
        return w.Data();
    };
    // 64 codes of 16 bits need 72 internal nodes; the tree has 127 nodes
    // below the root, 63 of them above the symbol range.
    cases.push_back({"64 lengths of 16 bits: more internal nodes than the tree holds", 0,
                     with_trees({3, 0xFF, 0xFF, 0xFF, 0xFF}), "", 10});
    cases.push_back({"three 1-bit codes: not prefix-free", 0, with_trees({2, 0x00, 0x00, 0x00}), "", 10});
    cases.push_back({"80 entries for the 64 length symbols", 0,
                     with_trees({4, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5}), "", 10});
    // An incomplete tree whose internal nodes run out exactly at the final
    // link of its last code (found among random descriptions): the leaf
    // would have been stored in node 63, which decoding reads as a symbol.
    cases.push_back({"internal nodes run out at the final link", 0,
                     with_trees({4, 0x47, 0xF7, 0xB6, 0xE7, 0xB8}), "", 10});
    {
        // A length tree of one 1-bit code: the bit 1 leads to an empty link.
        BitWriter w;
        w.Bytes({0, 0x00});
        SixBitTree(w);
        w.Put(1, 1).Put('A', 8);
        w.Put(0, 1).Put(0, 6); SixBit(w, 0);
        w.Put(1, 1);
        cases.push_back({"a code that reaches an empty link", 0, w.Data(), "A", 10});
    }
    // The data ends before a tree's count byte or inside its description:
    // the -1 of ReadBits counts as 255 bytes of 255 (16 codes of 16 bits
    // each), which no tree has room for.
    cases.push_back({"no data at all", 0, "", "", 10});
    cases.push_back({"the data ends inside the length tree", 0, std::string("\x03\xF5", 2), "", 10});
    cases.push_back({"the data ends inside the literal tree", kFlagLiteralTree, std::string("\x0F\xF7\xF7", 3), "", 10});
    cases.push_back({"the data ends before the distance tree", 0, std::string("\x03\xF5\xF5\xF5\xF5", 5), "", 10});
    return cases;
}

TEST(Explode, FailuresRaiseAmbiguousTree) {
    for (const auto& c : FailureCases()) {
        SCOPED_TRACE(c.what);
        auto entry = EntryFor(kImploded, c.flags, c.data, std::string(static_cast<std::size_t>(c.uncompressed_size), 'A'));
        const auto got = ExtractZip(entry);
        EXPECT_EQ(got.codes, std::vector<std::int32_t>{unzip::kMsgAmbiguousTree});
        EXPECT_FALSE(got.crc_pass);
        EXPECT_EQ(got.out, c.out);
    }
}

TEST(Explode, StreamRefusingBytesEndsWithWriteError) {
    REQUIRE_FIXTURES();
    // The stream takes 1000 bytes; the decoder's first window flush (32768
    // bytes) is refused, reported once, and not offered again.
    const auto got = ExtractFile(FixturesDir() / "zip-legacy" / "HWIMPODE.ZIP", "TESTDAT3.TXT", 1000);
    ASSERT_FALSE(got.codes.empty());
    EXPECT_EQ(got.codes.front(), unzip::kMsgWriteError);
    EXPECT_FALSE(got.crc_pass);
    EXPECT_TRUE(got.out.empty());
}

}  // namespace
