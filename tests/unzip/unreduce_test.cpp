// Unreduce (methods 2 to 5) through the whole reader. Info-ZIP unzip, 7z and
// libarchive refuse reduced entries, so the oracles are the original texts,
// the CRC-32 and hand-made streams whose output follows from the format.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unzip/legacy_streams.h"
#include "unzip/unreduce.h"

namespace {

using legacy_streams::BitWriter;
using legacy_streams::EntryFor;
using legacy_streams::ExtractFile;
using legacy_streams::ExtractZip;
using test_support::FixturesDir;

// Method of factor 1 to 4.
constexpr std::uint16_t Method(int factor) { return static_cast<std::uint16_t>(factor + 1); }

TEST(Unreduce, FixtureEntriesMatchTheirOriginals) {
    REQUIRE_FIXTURES();
    legacy_streams::ExpectFixtureEntriesMatchTheirOriginals(legacy_streams::Decoder::kUnreduce);
}

// Factors 1 to 3 have no real archive among the fixtures: the test-side
// reducer writes them (matches through the escape layer, follower sets).
TEST(Unreduce, EveryFactorRoundTrips) {
    REQUIRE_FIXTURES();
    // A text with runs of the escape byte, and binary data with matches
    // reaching across the whole window.
    std::string binary;
    std::mt19937 random(7);
    while (binary.size() < 6000) {
        if (binary.size() > 4200 && random() % 3 == 0) {
            const std::size_t back = 1 + random() % 4096, length = 3 + random() % 400;
            for (std::size_t i = 0; i < length; ++i) binary += binary[binary.size() - back];
        } else {
            for (int i = 0; i < 30; ++i) binary += static_cast<char>(random() % 7 == 0 ? 0x90 : random());
        }
    }
    const std::string texts[] = {
        test_support::ReadFile(FixturesDir() / "zip-legacy" / "TESTDAT1.TXT") + std::string(300, '\x90') +
            "\x90\x90x\x90",
        binary};
    for (const auto& text : texts) {
        for (int factor = 1; factor <= 4; ++factor) {
            SCOPED_TRACE("factor " + std::to_string(factor) + ", " + std::to_string(text.size()) + " bytes");
            const auto got = ExtractZip(EntryFor(Method(factor), 0, legacy_streams::Reduce(text, factor), text));
            EXPECT_TRUE(got.codes.empty());
            EXPECT_TRUE(got.crc_pass);
            EXPECT_EQ(got.out, text);
        }
    }
}

// 256 empty follower sets: the stream's bytes are then plain 8-bit values.
BitWriter EmptySets() {
    BitWriter w;
    for (int i = 0; i < 256; ++i) w.Put(0, 6);
    return w;
}

std::string Distinct(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 40);
    return s;
}

struct StreamCase {
    const char* what;
    int factor;
    std::string data;
    std::string expected;
    std::int32_t uncompressed_size;  // -1: the expected text's length
};

std::vector<StreamCase> EdgeCases() {
    std::vector<StreamCase> cases;
    {
        // The last symbol lies wholly in the last byte: it is decoded all the
        // same (the size, not the bytes left, ends the entry).
        BitWriter w = EmptySets();
        w.Bytes({'p', 'l', 'a', 'i', 'n'});
        cases.push_back({"empty follower sets: plain bytes", 4, w.Data(), "plain", -1});
    }
    {
        BitWriter w = EmptySets();
        w.Bytes({'a', 144, 0, 'b'});
        cases.push_back({"144 0 is one 144", 4, w.Data(), "a\x90" "b", -1});
    }
    {
        // 144, 0x23, 0x10 with factor 4: N = 3, D = 2 * 256 + 16 + 1 = 529.
        const std::string prefix = Distinct(600);
        BitWriter w = EmptySets();
        for (char c : prefix) w.Put(static_cast<unsigned char>(c), 8);
        w.Bytes({144, 0x23, 0x10});
        cases.push_back({"factor 4: 6 bytes from 529 back", 4, w.Data(), prefix + prefix.substr(600 - 529, 6), -1});
    }
    {
        // 144, 127, 5, 0 with factor 1: V = 127 is the mask, so one more
        // length byte; 127 + 5 + 3 = 135 bytes from distance 1.
        BitWriter w = EmptySets();
        w.Bytes({'z', 144, 127, 5, 0});
        cases.push_back({"factor 1: the extra length byte", 1, w.Data(), std::string(136, 'z'), -1});
    }
    {
        // Factor 2: V = 0x7F has the distance high bits 01 and the length 63,
        // the mask; extra length 0; D = 256 + 3 + 1 = 260.
        const std::string prefix = Distinct(300);
        BitWriter w = EmptySets();
        for (char c : prefix) w.Put(static_cast<unsigned char>(c), 8);
        w.Bytes({144, 0x7F, 0, 3});
        std::string expected = prefix;
        for (int i = 0; i < 66; ++i) expected += expected[expected.size() - 260];
        cases.push_back({"factor 2: length mask 63 and an overlapping copy", 2, w.Data(), expected, -1});
    }
    {
        BitWriter w = EmptySets();
        w.Bytes({144, 0x01, 0x04});  // factor 3: N = 1, D = 5, before the first byte
        cases.push_back({"a copy from before the start reads zeros", 3, w.Data(), std::string(4, '\0'), -1});
    }
    {
        // Follower sets: set 0 holds X Y Z (2-bit indexes), set 'Z' holds Q
        // (1-bit index); the others are empty. From last = 0: index 2 = Z,
        // then index 0 of set Z = Q, then the flag 1 and a raw 'R'.
        BitWriter w;
        for (int i = 255; i >= 0; --i) {
            if (i == 'Z') w.Put(1, 6).Put('Q', 8);
            else if (i == 0) w.Put(3, 6).Bytes({'X', 'Y', 'Z'});
            else w.Put(0, 6);
        }
        w.Put(0, 1).Put(2, 2);
        w.Put(0, 1).Put(0, 1);
        w.Put('R', 8);  // set Q is empty: 8 raw bits
        cases.push_back({"follower sets and their index widths", 4, w.Data(), "ZQR", -1});
    }
    {
        BitWriter w = EmptySets();
        w.Bytes({'a'});
        cases.push_back({"size 0 decodes nothing", 4, w.Data(), "", 0});
    }
    {
        // A count of 40 does not fit a set: its 40 followers are read and the
        // first 32 kept; the index is then 5 bits wide.
        BitWriter w;
        for (int i = 255; i >= 0; --i) {
            if (i != 0) { w.Put(0, 6); continue; }
            w.Put(40, 6);
            for (int k = 0; k < 40; ++k) w.Put(static_cast<std::uint32_t>('a' + k % 26), 8);
        }
        w.Put(0, 1).Put(31, 5);  // 'a' + 31 % 26 = 'f'
        w.Put('g', 8);           // set f is empty: 8 raw bits, in step after the 40
        cases.push_back({"a follower count above 32 is held at 32", 4, w.Data(), "fg", -1});
    }
    {
        // Set 0 holds three followers; an index of 3 selects an unfilled
        // slot, which yields 0.
        BitWriter w;
        for (int i = 255; i >= 0; --i) {
            if (i == 0) w.Put(3, 6).Bytes({'X', 'Y', 'Z'});
            else w.Put(0, 6);
        }
        w.Put(0, 1).Put(3, 2);
        cases.push_back({"a follower index past the count yields 0", 4, w.Data(), std::string(1, '\0'), -1});
    }
    {
        // Set 0 holds W X Y Z. Six literals 0 (flag 1, 8 bits) bring the
        // stream to one bit before its end; the flag 0 then asks for a 2-bit
        // index the data cannot give: the -1 counts by its low bits, 3 = Z,
        // and the entry ends with the data.
        BitWriter w;
        for (int i = 255; i >= 0; --i) {
            if (i == 0) w.Put(4, 6).Bytes({'W', 'X', 'Y', 'Z'});
            else w.Put(0, 6);
        }
        for (int i = 0; i < 6; ++i) w.Put(1, 1).Put(0, 8);
        w.Put(0, 1);
        cases.push_back({"the data ends at a follower index", 4, w.Data(), std::string(6, '\0') + "Z", 20});
    }
    {
        // Truncated: the size promises more than the data holds; decoding
        // ends after the step that met the end, whose -1 byte is 255.
        BitWriter w = EmptySets();
        w.Bytes({'a', 'b'});
        cases.push_back({"the data ends before the size", 4, w.Data(), "ab\xFF", 100});
    }
    return cases;
}

TEST(Unreduce, HandMadeStreams) {
    for (const auto& c : EdgeCases()) {
        SCOPED_TRACE(c.what);
        auto entry = EntryFor(Method(c.factor), 0, c.data, c.expected);
        if (c.uncompressed_size >= 0) entry.uncompressed_size = static_cast<std::uint32_t>(c.uncompressed_size);
        const auto got = ExtractZip(entry);
        EXPECT_TRUE(got.codes.empty()) << "unreduce reports nothing of its own";
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(got.out, c.expected);
    }
}

TEST(Unreduce, FollowerBitsAreTheBitsOfCountLessOne) {
    // Each width against the largest index it must carry (n - 1).
    for (std::uint16_t n = 1; n <= 63; ++n) {
        const int width = unzip::FollowerBits(n);
        const int wanted = n > 32 ? 6 : std::max(1, 32 - __builtin_clz(static_cast<unsigned>(n - 1) | 1u));
        EXPECT_EQ(width, wanted) << "n = " << n;
        if (n <= 32) {
            EXPECT_LT(n - 1, 1 << width);
        }
    }
}

}  // namespace
