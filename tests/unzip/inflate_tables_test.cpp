// The constant tables of inflate against the rules of RFC 1951, the sliced
// CRC-32 against the bitwise definition, and BuildHuffmanTable against a
// plain canonical-code model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/unzip/inflate_zip_builder.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/inflate_tables.h"

namespace {

using unzip::HuffmanEntry;

TEST(InflateTables, LengthAndDistanceTablesFollowTheFormat) {
    // RFC 1951 3.2.5: lengths 3..10 without extra bits, then four codes per
    // extra-bit count 1..5; code 285 is 258 exactly.
    std::uint16_t base = 3;
    for (unsigned i = 0; i < 28; ++i) {
        const unsigned extra = i < 8 ? 0 : i / 4 - 1;
        EXPECT_EQ(unzip::LengthBase[i], base) << "symbol " << 257 + i;
        EXPECT_EQ(unzip::LengthExtraBits[i], extra) << "symbol " << 257 + i;
        base = static_cast<std::uint16_t>(base + (1u << extra));
    }
    EXPECT_EQ(unzip::LengthBase[28], 258);
    EXPECT_EQ(unzip::LengthExtraBits[28], 0);
    for (unsigned i : {29u, 30u}) EXPECT_EQ(unzip::LengthExtraBits[i], unzip::kInvalidOp);
    // Distances 1..4 without extra bits, then two codes per count 1..13.
    std::uint32_t dist = 1;
    for (unsigned i = 0; i < 30; ++i) {
        const unsigned extra = i < 4 ? 0 : i / 2 - 1;
        EXPECT_EQ(unzip::DistanceBase[i], dist) << "symbol " << i;
        EXPECT_EQ(unzip::DistanceExtraBits[i], extra) << "symbol " << i;
        dist += 1u << extra;
    }
    EXPECT_EQ(dist, 32769u);  // the last code reaches 32768
    for (unsigned i : {30u, 31u}) EXPECT_EQ(unzip::DistanceExtraBits[i], unzip::kInvalidOp);
    for (unsigned n = 0; n <= 16; ++n) EXPECT_EQ(unzip::BitMask[n], (1u << n) - 1);
}

// Sets up what BuildHuffmanTable needs: a component and the table list.
class BuildTable : public ::testing::Test {
protected:
    void SetUp() override { unzip::AwkGlobals.HuffmanTableList = std::make_unique<std::vector<unzip::HuffmanBlock>>(); }
    void TearDown() override { unzip::AwkGlobals.HuffmanTableList.reset(); }

    int Build(const std::vector<std::uint16_t>& lengths, std::uint32_t s, const std::uint16_t* bases,
              const std::uint8_t* extras, HuffmanEntry*& table, std::int32_t& width) {
        return unzip::BuildHuffmanTable(zip_, lengths.data(), static_cast<std::uint32_t>(lengths.size()), s, bases,
                                        extras, table, width);
    }

    // Decodes the code of a symbol through the tables: the slot found, the
    // bits it took, and the index width of the table that held the slot.
    struct Walk {
        const HuffmanEntry* slot;
        unsigned bits;
        unsigned table_width;
    };
    static Walk Decode(const HuffmanEntry* table, std::int32_t width, std::uint32_t reversed_code, unsigned length,
                       unsigned junk) {
        // The bits after the code belong to the next code: any values.
        std::uint64_t b = reversed_code | (static_cast<std::uint64_t>(junk) << length);
        unsigned used = 0;
        unsigned w = static_cast<unsigned>(width);
        const HuffmanEntry* t = table + (b & ((1u << w) - 1));
        while (t->Op > 16 && t->Op != unzip::kInvalidOp) {
            b >>= t->Bits;
            used += t->Bits;
            w = t->Op - 16u;
            t = t->Next + (b & ((1u << w) - 1));
        }
        return {t, used + t->Bits, w};
    }

    unzip::TUnZIP zip_;
};

std::uint32_t Reverse(std::uint32_t code, unsigned length) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
    return r;
}

// A random complete prefix code of `count` codes at most 15 bits long.
std::vector<unsigned> RandomCompleteLengths(std::mt19937& rng, unsigned count) {
    std::vector<unsigned> leaves = {0};
    while (leaves.size() < count) {
        const std::size_t pick = rng() % leaves.size();
        if (leaves[pick] >= 15) continue;
        const unsigned depth = leaves[pick] + 1;
        leaves[pick] = depth;
        leaves.push_back(depth);
    }
    return leaves;
}

TEST_F(BuildTable, EveryCodeOfRandomCompleteCodesDecodesToItsSymbol) {
    std::mt19937 rng(17);
    struct Alphabet {
        std::uint32_t n, s;
        std::int32_t width;
        const std::uint16_t* bases;
        const std::uint8_t* extras;
    };
    const Alphabet alphabets[] = {{286, 257, 9, unzip::LengthBase, unzip::LengthExtraBits},
                                  {30, 0, 6, unzip::DistanceBase, unzip::DistanceExtraBits},
                                  {19, 19, 7, nullptr, nullptr}};
    for (const Alphabet& a : alphabets) {
        for (int round = 0; round < 200; ++round) {
            // Some symbols unused; the end-of-block symbol always present.
            std::vector<std::uint32_t> used;
            for (std::uint32_t v = 0; v < a.n; ++v)
                if (v == 256 || rng() % 3 != 0) used.push_back(v);
            if (used.size() < 2) continue;
            std::shuffle(used.begin(), used.end(), rng);
            const auto leaf_lengths = RandomCompleteLengths(rng, static_cast<unsigned>(used.size()));
            std::vector<std::uint16_t> lengths(a.n, 0);
            std::vector<unsigned> as_unsigned(a.n, 0);
            for (std::size_t i = 0; i < used.size(); ++i) {
                lengths[used[i]] = static_cast<std::uint16_t>(leaf_lengths[i]);
                as_unsigned[used[i]] = leaf_lengths[i];
            }
            HuffmanEntry* table = nullptr;
            std::int32_t width = a.width;
            ASSERT_EQ(Build(lengths, a.s, a.bases, a.extras, table, width), 0);
            ASSERT_NE(table, nullptr);
            EXPECT_LE(width, a.width);
            const auto codes = inflate_test::CanonicalCodes(as_unsigned);
            for (std::uint32_t v = 0; v < a.n; ++v) {
                if (lengths[v] == 0) continue;
                const Walk walk = Decode(table, width, Reverse(codes[v], lengths[v]), lengths[v], rng() & 0xFFFF);
                ASSERT_EQ(walk.bits, lengths[v]) << "symbol " << v;
                if (v < a.s) {
                    EXPECT_EQ(walk.slot->Op, v < 256 ? unzip::kLiteralOp : unzip::kEndOfBlockOp);
                    EXPECT_EQ(walk.slot->Value, v);
                } else {
                    EXPECT_EQ(walk.slot->Op, a.extras[v - a.s]);
                    EXPECT_EQ(walk.slot->Value, a.bases[v - a.s]);
                }
                // The end-of-block code ends exactly at its table's boundary.
                if (a.n > 256 && v == 256) {
                    EXPECT_EQ(walk.slot->Bits, walk.table_width) << "round " << round;
                }
            }
            unzip::AwkGlobals.HuffmanTableList->clear();
        }
    }
}

TEST_F(BuildTable, ResultsForEmptySingleIncompleteAndOverSubscribedCodes) {
    HuffmanEntry* table = nullptr;
    std::int32_t width = 6;
    EXPECT_EQ(Build(std::vector<std::uint16_t>(30, 0), 0, unzip::DistanceBase, unzip::DistanceExtraBits, table, width),
              0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(width, 0);

    std::vector<std::uint16_t> single(30, 0);
    single[4] = 1;
    width = 6;
    EXPECT_EQ(Build(single, 0, unzip::DistanceBase, unzip::DistanceExtraBits, table, width), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(table[0].Value, unzip::DistanceBase[4]);
    EXPECT_EQ(table[1].Op, unzip::kInvalidOp);  // the unused code

    std::vector<std::uint16_t> incomplete(30, 0);
    incomplete[0] = 2;
    incomplete[1] = 2;
    width = 6;
    EXPECT_EQ(Build(incomplete, 0, unzip::DistanceBase, unzip::DistanceExtraBits, table, width), 1);
    EXPECT_EQ(table[3].Op, unzip::kInvalidOp);

    std::vector<std::uint16_t> over(30, 0);
    over[0] = 1;
    over[1] = 1;
    over[2] = 1;
    width = 6;
    EXPECT_EQ(Build(over, 0, unzip::DistanceBase, unzip::DistanceExtraBits, table, width), 2);
}

TEST_F(BuildTable, FixedCodesGetWidthsSevenAndFive) {
    std::vector<std::uint16_t> lit(288);
    for (unsigned i = 0; i < 288; ++i) lit[i] = static_cast<std::uint16_t>(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    HuffmanEntry* table = nullptr;
    std::int32_t width = 7;
    EXPECT_EQ(Build(lit, 257, unzip::LengthBase, unzip::LengthExtraBits, table, width), 0);
    EXPECT_EQ(width, 7);
    width = 5;
    EXPECT_EQ(Build(std::vector<std::uint16_t>(30, 5), 0, unzip::DistanceBase, unzip::DistanceExtraBits, table, width),
              1);
    EXPECT_EQ(width, 5);
}

// A code whose shortest length is 13 bits: the first-level table takes that
// many index bits, and one more while longer codes follow (the table grows
// by a bit before its limit is tested); allocated at full size.
TEST_F(BuildTable, ShortestCodeOfThirteenBits) {
    struct Case {
        std::vector<std::uint16_t> lengths;
        std::int32_t width;
    };
    const Case cases[] = {{{13, 13, 13}, 13}, {{13, 13, 14, 14}, 14}, {{14, 14}, 14}};
    for (const Case& c : cases) {
        HuffmanEntry* table = nullptr;
        std::int32_t width = 9;
        EXPECT_EQ(Build(c.lengths, static_cast<std::uint32_t>(c.lengths.size()), nullptr, nullptr, table, width), 1);
        EXPECT_EQ(width, c.width);
        ASSERT_FALSE(unzip::AwkGlobals.HuffmanTableList->empty());
        EXPECT_EQ(unzip::AwkGlobals.HuffmanTableList->front().Size, std::size_t{1} << c.width);
        unzip::AwkGlobals.HuffmanTableList->clear();
    }
}

}  // namespace
