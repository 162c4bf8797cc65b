// Inflate through the whole reader: hand-made streams for the edge cases and
// every failure, the short end-of-block codes at the end of the data, real
// streams of real encoders, and the fast ways against the careful way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/test_support.h"
#include "tests/unzip/inflate_zip_builder.h"
#include "unzip/AwkGbls.h"
#include "unzip/Inflat.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"

namespace {

namespace fs = std::filesystem;
using namespace inflate_test;

constexpr std::int32_t kCrcFailed = unzip::kMsgCrcFailed;

// What one extraction showed an observer, in order.
struct Extraction {
    std::string out;
    std::vector<std::int32_t> errors;  // OnError codes, in order
    std::string log;                   // every event with the stream size at that moment
    bool crc_pass = false;
    bool ended = false;                // OnEnd fired
    bool cancelled = false;
};

struct ExtractOptions {
    std::string password;
    unzip::TProgressNotify notify = unzip::Ten;
    int cancel_at_report = 0;            // sets Cancel in the n-th OnProgress (0: never)
    std::size_t limit = platform::MemoryStream::kUnlimited;
    bool fast = true;
    std::string entry = "*.*";
};

// Restores the fast ways whatever a test did.
struct FastPathGuard {
    ~FastPathGuard() { unzip::SetInflateFastPath(true); }
};

Extraction Extract(const fs::path& archive, const ExtractOptions& options = {}) {
    FastPathGuard guard;
    unzip::SetInflateFastPath(options.fast);
    Extraction result;
    platform::MemoryStream stream(options.limit);
    unzip::TUnZIP zip;
    if (!options.password.empty()) zip.SetPasswords({options.password});
    zip.SetProgressNotify(options.notify);
    int reports = 0;
    zip.SetOnProgress([&](unzip::TZipCommon& sender, const std::string&, std::uint8_t percent) {
        result.log += "progress " + std::to_string(percent) + " at " + std::to_string(stream.Size()) + "\n";
        if (++reports == options.cancel_at_report) sender.SetCancel(true);
    });
    zip.SetOnError([&](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&,
                       std::int32_t code) {
        result.errors.push_back(code);
        result.log += "error " + std::to_string(code) + " at " + std::to_string(stream.Size()) + "\n";
    });
    zip.SetOnEnd([&](unzip::TZipCommon&, const std::string&, bool pass) {
        result.crc_pass = pass;
        result.ended = true;
        result.log += std::string("end ") + (pass ? "pass" : "fail") + "\n";
    });
    zip.SetArchiveFile(archive.string());
    zip.ExtractToStream(options.entry, &stream);
    result.cancelled = zip.Cancel;
    result.out.assign(stream.View());
    return result;
}

// The same extraction the careful way, then by the fast loop (options.fast
// is left true, as the fast run had it).
std::pair<Extraction, Extraction> CarefulAndFast(const fs::path& archive, ExtractOptions& options) {
    options.fast = false;
    Extraction careful = Extract(archive, options);
    options.fast = true;
    Extraction fast = Extract(archive, options);
    return {std::move(careful), std::move(fast)};
}

// Errors other than the walk's CRC report, which follows every broken entry.
std::vector<std::int32_t> DecoderErrors(const Extraction& e) {
    std::vector<std::int32_t> codes;
    for (std::int32_t c : e.errors)
        if (c != kCrcFailed) codes.push_back(c);
    return codes;
}

std::string Hex(const std::string& bytes) {
    std::ostringstream s;
    for (unsigned char c : bytes) s << std::hex << (c >> 4) << (c & 15) << ' ';
    return s.str();
}

// Pseudo-text with long and short repeats and a binary stretch, made from a
// fixed seed so that every run sees the same bytes.
std::string SampleData(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"the", "dictionary", "word", "page", "of", "and", "translation",
                                        "русский", "\\par ", "{\\b ", "}", "abbreviation", "\r\n", "a", "to"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        const unsigned pick = rng() % 100;
        if (pick < 85) {
            s += words[rng() % (sizeof words / sizeof *words)];
            s += ' ';
        } else if (pick < 95 && s.size() > 300) {
            const std::size_t from = s.size() - 1 - rng() % std::min<std::size_t>(s.size() - 1, 30000);
            s += s.substr(from, 3 + rng() % 200);
        } else {
            for (int i = 0; i < 40; ++i) s.push_back(static_cast<char>(rng()));
        }
    }
    s.resize(size);
    return s;
}

fs::path WriteZip(const test_support::TempDir& dir, const std::string& name, const std::string& zip) {
    const fs::path path = dir / name;
    test_support::WriteFile(path, zip);
    return path;
}

// --- the edge cases ------------------------------------------------------------

struct EdgeCase {
    const char* what;
    std::string stream;
    std::string expected;
    std::vector<std::int32_t> errors;  // decoder errors, in order
    bool cancelled = false;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::vector<EdgeCase> EdgeCases() {
    std::vector<EdgeCase> cases;
    using unzip::kMsgBadBlock;
    using unzip::kMsgIncompleteCodeSet;

    cases.push_back({"two-byte empty fixed block 03 00", std::string("\x03\x00", 2), "", {}});
    cases.push_back({"five-byte stored block", std::string("\x01\x05\x00\xFA\xFF" "hello", 10), "hello", {}});
    cases.push_back({"stored block with a bad complement",
                     std::string("\x01\x05\x00\xFB\xFF" "hello", 10), "", {kMsgBadBlock}, true});
    cases.push_back({"block type 3", std::string("\x07\x00", 2), "", {kMsgBadBlock}});
    {
        BitWriter w;
        FixedBlock(w, true, {Lit('x'), Match(258, 1), End()});
        cases.push_back({"length 258 at distance 1", w.Finish(), Repeat('x', 259), {}});
    }
    {
        // 40000 bytes leave the window position at 7232; distance 10000 then
        // reads from position 30000 onwards.
        const std::string head = SampleData(40000, 7);
        BitWriter w;
        for (std::size_t at = 0; at < head.size(); at += 20000) StoredBlock(w, false, head.substr(at, 20000));
        // 300 bytes from distance 10000 (a pair copies at most 258)
        std::vector<Symbol> symbols = {Match(258, 10000), Match(42, 10000),
                                       // source wraps: from 100 bytes before the window's end
                                       Match(258, 7532 + 100)};
        // destination reaches the window's end: 7532 + 258 = 7790; fill to 32700
        for (int i = 0; i < 24910; ++i) symbols.push_back(Lit('a' + i % 26));
        symbols.push_back(Match(258, 1000));  // 32700 .. 32958 crosses the end
        symbols.push_back(Match(200, 32768)); // the longest distance
        symbols.push_back(End());
        FixedBlock(w, true, symbols);
        std::string expected = head;
        Expand(expected, symbols);
        cases.push_back({"window-boundary copies after 40000 bytes", w.Finish(), expected, {}});
    }
    {
        // Copies against the byte-by-byte definition: every distance 1..40
        // with lengths 3..60 (patterns that overlap their own output), then,
        // past one window, sources just ahead of the destination in the
        // window (distances 32768 - 1 .. 32768 - 20).
        std::vector<Symbol> symbols;
        for (unsigned i = 0; i < 64; ++i) symbols.push_back(Lit('A' + i % 50));
        for (unsigned distance = 1; distance <= 40; ++distance)
            for (unsigned length = 3; length <= 60; length += 7) symbols.push_back(Match(length, distance));
        std::string produced;
        Expand(produced, symbols);
        std::mt19937 rng(8);
        while (produced.size() < 33000) {
            const Symbol lit = Lit(rng() % 256);
            symbols.push_back(lit);
            Expand(produced, {lit});
        }
        for (unsigned gap = 1; gap <= 20; ++gap) {
            const Symbol m = Match(3 + (gap * 13) % 256, 32768 - gap);
            symbols.push_back(m);
            Expand(produced, {m});
        }
        symbols.push_back(End());
        BitWriter w;
        FixedBlock(w, true, symbols);
        cases.push_back({"copies of every short distance and of sources just ahead", w.Finish(), produced, {}});
    }
    {
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 2;
        lit.push_back(2);  // symbol 257: length 3
        std::vector<unsigned> dist = {1};
        BitWriter w;
        const std::vector<Symbol> symbols = {Lit('a'), Match(3, 1), Lit('a'), End()};
        DynamicBlock(w, true, lit, dist, symbols);
        cases.push_back({"one distance code of length 1", w.Finish(), "aaaaa", {}});
    }
    {
        std::vector<unsigned> lit(258, 0);
        lit['a'] = 1;
        lit[256] = 2;
        lit[257] = 2;
        BitWriter w;
        DynamicBlock(w, true, lit, {2, 2}, {Lit('a'), Match(3, 1), End()});
        cases.push_back({"two distance codes of length 2", w.Finish(), "", {kMsgIncompleteCodeSet}});
    }
    {
        // Distance code of 32 symbols, 30 and 31 among them.
        std::vector<unsigned> lit(258, 0);
        lit['a'] = 1;
        lit[256] = 2;
        lit[257] = 2;
        std::vector<unsigned> dist(32, 5);
        for (unsigned sym : {30u, 31u}) {
            BitWriter w;
            DynamicBlock(w, true, lit, dist, {Lit('a'), RawDistanceSymbol(3, sym), End()});
            cases.push_back({sym == 30 ? "dynamic distance symbol 30" : "dynamic distance symbol 31", w.Finish(),
                             "", {kMsgIncompleteCodeSet}});
        }
        for (unsigned sym : {30u, 31u}) {
            BitWriter w;
            FixedBlock(w, true, {Lit('a'), RawDistanceSymbol(3, sym), End()});
            cases.push_back({sym == 30 ? "fixed distance symbol 30" : "fixed distance symbol 31", w.Finish(), "",
                             {kMsgBadBlock}});
        }
    }
    {
        std::vector<unsigned> lit(288, 0);
        lit['a'] = 2;
        lit[256] = 2;
        lit[286] = 2;
        lit[287] = 2;
        for (unsigned sym : {286u, 287u}) {
            BitWriter w;
            DynamicBlock(w, true, lit, {1}, {Lit('a'), RawLiteralSymbol(sym), End()});
            cases.push_back({sym == 286 ? "dynamic literal/length symbol 286" : "dynamic literal/length symbol 287",
                             w.Finish(), "", {kMsgIncompleteCodeSet}});
            BitWriter f;
            FixedBlock(f, true, {Lit('a'), RawLiteralSymbol(sym), End()});
            cases.push_back({sym == 286 ? "fixed literal/length symbol 286" : "fixed literal/length symbol 287",
                             f.Finish(), "", {kMsgBadBlock}});
        }
    }
    {
        // Code-length symbol 16 first: three copies of the "previous" length 0.
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        std::vector<LengthOp> ops = {{16, 0}};  // lengths 0, 1, 2 are 0
        for (unsigned i = 3; i < 257; ++i) ops.push_back({lit[i]});
        ops.push_back({1});  // one distance code of length 1
        BitWriter w;
        DynamicHeader(w, true, 257, 1, DefaultCodeLengthLengths(), ops);
        SendSymbols(w, {Lit('a'), Lit('a'), End()}, lit, {1});
        cases.push_back({"repeat code 16 as the first code length", w.Finish(), "aa", {}});
    }
    {
        // The blocks' symbols in order, for the expected bytes.
        const std::vector<Symbol> b1 = {Lit('f'), Lit('1'), End()};
        const std::vector<Symbol> b2 = {Lit('f'), Lit('2'), Match(4, 2), End()};
        const std::vector<Symbol> b3 = {Lit('d'), Match(3, 3), End()};
        const std::vector<Symbol> b4 = {Lit('f'), Lit('3'), Match(5, 6), End()};
        BitWriter w;
        FixedBlock(w, false, b1);
        FixedBlock(w, false, b2);
        std::vector<unsigned> lit(258, 0);
        lit['d'] = 1;
        lit[256] = 2;
        lit[257] = 2;
        DynamicBlock(w, false, lit, {0, 0, 1}, b3);  // distance 3 is symbol 2
        FixedBlock(w, true, b4);
        std::string expected;
        for (const auto* block : {&b1, &b2, &b3, &b4}) Expand(expected, *block);
        cases.push_back({"two fixed blocks, a dynamic block, a fixed block", w.Finish(), expected, {}});
    }
    return cases;
}

TEST(InflateEdgeCases, DecodeAsTheFormatSays) {
    test_support::TempDir dir;
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.what);
        const fs::path zip = WriteZip(dir, "edge.zip", DeflatedZip(c.stream, c.expected));
        const Extraction e = Extract(zip);
        EXPECT_TRUE(e.out == c.expected) << e.out.size() << " bytes of " << c.expected.size() << ", stream "
                                         << Hex(c.stream.substr(0, 64));
        EXPECT_EQ(DecoderErrors(e), c.errors);
        EXPECT_EQ(e.cancelled, c.cancelled);
        if (c.errors.empty()) {
            EXPECT_TRUE(e.crc_pass);
        }
    }
}

TEST(InflateEdgeCases, EmptyFixedBlockReportsOneHundredPercent) {
    test_support::TempDir dir;
    const fs::path zip = WriteZip(dir, "empty.zip", DeflatedZip(std::string("\x03\x00", 2), ""));
    const Extraction e = Extract(zip);
    EXPECT_EQ(e.out, "");
    EXPECT_NE(e.log.find("progress 100"), std::string::npos) << e.log;
    EXPECT_TRUE(e.crc_pass);
}

// --- short end-of-block codes at the very end of the data ----------------------

// Streams whose last codes are followed by fewer bits than the table index
// width that looked them up: zlib decodes them; so must we.
struct ShortEndCase {
    std::string what;
    std::string stream;
    std::string expected;
};

std::vector<ShortEndCase> ShortEndCases() {
    std::vector<ShortEndCase> cases;
    for (unsigned lead = 0; lead < 8; ++lead) {
        std::vector<Symbol> prefix;
        for (unsigned i = 0; i < lead; ++i) prefix.push_back(Lit('a'));
        {
            // Distance look-up: the distance code is 6 bits wide at its
            // longest, the last distance code 1 bit, the end code 1 bit.
            std::vector<unsigned> lit(258, 0);
            lit[256] = 1;
            lit['a'] = 2;
            lit[257] = 2;
            const std::vector<unsigned> dist = {1, 2, 3, 4, 5, 6, 6};
            std::vector<Symbol> symbols = prefix;
            symbols.insert(symbols.begin(), Lit('a'));
            symbols.push_back(Match(3, 1));
            symbols.push_back(End());
            BitWriter w;
            DynamicBlock(w, true, lit, dist, symbols);
            std::string expected;
            Expand(expected, symbols);
            cases.push_back({"distance look-up, lead " + std::to_string(lead), w.Finish(), expected});
        }
        {
            // Sub-table look-up: a 1-bit end code caps the first-level table
            // at 1 bit; 'b' (2 bits) sits in a sub-table of up to 8 bits.
            std::vector<unsigned> lit(257, 0);
            lit[256] = 1;
            lit['b'] = 2;
            lit['c'] = 3;
            lit['~'] = 4;
            lit['}'] = 5;
            lit['|'] = 6;
            lit['{'] = 7;
            lit['z'] = 8;
            lit['y'] = 8;
            std::vector<Symbol> symbols;
            for (unsigned i = 0; i < lead; ++i) symbols.push_back(Lit('c'));
            symbols.push_back(Lit('b'));
            symbols.push_back(End());
            BitWriter w;
            DynamicBlock(w, true, lit, {1}, symbols);
            std::string expected;
            Expand(expected, symbols);
            cases.push_back({"sub-table look-up, lead " + std::to_string(lead), w.Finish(), expected});
        }
        {
            // Code-length look-up: a code-length code of up to 7 bits whose
            // last length is sent with a 1-bit code, then only the 1-bit end
            // code of an empty block.
            std::vector<unsigned> cl(19, 0);
            cl[0] = 1;  // the last lengths sent are zeros
            cl[1] = 2;
            cl[2] = 3;
            cl[3] = 4;
            cl[4] = 5;
            cl[5] = 6;
            cl[6] = 7;
            cl[7] = 7;
            std::vector<unsigned> lit(257, 0);
            lit[256] = 1;
            lit['a'] = 1;
            const std::vector<unsigned> dist = {0};
            BitWriter w;
            // lead varies the bit position: stored empty blocks shift nothing,
            // so lead fixed blocks with one literal each come first.
            std::string expected;
            for (unsigned i = 0; i < lead; ++i) {
                FixedBlock(w, false, {Lit('p'), End()});
                expected += 'p';
            }
            DynamicHeader(w, true, 257, 1, cl, PlainOps(lit, dist));
            SendSymbols(w, {End()}, lit, {1});
            cases.push_back({"code-length look-up, lead " + std::to_string(lead), w.Finish(), expected});
        }
    }
    return cases;
}

// Python's zlib, the oracle: every case must be a valid stream.
TEST(InflateShortEndCodes, StreamsAreValidForZlib) {
    REQUIRE_COMMAND("python3");
    test_support::TempDir dir;
    std::string script = "import zlib, sys\nbad = 0\n";
    int n = 0;
    for (const ShortEndCase& c : ShortEndCases()) {
        const std::string stream_file = "s" + std::to_string(n) + ".bin";
        const std::string expected_file = "e" + std::to_string(n) + ".bin";
        test_support::WriteFile(dir / stream_file, c.stream);
        test_support::WriteFile(dir / expected_file, c.expected);
        script += "d = zlib.decompressobj(-15)\n"
                  "out = d.decompress(open('" + stream_file + "','rb').read())\n"
                  "if not d.eof or out != open('" + expected_file + "','rb').read():\n"
                  "    print('" + c.what + "'); bad = 1\n";
        ++n;
    }
    script += "sys.exit(bad)\n";
    test_support::WriteFile(dir / "check.py", script);
    const auto r = test_support::Run({"python3", (dir / "check.py").string()}, {}, dir.Path());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST(InflateShortEndCodes, DecodeToTheEnd) {
    test_support::TempDir dir;
    for (const ShortEndCase& c : ShortEndCases()) {
        SCOPED_TRACE(c.what);
        const fs::path zip = WriteZip(dir, "short.zip", DeflatedZip(c.stream, c.expected));
        for (bool fast : {true, false}) {
            ExtractOptions options;
            options.fast = fast;
            const Extraction e = Extract(zip, options);
            EXPECT_EQ(e.out, c.expected) << Hex(c.stream);
            EXPECT_TRUE(e.errors.empty()) << e.log;
            EXPECT_TRUE(e.crc_pass);
        }
    }
}

// --- every failure, with the code OnError receives ------------------------------

struct FailureCase {
    const char* what;
    std::string stream;
    std::string claimed;               // the uncompressed bytes the archive claims
    std::vector<std::int32_t> errors;  // decoder errors, in order
    std::size_t limit = platform::MemoryStream::kUnlimited;
};

std::vector<FailureCase> FailureCases() {
    using unzip::kMsgBadBlock;
    using unzip::kMsgIncompleteCodeSet;
    using unzip::kMsgWriteError;
    std::vector<FailureCase> cases;
    cases.push_back({"block type 3 is raised", std::string("\x07", 1), "x", {kMsgBadBlock}});
    cases.push_back({"bad stored complement is reported", std::string("\x01\x01\x00\x00\x00x", 6), "x",
                     {kMsgBadBlock}});
    cases.push_back({"data ends in a block header (after a non-last block)", std::string("\x00\x00\x00\xFF\xFF", 5), "x",
                     {kMsgBadBlock}});
    cases.push_back({"data ends in a stored block", std::string("\x01\x05\x00\xFA\xFFhe", 7), "hello",
                     {kMsgBadBlock}});
    {
        BitWriter w;
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        DynamicBlock(w, true, lit, {1}, {Lit('a'), End()});
        std::string s = w.Finish();
        cases.push_back({"data ends in a code description", s.substr(0, 20), "a", {kMsgBadBlock}});
    }
    {
        BitWriter w;
        std::vector<Symbol> symbols;
        for (int i = 0; i < 50; ++i) symbols.push_back(Lit('a' + i % 7));
        symbols.push_back(End());
        FixedBlock(w, true, symbols);
        const std::string s = w.Finish();
        cases.push_back({"data ends in a fixed block: reported, then raised", s.substr(0, 20), "x",
                         {kMsgBadBlock, kMsgBadBlock}});
        BitWriter d;
        std::vector<unsigned> lit(257, 0);
        for (int i = 0; i < 7; ++i) lit['a' + i] = 3;
        lit[256] = 3;
        DynamicBlock(d, true, lit, {1}, symbols);
        const std::string ds = d.Finish();
        cases.push_back({"data ends in a dynamic block: reported, then raised", ds.substr(0, ds.size() - 8), "x",
                         {kMsgBadBlock, kMsgIncompleteCodeSet}});
    }
    {
        BitWriter w;
        FixedBlock(w, true, {Lit('a'), RawLiteralSymbol(287), End()});
        cases.push_back({"invalid code in a fixed block", w.Finish(), "a", {kMsgBadBlock}});
    }
    {
        std::vector<unsigned> lit(258, 0);
        lit['a'] = 1;
        lit[256] = 2;
        lit[257] = 2;
        BitWriter w;
        DynamicBlock(w, true, lit, {2, 2, 2, 0}, {Lit('a'), Match(3, 4), End()});
        // distance symbol 3 has no code; lengths 2, 2, 2 leave one 2-bit code free
        cases.push_back({"incomplete distance code", w.Finish(), "a", {kMsgIncompleteCodeSet}});
    }
    {
        std::vector<unsigned> lit(258, 0);
        lit['a'] = 1;
        lit[256] = 1;
        lit[257] = 2;
        BitWriter w;
        DynamicBlock(w, true, lit, {1}, {Lit('a'), End()});
        cases.push_back({"over-subscribed literal/length code", w.Finish(), "a", {kMsgIncompleteCodeSet}});
    }
    {
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 2;
        lit[256] = 2;
        BitWriter w;
        DynamicBlock(w, true, lit, {1}, {Lit('a'), End()});
        cases.push_back({"incomplete literal/length code", w.Finish(), "a", {kMsgIncompleteCodeSet}});
    }
    {
        std::vector<unsigned> lit(257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        std::vector<unsigned> cl = DefaultCodeLengthLengths();
        cl[18] = 0;  // 1/32 of the code space left unused
        BitWriter w;
        DynamicBlock(w, true, lit, {1}, {Lit('a'), End()}, cl);
        cases.push_back({"incomplete code-length code", w.Finish(), "a", {kMsgIncompleteCodeSet}});
        std::vector<unsigned> over = DefaultCodeLengthLengths();
        over[18] = 4;
        BitWriter o;
        DynamicBlock(o, true, lit, {1}, {Lit('a'), End()}, over);
        cases.push_back({"over-subscribed code-length code", o.Finish(), "a", {kMsgIncompleteCodeSet}});
    }
    {
        std::vector<LengthOp> ops;
        for (int i = 0; i < 250; ++i) ops.push_back({0});
        ops.push_back({18, 0});  // 11 zeros where 8 are left
        BitWriter w;
        DynamicHeader(w, true, 257, 1, DefaultCodeLengthLengths(), ops);
        cases.push_back({"repeat past the code lengths", w.Finish(), "x", {kMsgIncompleteCodeSet}});
    }
    {
        // A limit below one window: the first full window cannot be written.
        const std::string data = SampleData(40000, 3);
        BitWriter w;
        StoredBlock(w, true, data);
        cases.push_back({"write fails while a stored block fills the window", w.Finish(), data, {kMsgWriteError},
                         1000});
        BitWriter f;
        std::vector<Symbol> symbols;
        for (unsigned char c : data) symbols.push_back(Lit(c));
        symbols.push_back(End());
        FixedBlock(f, true, symbols);
        // The refusal is the one report: the block it cuts is not reported
        // as damaged.
        cases.push_back({"write fails while fixed codes fill the window", f.Finish(), data, {kMsgWriteError}, 1000});
        std::vector<unsigned> lit(257, 9);
        for (unsigned i = 0; i < 255; ++i) lit[i] = 8;  // 255/256 + 2/512 = complete
        lit[255] = 9;
        lit[256] = 9;
        BitWriter d;
        DynamicBlock(d, true, lit, {1}, symbols);
        cases.push_back({"write fails while dynamic codes fill the window", d.Finish(), data, {kMsgWriteError},
                         1000});
    }
    return cases;
}

TEST(InflateFailures, EachRowGivesItsCode) {
    test_support::TempDir dir;
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.what);
        const fs::path zip = WriteZip(dir, "fail.zip", DeflatedZip(c.stream, c.claimed));
        for (bool fast : {true, false}) {
            ExtractOptions options;
            options.fast = fast;
            options.limit = c.limit;
            const Extraction e = Extract(zip, options);
            EXPECT_EQ(DecoderErrors(e), c.errors) << e.log;
            EXPECT_FALSE(e.crc_pass);
        }
    }
}

// --- real streams of real encoders ---------------------------------------------

// Extracts every archive of a folder, plain and encrypted, and compares.
void ExpectIdentical(const fs::path& archive, const std::string& expected, const std::string& password = {}) {
    ExtractOptions options;
    options.password = password;
    const Extraction e = Extract(archive, options);
    EXPECT_TRUE(e.out == expected) << archive.filename() << ": " << e.out.size() << " of " << expected.size()
                                   << " bytes, " << e.log;
    EXPECT_TRUE(e.crc_pass) << archive.filename();
    EXPECT_TRUE(e.errors.empty()) << archive.filename() << " " << e.log;
}

// Python's zlib at every level and strategy, window bits 9..15, memory
// levels 1 and 9; each raw stream wrapped into a plain and an encrypted entry.
TEST(InflateRealStreams, PythonZlibEverySetting) {
    REQUIRE_COMMAND("python3");
    test_support::TempDir dir;
    const std::string data = SampleData(70000, 11);
    test_support::WriteFile(dir / "data.bin", data);
    test_support::WriteFile(dir / "make.py",
                            "import zlib\n"
                            "data = open('data.bin','rb').read()\n"
                            "strategies = {'default': zlib.Z_DEFAULT_STRATEGY, 'filtered': zlib.Z_FILTERED,\n"
                            "  'huffman': zlib.Z_HUFFMAN_ONLY, 'rle': zlib.Z_RLE, 'fixed': zlib.Z_FIXED}\n"
                            "for level in range(10):\n"
                            "  for name, strategy in strategies.items():\n"
                            "    for wbits in range(9, 16):\n"
                            "      for mem in (1, 9):\n"
                            "        c = zlib.compressobj(level, zlib.DEFLATED, -wbits, mem, strategy)\n"
                            "        s = c.compress(data) + c.flush()\n"
                            "        open('z-%d-%s-%d-%d.deflate' % (level, name, wbits, mem), 'wb').write(s)\n");
    test_support::Shell("python3 make.py", dir.Path());
    int streams = 0;
    for (const auto& item : fs::directory_iterator(dir.Path())) {
        if (item.path().extension() != ".deflate") continue;
        const std::string stream = test_support::ReadFile(item.path());
        const std::string stem = item.path().stem().string();
        // Every tenth stream also goes through an encrypted entry.
        const bool encrypt = streams++ % 10 == 0;
        const fs::path zip = WriteZip(dir, stem + ".zip", DeflatedZip(stream, data, encrypt ? "73064918250462839157" : ""));
        SCOPED_TRACE(stem);
        ExpectIdentical(zip, data, encrypt ? "73064918250462839157" : "");
        fs::remove(zip);
    }
    EXPECT_GT(streams, 0);
}

std::string MakeRealData(const test_support::TempDir& dir) {
    std::string data = SampleData(300000, 5);
    test_support::WriteFile(dir / "page.rtf", data);
    return data;
}

TEST(InflateRealStreams, InfoZipEveryLevel) {
    REQUIRE_COMMAND("zip");
    test_support::TempDir dir;
    const std::string data = MakeRealData(dir);
    for (int level = 1; level <= 9; ++level) {
        for (const std::string password : {"", "secret-73064918250462839157"}) {
            SCOPED_TRACE("zip -" + std::to_string(level) + (password.empty() ? "" : " -P"));
            const std::string name = "z" + std::to_string(level) + (password.empty() ? "" : "e") + ".zip";
            test_support::Shell("zip -q -" + std::to_string(level) + (password.empty() ? "" : " -P " + password) +
                                    " " + name + " page.rtf",
                                dir.Path());
            ExpectIdentical(dir / name, data, password);
        }
    }
}

TEST(InflateRealStreams, SevenZipDeflate) {
    REQUIRE_COMMAND("7z");
    test_support::TempDir dir;
    const std::string data = MakeRealData(dir);
    for (int level : {1, 5, 9}) {
        for (const std::string password : {"", "seven"}) {
            SCOPED_TRACE("7z -mx=" + std::to_string(level) + (password.empty() ? "" : " -p"));
            const std::string name = "s" + std::to_string(level) + (password.empty() ? "" : "e") + ".zip";
            test_support::Shell("7z a -bd -bso0 -tzip -mm=Deflate -mx=" + std::to_string(level) +
                                    (password.empty() ? "" : " -mem=ZipCrypto -p" + password) + " " + name +
                                    " page.rtf",
                                dir.Path());
            ExpectIdentical(dir / name, data, password);
        }
    }
}

TEST(InflateRealStreams, Zopfli) {
    REQUIRE_COMMAND("zopfli");
    test_support::TempDir dir;
    const std::string data = SampleData(60000, 9);
    test_support::WriteFile(dir / "page.rtf", data);
    test_support::Shell("zopfli --deflate --i5 page.rtf", dir.Path());
    const std::string stream = test_support::ReadFile(dir / "page.rtf.deflate");
    for (const std::string password : {"", "zop"}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        ExpectIdentical(WriteZip(dir, "zopfli.zip", DeflatedZip(stream, data, password)), data, password);
    }
}

// The whole Mueller dictionary text (Debian mueller7-dict), where installed.
TEST(InflateRealStreams, MuellerDictionaryText) {
    const std::optional<test_support::MuellerSource> mueller = test_support::FindMueller();
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    const fs::path dict = mueller->dict;
    REQUIRE_COMMAND("zip");
    test_support::TempDir dir;
    test_support::Shell("gzip -dc " + dict.string() + " > mueller7.dict", dir.Path());
    const std::string data = test_support::ReadFile(dir / "mueller7.dict");
    test_support::Shell("zip -q -9 -P 73064918250462839157 m.zip mueller7.dict", dir.Path());
    ExpectIdentical(dir / "m.zip", data, "73064918250462839157");
}

// --- the fast ways change nothing an observer can see ----------------------------

// Streams that exercise every fast way: long dynamic streams crossing input
// refills (32768 bytes), stored blocks, fixed blocks, encryption; a truncated
// and a corrupted stream, where the failure point must be the same too.
TEST(InflateFastPath, SameOutputProgressAndErrorsAsTheCarefulWay) {
    REQUIRE_COMMAND("python3");
    test_support::TempDir dir;
    const std::string data = SampleData(200000, 21);
    test_support::WriteFile(dir / "data.bin", data);
    test_support::WriteFile(dir / "make.py",
                            "import zlib\n"
                            "data = open('data.bin','rb').read()\n"
                            "def raw(level, strategy=zlib.Z_DEFAULT_STRATEGY):\n"
                            "  c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)\n"
                            "  return c.compress(data) + c.flush()\n"
                            "open('l9.deflate','wb').write(raw(9))\n"
                            "open('l1.deflate','wb').write(raw(1))\n"
                            "open('l0.deflate','wb').write(raw(0))\n"
                            "open('fixed.deflate','wb').write(raw(6, zlib.Z_FIXED))\n"
                            "c = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
                            "s = b''.join(c.compress(data[i:i+5000]) + c.flush(zlib.Z_FULL_FLUSH) for i in range(0, len(data), 5000))\n"
                            "open('flushed.deflate','wb').write(s + c.flush())\n");
    test_support::Shell("python3 make.py", dir.Path());

    struct Archive {
        std::string name;
        std::string password;
    };
    std::vector<Archive> archives;
    for (const char* stem : {"l9", "l1", "l0", "fixed", "flushed"}) {
        const std::string stream = test_support::ReadFile(dir / (std::string(stem) + ".deflate"));
        WriteZip(dir, std::string(stem) + ".zip", DeflatedZip(stream, data));
        archives.push_back({std::string(stem) + ".zip", ""});
        if (std::string(stem) == "l9") {
            WriteZip(dir, "l9e.zip", DeflatedZip(stream, data, "pw"));
            archives.push_back({"l9e.zip", "pw"});
            WriteZip(dir, "cut.zip", DeflatedZip(stream.substr(0, stream.size() * 2 / 3), data));
            archives.push_back({"cut.zip", ""});
            std::string broken = stream;
            broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5A);
            WriteZip(dir, "broken.zip", DeflatedZip(broken, data));
            archives.push_back({"broken.zip", ""});
        }
    }
    for (const Archive& a : archives) {
        for (unzip::TProgressNotify notify : {unzip::Five, unzip::Ten, unzip::TwentyFive}) {
            for (int cancel_at : {0, 1, 2, 4}) {
                SCOPED_TRACE(a.name + " notify " + std::to_string(notify) + " cancel at " + std::to_string(cancel_at));
                ExtractOptions options;
                options.password = a.password;
                options.notify = notify;
                options.cancel_at_report = cancel_at;
                const auto [careful, fast] = CarefulAndFast(dir / a.name, options);
                EXPECT_EQ(fast.log, careful.log);
                EXPECT_TRUE(fast.out == careful.out);
                EXPECT_EQ(fast.cancelled, careful.cancelled);
                // The progress of an undisturbed extraction: every step, then 100.
                if (cancel_at == 0 && a.name != "cut.zip" && a.name != "broken.zip") {
                    EXPECT_TRUE(careful.out == data);
                    EXPECT_NE(careful.log.find("progress 100"), std::string::npos);
                }
            }
        }
    }
}

// The fast loop's margins at their exact boundaries. The loop stops where a
// pass could run past the window being filled, and the window is written
// after the pass that reaches its end; a match of 258 bytes then ends at
// every offset just before, at and just after that end, for the first window,
// for the eighth (after which the history moves down in the array) and the
// ninth. Random literals of 8 and 9 bits put the refills at every bit offset
// and the loop's 16-byte input margin at every position against the input
// refills and the progress reports (every 5 % or 25 % of the data).
TEST(InflateFastPath, MarginsAtTheirExactBoundaries) {
    test_support::TempDir dir;
    std::mt19937 random(5);
    for (const std::size_t windows : {std::size_t{1}, std::size_t{8}, std::size_t{9}}) {
        for (int offset = -262; offset <= 262; offset += (offset > -250 && offset < -10) || offset > 12 ? 9 : 1) {
            std::vector<Symbol> symbols;
            const std::size_t before = windows * 32768 + static_cast<std::size_t>(offset) - 258;
            for (std::size_t i = 0; i < before; ++i) symbols.push_back(Lit(random() & 0xFF));
            symbols.push_back(Match(258, 1 + random() % 300));
            // The farthest distance the output allows, up to 32768.
            symbols.push_back(Match(3 + random() % 20, static_cast<unsigned>(std::min<std::size_t>(32768, before + 258))));
            for (int i = 0; i < 40; ++i) symbols.push_back(Lit(random() & 0xFF));
            symbols.push_back(End());
            BitWriter w;
            FixedBlock(w, true, symbols);
            std::string plain;
            Expand(plain, symbols);
            const fs::path zip = WriteZip(dir, "margin.zip", DeflatedZip(w.Finish(), plain));
            for (unzip::TProgressNotify notify : {unzip::Five, unzip::TwentyFive}) {
                SCOPED_TRACE(std::to_string(windows) + " windows, match ending " + std::to_string(offset) +
                             " from the end, notify " + std::to_string(notify));
                ExtractOptions options;
                options.notify = notify;
                const auto [careful, fast] = CarefulAndFast(zip, options);
                ASSERT_EQ(fast.log, careful.log);
                ASSERT_TRUE(fast.out == plain);
                ASSERT_TRUE(careful.out == plain);
            }
        }
    }
}

// Passes that take the most bits a pass of the fast loop can take: two
// literals of 15-bit codes, a length of a 15-bit code with 5 extra bits and a
// distance of a 15-bit code with 13 extra bits, 78 bits, over and over, past
// 32768 bytes of input (a refill's end) and twenty progress reports. Padding
// of 1-bit literals in front shifts them by every bit offset of a pass, so
// that at each report and at the end of the input in hand some pass starts at
// every offset before it, from well outside the loop's input margin to right
// at it; the careful way and the fast ways must show the same events with the
// same stream at each, and the same bytes. A margin too small for the bytes a
// pass takes lets the fast loop take a reporting byte unseen.
TEST(InflateFastPath, PassesOfTheMostBitsAtEveryOffsetBeforeReportsAndRefills) {
    test_support::TempDir dir;
    std::vector<unsigned> lit(286, 0);
    lit['B'] = 1;
    lit[285] = 2;
    lit[256] = 3;
    for (unsigned i = 0; i < 11; ++i) lit['a' + i] = 4 + i;  // 4 .. 14
    lit['A'] = 15;
    lit[284] = 15;  // lengths 227 .. 257, 5 extra bits
    std::vector<unsigned> dist(30, 0);
    for (unsigned i = 0; i < 14; ++i) dist[i] = 1 + i;  // 1 .. 14
    dist[28] = 15;
    dist[29] = 15;  // distances 24577 .. 32768, 13 extra bits
    for (unsigned padding = 0; padding < 80; ++padding) {
        std::vector<Symbol> symbols(padding, Lit('B'));
        symbols.push_back(Lit('B'));
        for (int i = 0; i < 128; ++i) symbols.push_back(Match(258, 1));  // 32768 bytes of history
        for (int i = 0; i < 4500; ++i) {
            symbols.push_back(Lit('A'));
            symbols.push_back(Lit('A'));
            symbols.push_back(Match(230, 30000));
        }
        symbols.push_back(End());
        BitWriter w;
        DynamicBlock(w, true, lit, dist, symbols);
        const std::string stream = w.Finish();
        ASSERT_GT(stream.size(), 40000u);
        std::string plain;
        Expand(plain, symbols);
        const fs::path zip = WriteZip(dir, "most.zip", DeflatedZip(stream, plain));
        for (unzip::TProgressNotify notify : {unzip::Five, unzip::Fifteen}) {
            SCOPED_TRACE("padding " + std::to_string(padding) + " notify " + std::to_string(notify));
            ExtractOptions options;
            options.notify = notify;
            const auto [careful, fast] = CarefulAndFast(zip, options);
            ASSERT_EQ(fast.log, careful.log);
            ASSERT_TRUE(careful.crc_pass);
            ASSERT_TRUE(fast.out == plain);
            ASSERT_TRUE(careful.out == plain);
        }
    }
}

// The headers of dynamic blocks are read ahead of need when enough bytes lie
// before the next report for the longest header there can be. These headers
// are that long: every one of the 286 + 30 code lengths is sent with a 7-bit
// code (the code-length code gives 0..15 seven bits, the unused repeat codes
// the rest), 2286 bits in all, and each follows a stored block of one byte,
// so that it begins with no bits held from before. A stored block of every
// size from 0 to 399 bytes after them moves the reports against the headers
// until some header starts at every byte offset from 340 bytes before a
// report to the report itself; the careful way and the fast ways must show the same events and
// bytes, with and without a Cancel at a report. A margin shorter than such a
// header takes a reporting byte unseen.
TEST(InflateFastPath, LongestHeadersAtEveryOffsetBeforeReports) {
    test_support::TempDir dir;
    std::vector<unsigned> lit(286), dist(30);
    for (unsigned i = 0; i < 286; ++i) lit[i] = i < 226 ? 8 : 9;  // 226 / 256 + 60 / 512 = 1
    for (unsigned i = 0; i < 30; ++i) dist[i] = i < 2 ? 4 : 5;    // 2 / 16 + 28 / 32 = 1
    std::vector<unsigned> cl(19, 7);
    cl[16] = 1;
    cl[17] = 2;
    cl[18] = 3;  // 1/2 + 1/4 + 1/8 + 16 / 128 = 1
    std::vector<bool> covered(341, false);
    for (unsigned padding = 0; padding < 400; ++padding) {
        BitWriter w;
        std::vector<std::size_t> header_starts;
        std::vector<Symbol> all;
        for (unsigned block = 0; block < 30; ++block) {
            const std::vector<Symbol> symbols{Lit('a' + block % 26), Match(258, 1), Match(258, 1), Lit('z'),
                                              Match(100, 3), End()};
            // A stored block first, so that no bits are held when the header begins.
            StoredBlock(w, false, "-");
            all.push_back(Lit('-'));
            header_starts.push_back(w.BitLength() / 8);
            DynamicBlock(w, false, lit, dist, symbols, cl);
            all.insert(all.end(), symbols.begin(), symbols.end());
        }
        StoredBlock(w, true, SampleData(padding, padding));
        ASSERT_GE(header_starts[1] - header_starts[0], 286u);
        const std::string stream = w.Finish();
        std::string plain;
        Expand(plain, all);
        plain += SampleData(padding, padding);
        // Reports at the bytes read while the bytes left are a multiple of
        // 5 % of the entry's size.
        const std::size_t size = stream.size(), step = size * 5 / 100;
        for (std::size_t at = 0; at < size; ++at) {
            if ((size - at) % step != 0) continue;
            for (std::size_t start : header_starts)
                if (start <= at && at - start <= 340) covered[at - start] = true;
        }
        const fs::path zip = WriteZip(dir, "headers.zip", DeflatedZip(stream, plain));
        for (int cancel_at : {0, 3}) {
            SCOPED_TRACE("padding " + std::to_string(padding) + " cancel at " + std::to_string(cancel_at));
            ExtractOptions options;
            options.notify = unzip::Five;
            options.cancel_at_report = cancel_at;
            const auto [careful, fast] = CarefulAndFast(zip, options);
            ASSERT_EQ(fast.log, careful.log);
            ASSERT_TRUE(fast.out == careful.out);
            if (cancel_at == 0) {
                ASSERT_TRUE(careful.crc_pass && careful.out == plain);
            }
        }
    }
    for (std::size_t offset = 0; offset < covered.size(); ++offset)
        EXPECT_TRUE(covered[offset]) << "no header starts " << offset << " bytes before a report";
}

// A header read ahead of need must fail as the careful way does: a repeat
// code running past the last length (codes 16, 17 and 18), and a first 16
// with no length before it, in headers with enough bytes before the next
// report for them to be read ahead.
TEST(InflateFastPath, HeadersReadAheadFailAsTheCarefulWay) {
    test_support::TempDir dir;
    std::vector<unsigned> lit(257, 0), dist(1, 1);
    lit['a'] = 1;
    lit[256] = 1;
    struct Case {
        const char* what;
        std::vector<LengthOp> ops;
        bool fails;
    };
    std::vector<LengthOp> plain = PlainOps(lit, dist);
    std::vector<LengthOp> past16(plain.begin(), plain.end() - 2), past17 = past16, past18 = past16;
    past16.push_back({16, 1});  // 4 lengths where 2 are left
    past17.push_back({17, 0});  // 3 where 2 are left
    past18.assign(plain.begin(), plain.begin() + 200);
    past18.push_back({18, 127});  // 138 where 58 are left
    std::vector<LengthOp> first16{{16, 0}};  // no length before it: zeros
    first16.insert(first16.end(), plain.begin() + 3, plain.end());
    const Case cases[] = {{"repeat 16 past the end", past16, true},
                          {"repeat 17 past the end", past17, true},
                          {"repeat 18 past the end", past18, true},
                          {"first code 16", first16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first report comes within the first 20 bytes; the next 400 on.
        BitWriter w;
        const std::string head = SampleData(50, 6), padding = SampleData(8000, 5);
        StoredBlock(w, false, head);
        DynamicHeader(w, false, 257, 1, DefaultCodeLengthLengths(), c.ops);
        SendSymbols(w, {Lit('a'), End()}, lit, dist);
        StoredBlock(w, true, padding);
        const std::string stream = w.Finish();
        const fs::path zip = WriteZip(dir, "bad.zip", DeflatedZip(stream, head + "a" + padding));
        ExtractOptions options;
        options.notify = unzip::Five;
        const auto [careful, fast] = CarefulAndFast(zip, options);
        EXPECT_EQ(fast.log, careful.log);
        EXPECT_TRUE(fast.out == careful.out);
        if (c.fails) {
            EXPECT_EQ(DecoderErrors(careful), std::vector<std::int32_t>{unzip::kMsgIncompleteCodeSet});
        } else {
            EXPECT_TRUE(careful.crc_pass);
        }
    }
}

// Small entries put a progress report on nearly every byte (a step of 1 or 2
// bytes), so the fast ways hand over to the careful way all the time.
TEST(InflateFastPath, SameBehaviourWhenEveryByteReports) {
    test_support::TempDir dir;
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.what);
        const fs::path zip = WriteZip(dir, "edge.zip", DeflatedZip(c.stream, c.expected));
        for (int cancel_at : {0, 1, 3}) {
            ExtractOptions options;
            options.notify = unzip::TwentyFive;
            options.cancel_at_report = cancel_at;
            const auto [careful, fast] = CarefulAndFast(zip, options);
            EXPECT_EQ(fast.log, careful.log);
            EXPECT_TRUE(fast.out == careful.out);
        }
    }
}

}  // namespace

namespace {

// A bad stored block right after Huffman codes: the fast loop may hold bytes
// of the stored block's data already; they must count as unread, as for the
// byte-at-a-time decoder, once Cancel stops the entry.
TEST(InflateFastPath, BadStoredComplementAfterCodesWritesNothingMore) {
    test_support::TempDir dir;
    for (int extra = 0; extra < 16; ++extra) {
        SCOPED_TRACE("prefix of " + std::to_string(1000 + extra) + " literals");
        std::vector<Symbol> symbols;
        for (int i = 0; i < 1000 + extra; ++i) symbols.push_back(Lit('a' + i % 23));
        symbols.push_back(End());
        BitWriter w;
        FixedBlock(w, false, symbols);
        StoredBlock(w, false, "xy", true);
        StoredBlock(w, true, SampleData(40, 2));
        std::string claimed;
        Expand(claimed, symbols);
        const fs::path zip = WriteZip(dir, "bad.zip", DeflatedZip(w.Finish(), claimed + "xy"));
        ExtractOptions options;
        const auto [careful, fast] = CarefulAndFast(zip, options);
        EXPECT_EQ(fast.log, careful.log);
        EXPECT_TRUE(fast.out == careful.out) << fast.out.size() << " and " << careful.out.size() << " bytes";
        EXPECT_EQ(careful.out, "");  // the codes' bytes were never written: the window was dropped
        EXPECT_EQ(DecoderErrors(careful), std::vector<std::int32_t>{unzip::kMsgBadBlock});
    }
}

}  // namespace

namespace {

// A literal/length code for the fast table's slots that hold a literal and the
// length after it: pairs of a literal code and a length code whose lengths add
// up to the first level's 12 bits exactly ('a' 3 + 285 9, 'd' 6 + 274 6,
// 'e' 7 + 270 5, 'f' 8 + 266 4, 'g' 9 + 257 3), to less, and to one more
// ('e' 7 + 274 6, 'f' 8 + 270 5, 'h' 10 + 257 3), so that both kinds of slot
// lie side by side; the length symbols have from none to five extra bits.
// Complete: 'Z' 1; 'a', 257 3; 'b', 266 4; 'c', 270 5; 'd', 274 6; 'e',
// 278 7; 'f', 284 8; 'g', 'G', 285 9; 'h' .. 'm' 10 .. 15; 256 15.
std::vector<unsigned> LeadingLiteralLengths() {
    std::vector<unsigned> lit(286, 0);
    lit['Z'] = 1;
    const unsigned pairs[][2] = {{'a', 257}, {'b', 266}, {'c', 270}, {'d', 274}, {'e', 278}, {'f', 284}, {'g', 285}};
    for (unsigned i = 0; i < std::size(pairs); ++i) lit[pairs[i][0]] = lit[pairs[i][1]] = 3 + i;
    lit['G'] = 9;
    for (unsigned i = 0; i < 6; ++i) lit['h' + i] = 10 + i;
    lit[256] = 15;
    return lit;
}
const char kLeadingLiterals[] = "ZabcdefgGhijklm";
// Lengths of each length symbol above: 257, 266, 270, 274, 278, 284, 285
// (the code has no others).
const unsigned kLeadingLengths[] = {3, 13, 14, 23, 26, 43, 50, 83, 98, 227, 257, 258};

// One literal or a few, then a match, over and over: nearly every match led by
// a literal, of every length symbol above, at distances of 1 to 7 (the
// pattern copies), 8 to 40 and far back.
std::vector<Symbol> LeadingLiteralSymbols(std::mt19937& random, std::size_t padding, std::size_t pairs) {
    std::vector<Symbol> symbols(padding, Lit('Z'));
    for (int i = 0; i < 40; ++i) symbols.push_back(Lit(kLeadingLiterals[random() % 15]));
    std::size_t size = padding + 40;
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned literals = random() % 8 == 0 ? 2 + random() % 2 : 1;
        for (unsigned j = 0; j < literals; ++j) symbols.push_back(Lit(kLeadingLiterals[random() % 15]));
        size += literals;
        const unsigned length = kLeadingLengths[random() % std::size(kLeadingLengths)];
        const unsigned far = static_cast<unsigned>(std::min<std::size_t>(size, 32768));
        const unsigned kind = random() % 3;
        const unsigned distance = kind == 0 ? 1 + random() % 7 : kind == 1 ? 8 + random() % 33 : 1 + random() % far;
        symbols.push_back(Match(length, distance));
        size += length;
    }
    return symbols;
}

// Literals leading lengths through the fast loop: streams of ~40 KB (past the
// end of an input refill) and ~1.4 MB of output (many windows), shifted by
// 0..15 one-bit literals in front so that such slots meet the reports and the
// end of the input in hand at every bit offset; with a Cancel at a report; and
// broken after a literal that leads a length, by a distance symbol the format
// does not have (30), where the careful way must take that literal and length.
// The careful way and the fast ways must show the same events and bytes. A
// slot built for a pair whose codes do not fit the first level, or with the
// wrong bits taken, decodes other bytes.
TEST(InflateFastPath, LiteralsLeadingLengthsAtEveryOffsetBeforeReports) {
    test_support::TempDir dir;
    const std::vector<unsigned> lit = LeadingLiteralLengths();
    std::vector<unsigned> dist(31, 5);
    dist[0] = 4;  // 1 / 16 + 30 / 32 = 1; symbol 30 is sent only where the stream is to break
    std::mt19937 random(24);
    for (unsigned padding = 0; padding < 16; ++padding) {
        std::vector<Symbol> symbols = LeadingLiteralSymbols(random, padding, 14000);
        std::vector<Symbol> broken = symbols;
        symbols.push_back(End());
        broken.resize(broken.size() * 2 / 3);
        broken.push_back(Lit('g'));  // 'g' 9 and 257 3: one slot
        broken.push_back(RawDistanceSymbol(3, 30));
        broken.push_back(End());
        std::string plain;
        Expand(plain, symbols);
        for (const bool whole : {true, false}) {
            BitWriter w;
            DynamicBlock(w, true, lit, dist, whole ? symbols : broken);
            const std::string stream = w.Finish();
            ASSERT_GT(stream.size(), 32768u);
            const fs::path zip = WriteZip(dir, "lead.zip", DeflatedZip(stream, plain));
            for (unzip::TProgressNotify notify : {unzip::Five, unzip::Fifteen}) {
                for (int cancel_at : {0, 3}) {
                    if (cancel_at != 0 && (!whole || padding % 4 != 0)) continue;
                    SCOPED_TRACE("padding " + std::to_string(padding) + (whole ? "" : " broken") + " notify " +
                                 std::to_string(notify) + " cancel at " + std::to_string(cancel_at));
                    ExtractOptions options;
                    options.notify = notify;
                    options.cancel_at_report = cancel_at;
                    const auto [careful, fast] = CarefulAndFast(zip, options);
                    ASSERT_EQ(fast.log, careful.log);
                    ASSERT_TRUE(fast.out == careful.out);
                    if (whole && cancel_at == 0) {
                        ASSERT_TRUE(careful.crc_pass);
                        ASSERT_TRUE(fast.out == plain);
                    }
                    if (!whole) {
                        ASSERT_FALSE(DecoderErrors(careful).empty());
                    }
                }
            }
        }
    }
}

// A literal that leads a length of 258 ends at every offset just before, at
// and just after the end of a window (the first, the eighth, after which the
// history moves down in the array, and the ninth), alone and after two
// literals more in the same pass: the pass stores 3 + 258 bytes and the copy's
// words past them, all within the slack past the window.
TEST(InflateFastPath, LiteralsLeadingLengthsAtTheWindowsEnd) {
    test_support::TempDir dir;
    const std::vector<unsigned> lit = LeadingLiteralLengths();
    std::vector<unsigned> dist(30, 5);
    dist[0] = dist[1] = 4;
    std::mt19937 random(7);
    for (const std::size_t windows : {std::size_t{1}, std::size_t{8}, std::size_t{9}}) {
        for (int offset = -262; offset <= 262; offset += (offset > -250 && offset < -10) || offset > 12 ? 9 : 1) {
            for (const unsigned before_pair : {0u, 2u}) {
                std::vector<Symbol> symbols;
                const std::size_t before = windows * 32768 + static_cast<std::size_t>(offset) - 258 - 1 - before_pair;
                for (std::size_t i = 0; i < before; ++i) symbols.push_back(Lit(kLeadingLiterals[random() % 15]));
                for (unsigned i = 0; i < before_pair; ++i) symbols.push_back(Lit('Z'));
                symbols.push_back(Lit('a'));  // 'a' 3 and 285 9: the first level's 12 bits
                symbols.push_back(Match(258, 1 + random() % 300));
                symbols.push_back(Lit('Z'));
                symbols.push_back(Match(kLeadingLengths[random() % std::size(kLeadingLengths)],
                                        static_cast<unsigned>(std::min<std::size_t>(32768, before))));
                for (int i = 0; i < 40; ++i) symbols.push_back(Lit(kLeadingLiterals[random() % 15]));
                symbols.push_back(End());
                BitWriter w;
                DynamicBlock(w, true, lit, dist, symbols);
                std::string plain;
                Expand(plain, symbols);
                const fs::path zip = WriteZip(dir, "end.zip", DeflatedZip(w.Finish(), plain));
                SCOPED_TRACE(std::to_string(windows) + " windows, match ending " + std::to_string(offset) +
                             " from the end, " + std::to_string(before_pair) + " literals before");
                ExtractOptions options;
                options.notify = unzip::TwentyFive;
                const auto [careful, fast] = CarefulAndFast(zip, options);
                ASSERT_EQ(fast.log, careful.log);
                ASSERT_TRUE(careful.out == plain);
                ASSERT_TRUE(fast.out == plain);
            }
        }
    }
}

}  // namespace
