// Unshrink (method 1) through the whole reader: real archives against their
// original texts and against Info-ZIP unzip and 7z, hand-made code streams
// for the format's corners, and every failure with the code OnError receives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unzip/legacy_streams.h"
#include "unzip/err_msgs.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/unshrink.h"

namespace {

using legacy_streams::BitWriter;
using legacy_streams::EntryFor;
using legacy_streams::ExtractFile;
using legacy_streams::ExtractZip;
using test_support::FixturesDir;

constexpr std::uint16_t kShrunk = 1;

TEST(Unshrink, FixtureEntriesMatchTheirOriginals) {
    REQUIRE_FIXTURES();
    legacy_streams::ExpectFixtureEntriesMatchTheirOriginals(legacy_streams::Decoder::kUnshrink);
}

TEST(Unshrink, FixtureEntriesMatchInfoZipAnd7z) {
    REQUIRE_FIXTURES();
    REQUIRE_COMMAND("unzip");
    REQUIRE_COMMAND("7z");
    legacy_streams::ExpectFixtureEntriesMatchInfoZipAnd7z(legacy_streams::Decoder::kUnshrink);
}

// Writes codes at the current width; the control sequences as the format has them.
class Codes {
public:
    Codes& operator()(std::uint32_t code) { bits_.Put(code, width_); return *this; }
    Codes& Widen() { (*this)(256)(1); ++width_; return *this; }
    Codes& PartialClear() { return (*this)(256)(2); }
    const std::string& Data() const { return bits_.Data(); }

private:
    BitWriter bits_;
    int width_ = 9;
};

struct StreamCase {
    const char* what;
    std::string data;
    std::string expected;
};

std::vector<StreamCase> EdgeCases() {
    std::vector<StreamCase> cases;
    cases.push_back({"65 then the undefined 257: 65 65, and 257 is now 65 65",
                     Codes()(65)(257)(257).Data(), "AAAAA"});
    cases.push_back({"256 1 widens the next code to 10 bits", Codes()(65).Widen()(66)(257).Data(), "ABAB"});
    // 257 = AB, 258 = BA, 259 = ABA; the clear frees 258 and 259 (and every
    // code never given out) but keeps 257, whose only child goes in the same
    // clear. The next string, AB, gets the lowest freed code, 258.
    cases.push_back({"a partial clear frees childless codes, the lowest comes back first",
                     Codes()(65)(66)(257)(65).PartialClear()(66)(258)(257).Data(), "ABABABABAB"});
    {
        // Four widenings to 13 bits, then 7935 strings fill codes 257 to 8191
        // (each is AA); after that nothing is added and decoding goes on.
        Codes c;
        c(65).Widen().Widen().Widen().Widen();
        for (int i = 0; i < 7935; ++i) c(65);
        c(66)(8191)(8191);
        cases.push_back({"a full table decodes on without adding strings", c.Data(),
                         std::string(7936, 'A') + "B" + "AAAA"});
    }
    return cases;
}

TEST(Unshrink, HandMadeStreams) {
    for (const auto& c : EdgeCases()) {
        SCOPED_TRACE(c.what);
        const auto got = ExtractZip(EntryFor(kShrunk, 0, c.data, c.expected));
        EXPECT_TRUE(got.codes.empty());
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(got.out, c.expected);
    }
}

// Failures: each row once, with the bytes decoded before it and the code
// OnError receives; unshrink reports and stops, nothing is raised.
struct FailureCase {
    const char* what;
    std::string data;
    std::string out;
    std::int32_t code;
};

std::vector<FailureCase> FailureCases() {
    using unzip::kMsgBadBlock;
    using unzip::kMsgInvalidCode;
    using unzip::kMsgStackOverflow;
    std::vector<FailureCase> cases;
    cases.push_back({"no first code", "", "", kMsgBadBlock});
    cases.push_back({"256 followed by 3", Codes()(65)(256)(3).Data(), "A", kMsgBadBlock});
    cases.push_back({"256 at the end of the data", Codes()(65)(256).Data(), "A", kMsgBadBlock});
    cases.push_back({"a 14-bit code above 8191 after five widenings",
                     Codes()(65).Widen().Widen().Widen().Widen().Widen()(8192).Data(), "A", kMsgInvalidCode});
    cases.push_back({"a widening past 16 bits",
                     Codes()(65).Widen().Widen().Widen().Widen().Widen().Widen().Widen().Widen().Data(), "A",
                     kMsgBadBlock});
    // 258 is defined as BB and freed by the clear with 257; then 257 gets
    // the parent 258, which has none: expanding 257 would end on code -1.
    cases.push_back({"a string whose prefix was freed by a partial clear",
                     Codes()(65)(66)(258).PartialClear()(65)(257).Data(), "ABBBA", kMsgInvalidCode});
    cases.push_back({"a first code above 256 named again", Codes()(300)(300).Data(), ",", kMsgInvalidCode});
    // old is 257 when the clear frees it; the next string is then given the
    // lowest freed code, 257 itself, as its own parent.
    cases.push_back({"an entry that is its own parent", Codes()(65)(66)(257).PartialClear()(65)(257).Data(),
                     "ABABA", kMsgStackOverflow});
    return cases;
}

TEST(Unshrink, FailuresAreReported) {
    for (const auto& c : FailureCases()) {
        SCOPED_TRACE(c.what);
        const auto got = ExtractZip(EntryFor(kShrunk, 0, c.data, c.out + "?"));
        EXPECT_EQ(got.codes, std::vector<std::int32_t>{c.code});
        EXPECT_FALSE(got.crc_pass);
        EXPECT_EQ(got.out, c.out);
    }
}

// Decoding copies strings from the output where it can; walking the parent
// links alone must give the same bytes and the same reports, for real data,
// for every stream above and for random code streams full of partial clears,
// undefined and freed codes.
legacy_streams::Extraction Decode(const std::string& data, bool copies, bool clear_scans = false) {
    unzip::SetUnshrinkStringCopies(copies);
    unzip::SetUnshrinkClearScans(clear_scans);
    auto got = ExtractZip(EntryFor(kShrunk, 0, data, ""));
    unzip::SetUnshrinkStringCopies(true);
    unzip::SetUnshrinkClearScans(false);
    return got;
}

TEST(Unshrink, StringCopiesGiveWhatTheLinksSpell) {
    std::vector<std::string> streams;
    for (const auto& c : EdgeCases()) streams.push_back(c.data);
    for (const auto& c : FailureCases()) streams.push_back(c.data);
    if (!FixturesDir().empty()) {
        // hwzip's shrunk TESTDAT3.TXT, with two partial clears.
        const auto got = ExtractFile(FixturesDir() / "zip-legacy" / "HWSHRINK.ZIP", "TESTDAT3.TXT");
        unzip::SetUnshrinkStringCopies(false);
        const auto walked = ExtractFile(FixturesDir() / "zip-legacy" / "HWSHRINK.ZIP", "TESTDAT3.TXT");
        unzip::SetUnshrinkStringCopies(true);
        EXPECT_EQ(got.out, walked.out);
        EXPECT_EQ(got.codes, walked.codes);
    }
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        Codes c;
        int width = 9, defined = 257;
        for (int i = 0; i < 600; ++i) {
            const auto roll = random() % 100;
            if (roll < 3) {
                c.PartialClear();
                defined = 257 + static_cast<int>(random() % 40);
            } else if (roll < 4 && width < 13) {
                c.Widen();
                ++width;
            } else if (roll < 30) {
                c(static_cast<std::uint32_t>(defined + static_cast<int>(random() % 3) - 1));  // around the next code
            } else if (roll < 70) {
                c(static_cast<std::uint32_t>(257 + random() % static_cast<unsigned>(defined - 256)));
                ++defined;
            } else {
                c(static_cast<std::uint32_t>(random() % 256));
                ++defined;
            }
        }
        streams.push_back(c.Data());
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i));
        const auto copied = Decode(streams[i], true);
        const auto walked = Decode(streams[i], false);
        ASSERT_EQ(copied.out, walked.out);
        ASSERT_EQ(copied.codes, walked.codes);
        // The partial clear from the code sets against the one that looks at
        // every entry, on the same streams.
        const auto scanned = Decode(streams[i], false, true);
        ASSERT_EQ(scanned.out, walked.out);
        ASSERT_EQ(scanned.codes, walked.codes);
    }
}

// The code table after every step of random definitions and partial clears,
// with the clear from the code sets and with the clear that looks at every
// entry. The parents include codes not defined (whose child counts a damaged
// stream can raise) and codes freed by a clear; children are freed in later
// clears than their parents' last use, and some clears free nothing new.
TEST(Unshrink, PartialClearFromTheSetsIsTheScanningClear) {
    struct Step {
        bool clear;
        std::int32_t parent;
        std::uint8_t c;
    };
    std::mt19937 random(17);
    std::vector<Step> steps;
    for (int i = 0; i < 30000; ++i) {
        const auto roll = random() % 1000;
        if (roll < 4) {
            steps.push_back({true, 0, 0});
        } else {
            const std::int32_t parent = roll < 600 ? static_cast<std::int32_t>(random() % 256)
                                        : roll < 990 ? static_cast<std::int32_t>(257 + random() % 1500)
                                                     : static_cast<std::int32_t>(random() % 8192);
            steps.push_back({false, parent, static_cast<std::uint8_t>(random())});
        }
    }
    const auto run = [&](bool scans) {
        unzip::SetUnshrinkClearScans(scans);
        unzip::TUnZIP component;
        EXPECT_TRUE(unzip::UnshrinkSetup(component));
        std::vector<std::uint64_t> trace;
        std::uint64_t table_hash = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].clear)
                unzip::UnshrinkPartialClear();
            else
                unzip::UnshrinkAddEntry(steps[i].parent, steps[i].c);
            trace.push_back(static_cast<std::uint64_t>(unzip::UnshrinkNextFreeCode() + 1) << 16 |
                            unzip::AwkGlobals.ShrinkFreeNext);
            if (steps[i].clear || i % 997 == 0) {
                table_hash = 0;
                for (int code = 0; code < unzip::kShrinkTableSize; ++code) {
                    const auto& e = unzip::AwkGlobals.ShrinkTable[code];
                    table_hash = table_hash * 1000003u + static_cast<std::uint64_t>(e.Parent + 1) * 65536u * 256u +
                                 static_cast<std::uint64_t>(e.LastCharacter) * 65536u + e.ChildCount;
                }
                trace.push_back(table_hash);
            }
        }
        unzip::FreeUnshrinkTables();
        unzip::SetUnshrinkClearScans(false);
        return trace;
    };
    const auto from_sets = run(false);
    const auto scanned = run(true);
    ASSERT_EQ(from_sets.size(), scanned.size());
    for (std::size_t i = 0; i < from_sets.size(); ++i) ASSERT_EQ(from_sets[i], scanned[i]) << "at trace entry " << i;
}

}  // namespace
