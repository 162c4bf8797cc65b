// Every RTF file of ../shared/fixtures/rtf (other readers' test suites and real
// writers' output, see SOURCES.md) read by our reader and compared with
// LibreOffice 7.4's plain-text reading of it, after white space is normalised.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Files where ours differs from LibreOffice's text, each with the reason.
const std::map<std::string, std::string> kExceptions = {
    {"rtfparserkit/src/test/resources/com/rtfparserkit/parser/standard/data/testJapaneseUtf8Encoding.rtf",
     "the font says \\cpg65001 (UTF-8); LibreOffice reads the bytes as 1252 and shows mojibake"},
    {"tika/tika-parsers/tika-parsers-standard/tika-parsers-standard-modules/tika-parser-microsoft-module/src/test/"
     "resources/test-documents/testRTFInvalidUnicode.rtf",
     "lone surrogates by \\uN under \\uc0: LibreOffice also drops the space that follows the delimiter"},
    {"tika/tika-parsers/tika-parsers-standard/tika-parsers-standard-modules/tika-parser-microsoft-module/src/test/"
     "resources/test-documents/testRTFHyperlinkAndStyles.rtf",
     "\\fcharset1 (the default charset) under \\ansicpg1252: \\'94 is a closing quote, LibreOffice shows U+FFFD"},
    {"tika/tika-parsers/tika-parsers-standard/tika-parsers-standard-modules/tika-parser-microsoft-module/src/test/"
     "resources/test-documents/testRTFJapanese.rtf",
     "LibreOffice draws bullets from the list table (◦); the RTF's \\listtext holds Wingdings U+F0FC, shown as •"},
    {"tika/tika-parsers/tika-parsers-standard/tika-parsers-standard-modules/tika-parser-microsoft-module/src/test/"
     "resources/test-documents/testRTFListMicrosoftWord.rtf",
     "LibreOffice draws the nested bullets from the list table; the RTF's \\listtext holds '-'"},
    {"RtfPipe/RtfPipe.Tests/Files/ListGoogle.rtf",
     "LibreOffice draws bullets from the list table (•); the RTF's \\listtext holds U+25CF"},
    {"RtfPipe/RtfPipe.Tests/Files/rtf2xml/outline_list.rtf",
     "LibreOffice renumbers the list from its table; the RTF's \\listtext says what Word numbered"},
    {"RtfPipe/RtfPipe.Tests/Files/rtf2xml/complex_list_diff_styles.rtf",
     "LibreOffice renumbers the list from its table; the RTF's \\listtext says what Word numbered"},
    {"striprtf/tests/rtf/issue_63.rtf",
     "the \\listtext label 10. refers to a list table the file lacks; LibreOffice drops the label"},
    {"RtfPipe/RtfPipe.Tests/Files/rtf2xml/fields_simple_format_switch.rtf",
     "fields with case switches: ours shows the \\fldrslt Word stored, LibreOffice recomputes the fields"},
    {"RtfPipe/RtfPipe.Tests/Files/phprtflite/formfields.rtf",
     "a drop-down form field: ours shows its stored \\fldrslt, LibreOffice drops it"},
    {"RtfPipe/RtfPipe.Tests/Files/Test01.rtf",
     "\\upr: ours shows only the \\ud (Unicode) branch, LibreOffice shows both branches"},
    {"RtfPipe/RtfPipe.Tests/Files/phprtflite/footnotes.rtf",
     "the third footnote (in a table, under \\ftnrstpg) is numbered 0 by LibreOffice; ours numbers it 3"},
};

// Files with Cyrillic text: these must all match.
const char* const kCyrillic[] = {
    "striprtf/tests/rtf/bytes.rtf",
    "striprtf/tests/rtf/issue_29_bad.rtf",
    "striprtf/tests/rtf/issue_29_good.rtf",
    "RtfPipe/RtfPipe.Tests/Files/Issue34.rtf",
    "tika/tika-parsers/tika-parsers-standard/tika-parsers-standard-modules/tika-parser-microsoft-module/src/test/"
    "resources/test-documents/testFontAfterBufferedText.rtf",
    "_generated-by-tools/abiword-3.0.5-from-docx.rtf",
    "_generated-by-tools/abiword-3.0.5-from-html.rtf",
    "_generated-by-tools/enscript-raw-cp1251-bytes.rtf",
    "_generated-by-tools/latex2rtf-from-cp1251-tex.rtf",
    "_generated-by-tools/libreoffice-7.4-from-docx.rtf",
    "_generated-by-tools/libreoffice-7.4-from-odt.rtf",
    "_generated-by-tools/libreoffice-7.4-roundtrip-of-cp1251-word-file.rtf",
    "_generated-by-tools/wine-8.0-riched20-C-locale-ansicpg1252-fcharset204.rtf",
};

// The set is wider than ASCII because no-break, thin and ideographic spaces or line separators on
// one side may stand where the other has a plain space. The range ends at U+200A, so the
// zero-width space U+200B counts as text and still has to match.
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0xA0 ||
           c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x3000;
}

// Runs of white space become one space; none at the ends.
std::u16string Normalise(std::u16string_view text) {
    std::u16string out;
    // Starting as if a space had just been seen drops white space at the front: " a \t b " gives
    // "a b".
    bool space = true;
    for (const char16_t c : text) {
        if (IsSpace(c)) {
            if (!space) out.push_back(u' ');
            space = true;
        } else {
            out.push_back(c);
            space = false;
        }
    }
    while (!out.empty() && out.back() == u' ') out.pop_back();
    return out;
}

// Finds the first place where two normalised texts differ and shows both from a little before it.
// When one text is the start of the other, the index stops at the shorter length and that excerpt
// ends earlier.
std::string Excerpt(const std::u16string& ours, const std::u16string& theirs) {
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
    // The index is unsigned, so a plain i - 40 would wrap for an early difference: i = 10 starts
    // at 0, i = 100 at 60. The start is never past i, hence within both strings, which substr
    // needs in order not to throw.
    const std::size_t from = i > 40 ? i - 40 : 0;
    return "\n  ours:   " + platform::Utf16ToUtf8(ours.substr(from, 120)) +
           "\n  theirs: " + platform::Utf16ToUtf8(theirs.substr(from, 120));
}

// A compared file either raises matching or gains an entry in differing, so with_text is the sum
// of matching and differing.size().
struct Result {
    // Counts just the files that have a LibreOffice text which is not empty after normalising; it
    // is the base of the percentage.
    int with_text = 0;
    int matching = 0;
    std::map<std::string, std::string> differing;  // relative path -> excerpt
};

Result CompareCorpus() {
    const fs::path root = test_support::FixturesDir();
    Result result;
    for (const auto& entry : fs::recursive_directory_iterator(root / "rtf")) {
        if (!entry.is_regular_file()) continue;
        // generic_string writes forward slashes on every platform, as the paths in kExceptions and
        // kCyrillic do, so the lookups by name work.
        const std::string relative = fs::relative(entry.path(), root / "rtf").generic_string();
        // Read before the oracle is looked up, so files LibreOffice refused go through the reader
        // here too.
        const platform::RtfDocument doc = platform::ReadRtf(test_support::ReadFile(entry.path()));
        fs::path oracle = root / "rtf-oracle-libreoffice" / relative;
        // The oracle tree mirrors the corpus with another extension: a/b.rtf is compared with
        // a/b.txt.
        oracle.replace_extension(".txt");
        if (!fs::exists(oracle)) continue;  // LibreOffice refused the file
        // The oracle is decoded as UTF-8 (code page 65001). Both sides end up as UTF-16 and pass
        // through the same Normalise, so they can be compared unit for unit.
        const std::u16string theirs = Normalise(platform::DecodeCodePage(test_support::ReadFile(oracle), 65001));
        if (theirs.empty()) continue;  // no real text (pictures only, empty files)
        ++result.with_text;
        const std::u16string ours = Normalise(doc.PlainText());
        if (ours == theirs) ++result.matching;
        else result.differing[relative] = Excerpt(ours, theirs);
    }
    return result;
}

// Every file loads (a crash or hang fails the whole program) and the text
// length agrees with the plain text.
TEST(RtfCorpus, EveryFileLoads) {
    REQUIRE_FIXTURES();
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(test_support::FixturesDir() / "rtf")) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = test_support::ReadFile(entry.path());
        const platform::RtfDocument doc = platform::ReadRtf(bytes);
        // Even a file with no text has to yield a paragraph.
        ASSERT_FALSE(doc.paragraphs.empty()) << entry.path();
        EXPECT_EQ(doc.PlainText().size(), doc.TextLength()) << entry.path();
        // Also every prefix a truncated download could leave.
        for (const std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - bytes.size() / 7}) {
            // For 700 bytes the cuts fall at 233, 350 and 600. They ignore the syntax, so a cut
            // may land inside a control word, an escape or an open group, and the reader must
            // still return a paragraph.
            const platform::RtfDocument part = platform::ReadRtf(std::string_view(bytes).substr(0, cut));
            EXPECT_FALSE(part.paragraphs.empty());
        }
        ++files;
    }
    // A walk over an empty directory would otherwise pass without having read anything.
    EXPECT_GT(files, 0);
}

// Keeps the exception list exact in both directions, then sets a floor. With 240 compared files
// the floor is 226 matches (22600 against 22560); 225 would give 22500 and fail.
TEST(RtfCorpus, TextMatchesLibreOffice) {
    REQUIRE_FIXTURES();
    const Result result = CompareCorpus();
    // With nothing compared, the loop over differing would be empty and the percentage check would
    // read 0 >= 0.
    ASSERT_GT(result.with_text, 0);
    for (const auto& [file, excerpt] : result.differing) {
        EXPECT_TRUE(kExceptions.count(file)) << file << " differs from LibreOffice's text:" << excerpt;
    }
    for (const auto& [file, reason] : kExceptions) {
        // The other direction: a listed file that now matches, or that was not compared at all,
        // fails here, so a stale entry cannot hide a later regression.
        EXPECT_TRUE(result.differing.count(file)) << file << " now matches; take it off the exception list";
    }
    // The floor of what the reader reaches today (227 of 240 files, 94.6%); the
    // aim is 95%, and every file below it is listed above with its reason.
    EXPECT_GE(result.matching * 100, result.with_text * 94)
        << result.matching << " of " << result.with_text << " files match";
    std::cout << "[ corpus   ] " << result.matching << " of " << result.with_text
              << " files with text match LibreOffice's reading\n";
}

TEST(RtfCorpus, CyrillicFilesAllMatch) {
    REQUIRE_FIXTURES();
    const Result result = CompareCorpus();
    for (const char* file : kCyrillic) {
        EXPECT_FALSE(result.differing.count(file)) << file << result.differing.count(file);
        // Listing a Cyrillic file as an exception would let TextMatchesLibreOffice pass while it
        // differs, so the two lists must stay disjoint.
        EXPECT_FALSE(kExceptions.count(file)) << file;
    }
}

}  // namespace
