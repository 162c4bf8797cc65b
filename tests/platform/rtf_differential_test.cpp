// The reader against the reference reader (the one it replaced, kept in
// rtf_reference_reader.h): the same model, run for run and format for format,
// on the real Mueller pages, the shared RTF corpus, the fuzz corpus, hostile
// shapes and a few thousand generated documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/rtf_reader.h"
#include "tests/platform/rtf_reference_reader.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::RtfDocument;

// Quotes the start of a run for a failure message. The limit of 60 counts UTF-16 units, not
// characters, so the cut may fall inside a surrogate pair. Difference compares the whole text, so
// two runs that differ only after unit 60 can print alike.
std::string Describe(const std::u16string& text) {
    std::string out(1, '"');
    out += platform::Utf16ToUtf8(text.substr(0, 60));
    out += text.size() > 60 ? "...\"" : "\"";
    return out;
}

// Empty when the two models are equal; else where they first differ. The
// links (HYPERLINK fields) are the reader's own, added after the reference:
// everything else is compared, and the links get tests of their own.
std::string Difference(const RtfDocument& ours, const RtfDocument& reference) {
    // The checks go from the coarse to the fine and stop at the first mismatch, since a wrong
    // count would make every later index compare unrelated items.
    if (ours.is_rtf != reference.is_rtf) return "is_rtf differs";
    // The counts must agree before the loop, which indexes the reference's fonts with our index.
    // Paragraphs and runs below follow the same rule.
    if (ours.fonts.size() != reference.fonts.size())
        return "font count " + std::to_string(ours.fonts.size()) + " vs " + std::to_string(reference.fonts.size());
    for (std::size_t i = 0; i < ours.fonts.size(); ++i) {
        const auto& a = ours.fonts[i];
        const auto& b = reference.fonts[i];
        // The message gives only the names, so two equal names in it mean that the charset or the
        // code page differs.
        if (a.name != b.name || a.charset != b.charset || a.code_page != b.code_page)
            return "font " + std::to_string(i) + ": " + a.name + " vs " + b.name;
    }
    if (ours.paragraphs.size() != reference.paragraphs.size())
        return "paragraph count " + std::to_string(ours.paragraphs.size()) + " vs " +
               std::to_string(reference.paragraphs.size());
    for (std::size_t p = 0; p < ours.paragraphs.size(); ++p) {
        const auto& a = ours.paragraphs[p];
        const auto& b = reference.paragraphs[p];
        const std::string where = "paragraph " + std::to_string(p);
        if (!(a.format == b.format)) return where + ": paragraph format";
        if (a.runs.size() != b.runs.size())
            return where + ": run count " + std::to_string(a.runs.size()) + " vs " + std::to_string(b.runs.size());
        for (std::size_t r = 0; r < a.runs.size(); ++r) {
            // Text is checked before format, so a run split at another place is reported by its
            // text, with both versions quoted.
            if (a.runs[r].text != b.runs[r].text)
                return where + " run " + std::to_string(r) + ": " + Describe(a.runs[r].text) + " vs " +
                       Describe(b.runs[r].text);
            if (!(a.runs[r].format == b.runs[r].format)) return where + " run " + std::to_string(r) + ": format";
        }
    }
    // The empty string means equal. Each caller of Compare tests for exactly that, so a new check
    // here must return some text when it fails.
    return {};
}

std::string Compare(std::string_view bytes) { return Difference(platform::ReadRtf(bytes), rtf_reference::ReadRtf(bytes)); }

// The bytes, and every prefix a truncated transfer could leave at a few cuts.
void ExpectSameWithCuts(std::string_view bytes, const std::string& name) {
    // EXPECT rather than ASSERT, so the cuts are still tried when the whole input already differs.
    EXPECT_EQ(Compare(bytes), "") << name;
    // For 100 bytes the cuts are 20, 50 and 89. Below 9 bytes the last cut is the whole input
    // again, and for an empty input all three are 0, which substr accepts.
    for (const std::size_t cut : {bytes.size() / 5, bytes.size() / 2, bytes.size() - bytes.size() / 9}) {
        EXPECT_EQ(Compare(bytes.substr(0, cut)), "") << name << " cut at " << cut;
    }
}

// --- the Mueller pages ------------------------------------------------------

// Every page of the Mueller dictionary as mkdata compiles it and the page
// viewer extracts it (zipcat): 28 pages, 22 MB of RTF.
TEST(RtfDifferential, EveryMuellerPage) {
    const auto mueller = test_support::FindMueller();
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    test_support::TempDir dir;
    // One string serves both tools: mkdata gets it through the ini file and zipcat through -P, so
    // the two must stay the same.
    const std::string password = "73064918250462839157";
    test_support::WriteFile(dir / "dictionary.ini", "[archive]\npassword=" + password + "\n");
    const auto made = test_support::Run({test_support::ToolPath("mkdata").string(), "--dictd", mueller->index,
                                         mueller->dict, "--ini", (dir / "dictionary.ini").string(), "--out",
                                         (dir / "data").string()},
                                        {}, {}, 300);
    // Has to stop the test here, because the loop below opens the directory mkdata was to fill,
    // and directory_iterator throws when it is missing.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    int pages = 0;
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data" / "page")) {
        // The file's stem also names the member to extract: a file with the stem 12 is asked for
        // 12.rtf.
        const std::string code = entry.path().stem().string();
        const auto page = test_support::Run(
            {test_support::ToolPath("zipcat").string(), "-P", password, entry.path().string(), code + ".rtf"});
        ASSERT_EQ(page.exit_code, 0) << code << ": " << page.err;
        // Without this check, two readers that agree on output that is no RTF would count as a
        // page read alike.
        ASSERT_TRUE(platform::LooksLikeRtf(page.out)) << code;
        EXPECT_EQ(Compare(page.out), "") << "page " << code;
        ++pages;
        bytes += page.out.size();
    }
    // Guards the loop itself: an empty or half-filled directory would otherwise pass with little
    // or nothing compared.
    EXPECT_GE(pages, 28);
    std::cout << "[ mueller  ] " << pages << " pages, " << bytes << " bytes of RTF, read alike\n";
}

// --- corpora ------------------------------------------------------------------

TEST(RtfDifferential, SharedRtfCorpus) {
    REQUIRE_FIXTURES();
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(test_support::FixturesDir() / "rtf")) {
        if (!entry.is_regular_file()) continue;
        ExpectSameWithCuts(test_support::ReadFile(entry.path()), entry.path().string());
        ++files;
    }
    // Keeps the test from passing on an empty or badly thinned corpus, where the loop finds no
    // difference because it reads next to nothing.
    EXPECT_GT(files, 200);
}

// The fuzz target's corpus, and each of its inputs with a few bytes changed
// (a fixed seed: the same inputs every run).
TEST(RtfDifferential, FuzzCorpusAndMutations) {
    const fs::path corpus = test_support::SourceDir() / "tests" / "fuzz" / "corpus" / "rtf_reader";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    std::mt19937 random(12);
    // Bytes that mean something to an RTF reader, with two from above ASCII. The literal is in two
    // pieces because a hex escape takes every hex digit after it: joined, the 0 would become part
    // of \xff.
    const std::string interesting = "{}\\'*\r\n\t \x80\xff" "0123456789-abfuvx;";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string bytes = test_support::ReadFile(entry.path());
        const std::string name = entry.path().filename().string();
        ExpectSameWithCuts(bytes, name);
        // An empty file has no position to change, and the modulo by its size below would divide
        // by zero.
        if (bytes.empty()) continue;
        for (int mutation = 0; mutation < 40; ++mutation) {
            std::string changed = bytes;
            // Three edits, each made on the result of the one before, so the size is read again
            // for every position.
            for (int k = 0; k < 3; ++k) {
                const std::size_t at = random() % changed.size();
                switch (random() % 3) {
                case 0: changed[at] = interesting[random() % interesting.size()]; break;
                case 1: changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), interesting[random() % interesting.size()]); break;
                // Removes 1 to 4 bytes. Near the end erase takes only what is left, so the
                // position needs no further check.
                default: changed.erase(at, 1 + random() % 4); break;
                }
                // An erase can take the last byte: a 3-byte input cut by 4 at position 0 is empty.
                // The next edit needs a size above zero, so one brace is put back.
                if (changed.empty()) changed.push_back('{');
            }
            EXPECT_EQ(Compare(changed), "") << name << " mutation " << mutation;
        }
        ++files;
    }
    EXPECT_GT(files, 10);
}

// --- hostile shapes -------------------------------------------------------------

std::string Repeat(std::string_view piece, std::size_t times) {
    // A piece that holds a NUL must come as a std::string with its length, as in "NUL and tabs",
    // because a literal turned into a string_view ends at its first NUL.
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(RtfDifferential, HostileShapes) {
    const std::string head = "{\\rtf1\\ansi\\ansicpg1251 ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one long paragraph of one letter", head + std::string(300000, 'a') + "}"},
        {"one letter with line ends", head + Repeat(std::string(79, 'a') + "\r\n", 4000) + "}"},
        {"one letter as escapes", head + Repeat("\\'e0", 50000) + "}"},
        {"escapes and bytes", head + Repeat("\\'e0\xe0\\'0a\\'0d\\'0b\\'00x", 5000) + "}"},
        {"deep groups", head + std::string(5000, '{') + "x" + std::string(5000, '}') + "b}"},
        {"groups that never close", head + Repeat("{a\\b ", 3000)},
        {"long control words", head + Repeat("\\" + std::string(40, 'q') + "12 a", 2000) + "}"},
        {"words of 32 and 33 letters",
         head + Repeat("\\" + std::string(32, 'b') + " x\\" + std::string(33, 'b') + " y", 500) + "}"},
        {"huge \\bin", head + "a\\bin99999999999 xyz}"},
        {"\\bin in a run", head + Repeat("ab\\bin3 {}\\cd", 2000) + "}"},
        {"\\u runs", head + Repeat("\\u1071?\\u-10179?\\u-8704?\\u13?\\u8233?", 4000) + "}"},
        {"\\u with fallbacks of every kind",
         head + Repeat("{\\uc3\\u1071\\'e0\\par x}\\uc2\\u55357\\u56832 ab\\u65 \\emdash q", 2000) + "}"},
        {"lone surrogates across runs", head + Repeat("\\u-10179?{\\b\\u-8704?}\\u-10179?\\par", 2000) + "}"},
        {"code page switches",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset128 B;}{\\f2\\cpg65001 C;}{\\f3\\fcharset2 "
         "Symbol;}{\\f4\\fcharset0 D;}}" +
             Repeat("{\\f0\\'e0\xe1}{\\f1\\'82\\'a0\x82}\\'61{\\f2\\'e4\\'b8\\'ad\xd0}{\\f3\\'b7\x41}{\\f4\\'80\x9f}"
                    "\\f1\\'82",
                    1500) +
             "}"},
        {"tables", head + Repeat("\\trowd A\\cell B\\cell\\row\\intbl\\cell\\row{\\cell}\\row ", 2000) + "}"},
        {"paragraph marks", head + Repeat("\\par\\sect\\page\\column\\\n\\\r\\line\\tab\t", 3000) + "}"},
        {"formats every byte", head + Repeat("{\\b a}{\\i b}\\ul c\\ulnone\\cf1 d\\plain e\\fs99 f", 3000) + "}"},
        {"lists", "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid7}}{\\*\\listoverridetable{"
                  "\\listoverride\\listid7\\ls1}}" +
                      Repeat("\\pard\\ls1\\ilvl0 Item\\par{\\listtext\\'b7\\tab}x\\par{\\*\\pn\\pnlvlblt}y\\par", 2000) +
                      "}"},
        {"footnotes", "{\\rtf1\\ftnnrlc" + Repeat("a{\\chftn}{\\footnote\\ftnalt x}b{\\chftn}{\\footnote y}", 2000) + "}"},
        {"fields", head + Repeat("({\\field{\\*\\fldinst SYMBOL 74 \\\\f \"W\"}{\\fldrslt }})", 2000) + "}"},
        {"\\upr", head + Repeat("{\\upr{a}{\\*\\ud{\\uc0\\u915 b}}}", 2000) + "}"},
        {"NUL and tabs", head + Repeat(std::string("a\0b\tc", 5), 5000) + "}"},
        {"plain text", Repeat("\xc0\xe1\r\nb\rc\nd\x98\0", 10000)},
    };
    // The cuts add shapes of their own. "Deep groups" is 10027 bytes with a head of 24, so the cut
    // at 2005 ends 1981 braces deep, and the one at 8913 ends among the closing braces.
    for (const auto& [name, bytes] : cases) ExpectSameWithCuts(bytes, name);
}

// --- generated documents ------------------------------------------------------

// Random token streams over what the reader knows: every control word it
// acts on (with and without parameters), braces, \*, \'hh, \u, \bin, raw
// bytes of every kind, line ends. A fixed seed: the same documents each run.
std::string GeneratedDocument(std::mt19937& random) {
    // Written without the backslash, which the generator adds. Some entries point at nothing or go
    // out of range: f7 is in none of the font tables below, cf9 is past the colour table, and
    // u65536 does not fit 16 bits. bin2 can take the next token's brace as data.
    static const char* const kWords[] = {
        "par", "pard", "plain", "b", "b0", "i", "ul", "ulnone", "uldb", "strike", "v", "super", "sub", "nosupersub",
        "f0", "f1", "f2", "f3", "f7", "fs", "fs0", "fs30", "cf0", "cf1", "cf2", "cf9", "qc", "qr", "qj", "ql", "li360",
        "ri-20", "fi-240", "sb99", "sa12", "line", "tab", "cell", "row", "nestcell", "nestrow", "trowd", "intbl",
        "itap0", "itap1", "u1071", "u-10179", "u-8704", "u10", "u65536", "u0", "u7", "uc0", "uc1", "uc2", "uc300",
        "emdash", "bullet", "lquote", "zwj", "sect", "page", "column", "ansicpg1251", "ansicpg932", "ansicpg65001",
        "ansi", "mac", "pc", "pca", "deff1", "deff3", "fonttbl", "colortbl", "red255", "green9", "blue3", "fcharset204",
        "fcharset128", "fcharset2", "cpg866", "cpg65001", "field", "fldinst", "fldrslt", "listtext", "pntext",
        "pnlvlblt", "ls1", "ilvl0", "listtable", "list", "listlevel", "levelnfc23", "listid7", "listoverridetable",
        "chftn", "footnote", "ftnalt", "ftnnalc", "ftnnrlc", "aftnnar", "upr", "ud", "info", "pict", "header",
        "nesttableprops", "unknownword", "bin2", "bin0",
    };
    // The second table leaves out f2, the third has fonts without groups of their own and a last
    // name with no semicolon, and the empty one leaves every \f word without a font.
    static const char* const kFontTables[] = {
        "{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Times;}{\\f2\\fcharset128 MS;}{\\f3\\fcharset2 "
        "Symbol;}}",
        "{\\fonttbl{\\f0\\cpg65001 U;}{\\f1\\fcharset134 G;}{\\f3 OpenSymbol;}}",
        "{\\fonttbl\\f1\\fcharset161 Greek;\\f2 Cut}",
        "",
    };
    std::string doc = "{\\rtf1";
    doc += kFontTables[random() % std::size(kFontTables)];
    if (random() % 2) doc += "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
    // From 20 to 319 tokens, each one of twelve equally likely kinds. Nothing balances the braces,
    // so groups may close too early or stay open.
    const int tokens = 20 + static_cast<int>(random() % 300);
    for (int t = 0; t < tokens; ++t) {
        switch (random() % 12) {
        case 0: doc += "{"; break;
        case 1: doc += "}"; break;
        case 2: doc += "{\\*"; break;
        case 3:
            doc += "\\";
            doc += kWords[random() % std::size(kWords)];
            // Without the space the next token can run into the word: par followed by "text "
            // reads as the unknown word \partext.
            if (random() % 2) doc += " ";
            break;
        case 4: {
            // 22 hex digits and 5 characters that are none, 27 in all, which the modulo below must
            // match. About a third of the escapes get at least one bad digit, and that may be a
            // brace or a backslash.
            static const char* digits = "0123456789abcdefABCDEFxz{}\\";
            doc += "\\'";
            doc += digits[random() % 27];
            doc += digits[random() % 27];
            break;
        }
        // The literal has 13 characters, and index 13 is its closing NUL, so a backslash before a
        // NUL is tried too.
        case 5: doc += "\\"; doc += "\\{}~-_*|:\r\n\t'"[random() % 14]; break;
        case 6: doc += std::string(1 + random() % 20, static_cast<char>('a' + random() % 26)); break;
        case 7: doc += static_cast<char>(random() % 256); break;
        case 8: doc += "\r\n"; break;
        // Bytes that read differently by code page: E0 E1 are two Cyrillic letters in 1251, 82 A0
        // is one character in 932, and D0 9F is one letter in UTF-8.
        case 9: doc += "\xe0\xe1\x82\xa0\xd0\x9f"; break;
        case 10: doc += " "; break;
        default: doc += "text "; break;
        }
    }
    // One document in four lacks this last brace, so the end of input inside an open group is
    // covered as well.
    if (random() % 4) doc += "}";
    return doc;
}

TEST(RtfDifferential, GeneratedDocuments) {
    // One generator runs through all the documents, so document n depends on those before it. To
    // get it again, generate from 0 with the same seed. A change in the number of draws in
    // GeneratedDocument changes all that follow.
    std::mt19937 random(2024);
    for (int n = 0; n < 5000; ++n) {
        const std::string doc = GeneratedDocument(random);
        const std::string difference = Compare(doc);
        // ASSERT stops at the first mismatch, so the log holds one whole document to replay, not
        // thousands.
        ASSERT_EQ(difference, "") << "document " << n << ":\n" << doc;
    }
}

}  // namespace
