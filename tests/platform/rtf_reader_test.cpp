/*
 * Checks the RTF reader from outside, through the document model ReadRtf returns and the text
 * DecodeCodePage produces. Where only characters matter, a case goes through Text, which flattens
 * the model to UTF-8; where formatting or links matter, the test walks paragraphs, runs and links
 * itself. Tables of input and expected output drive the text, decoding and link checks, so a new
 * behaviour there usually takes one more row. The corpus test also needs the fixture files, and
 * the table test needs python3. No test changes shared state, so they can run in any order.
 */
#include "platform/rtf_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/test_support.h"

namespace {

using platform::ReadRtf;
using platform::RtfDocument;
using platform::Utf16ToUtf8;

// Flattening loses run boundaries and formatting but keeps paragraph ends as '\n'. Input that is
// not RTF passes through here as well, which is how the plain 1251 rows are checked.
std::string Text(std::string_view rtf) { return Utf16ToUtf8(ReadRtf(rtf).PlainText()); }

// Small hand-written documents, each showing one thing a reader must get right.
struct Case {
    const char* description;
    // A string literal converts to std::string only up to its first NUL, so a row that needs a
    // zero byte among its raw bytes must be built with an explicit length.
    std::string rtf;
    std::string text;  // UTF-8; paragraphs joined by '\n'
};

// Raw literals keep RTF backslashes readable; ordinary literals are used where real CR, LF or high
// bytes are needed. Expected strings such as "\xBD" "b" are split because a hex escape would take
// the following b as another digit. Two rows worked out: after "\bin4 " the four bytes }}{{ are
// data, so the next } closes the picture and d is body text; and -10179 and -8704 plus 65536 give
// 0xD83D and 0xDE00, the two halves of U+1F600.
const Case kCases[] = {
    {"unknown \\* destination skipped with its nested groups", R"({\rtf1 a{\*\foo b{c}{\bar d}}e})", "ae"},
    {"\\* after a line end at the group's start still counts", "{\\rtf1 a{\r\n\\*\\foo b}c}", "ac"},
    {"\\* in mid-group means nothing", R"({\rtf1 {\b\*\cs7 text}})", "text"},
    {"\\binN skips N raw bytes even when they hold braces", std::string("{\\rtf1 a{\\pict\\bin4 }}{{}d}"), "ad"},
    {"\\binN larger than the input ends it", R"({\rtf1 a\bin999 xyz)", "a"},
    {"\\binN in a skipped destination is skipped by count", std::string("{\\rtf1 a{\\*\\blob\\bin2 }{}b}"), "ab"},
    {"\\ucN is scoped to its group", R"({\rtf1 {\uc2 \u1071 xy}\u1071 zw})", "ЯЯw"},
    {"a closing brace stops the fallback skipping", R"({\rtf1 {\uc3 \u1071 a}bc})", "Яbc"},
    {"\\u712?d keeps the d", R"({\rtf1 \u712?d})", "ˈd"},
    {"\\uc0 skips nothing", R"({\rtf1 \uc0 \u1071 ab})", "Яab"},
    {"a \\'hh fallback counts as one character", R"({\rtf1 \u1071\'cf b})", "Я b"},
    {"a control word in the fallback counts as one", R"({\rtf1 \uc1\u1071\emdash b})", "Яb"},
    {"negative \\uN are the halves of a surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "😀"},
    {"a lone surrogate becomes U+FFFD", R"({\rtf1 a\u-10179?b})", "a\xEF\xBF\xBD" "b"},
    {"invalid hex after a fallback is taken as the fallback", "{\\rtf1\nx\\u345\\'3?x\n\\par}\n", "xřx"},
    {"invalid hex in the body is dropped", R"({\rtf1 a\'zzb})", "ab"},
    {"a hex escape cut by a brace leaves the brace", R"({\rtf1 {a\'4}b})", "ab"},
    {"\\upr shows the \\ud branch", R"({\rtf1 "{\upr{[G]}{\*\ud{[\uc0\u915]}}}"})", "\"[Γ]\""},
    {"\\fldinst hidden, \\fldrslt shown", R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} end})", "link end"},
    {"\\fldinst without \\* hidden too", R"({\rtf1 {\field{\fldinst PAGE}{\fldrslt 3}}})", "3"},
    {"\\shppict and \\nonshppict: neither picture is text",
     R"({\rtf1 a{\*\shppict{\pict\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}b})", "ab"},
    {"\\listtext and \\pntext shown", R"({\rtf1 {\listtext 1.\tab}Item\par {\pntext\'b7\tab}Next})",
     "1.\tItem\n·\tNext"},
    {"a symbol-font bullet in a list label is a bullet",
     R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}{\listtext\f1 \'b7\tab}Item})", "•\tItem"},
    {"a bullet list paragraph without a label gets a bullet",
     R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23}\listid7}}{\*\listoverridetable{\listoverride\listid7\ls1}})"
     R"(\pard\ls1\ilvl0 Item\par\pard Plain})",
     "•\tItem\nPlain"},
    {"a Word 6 bullet paragraph gets a bullet", R"({\rtf1 {\*\pn\pnlvlblt{\pntxtb x}}Item\par Next})", "•\tItem\nNext"},
    {"a SYMBOL field with an empty result shows its character",
     R"({\rtf1 ({\field{\*\fldinst SYMBOL 74 \\f "Wingdings"}{\fldrslt }}))", "(J)"},
    {"endnote marks numbered in their own series",
     R"({\rtf1 a{\chftn}{\footnote x}b{\chftn}{\footnote\ftnalt y}c{\chftn}{\footnote z}})", "a1bic2"},
    {"table cells tab-separated, rows one line each",
     R"({\rtf1 \trowd\cellx100\cellx200 A\cell B\cell\row C\cell D\cell\row})", "A\tB\nC\tD"},
    {"nested table cells flattened in order",
     R"({\rtf1 \intbl A\cell X\nestcell Y\nestcell{\*\nesttableprops\trowd\nestrow}B\cell\row})", "A\tX\tY\nB"},
    {"a cell mark outside any table ends nothing", R"({\rtf1 Station\cell Fax\cell\row})", "StationFax"},
    {"{\\rtf without a version", R"({\rtf\ansi hello})", "hello"},
    {"parameters beyond 16 bits", R"({\rtf1 \u128512?\fs99999999999999999999 a\li2147483648 b\u99999999999 c})",
     "😀ab\xEF\xBF\xBD"},
    {"\\fcharset204 overrides \\ansicpg1252",
     R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset0 Times;}}\f0 \'cf\'f0\'e8\f1 \'e9})", "Приé"},
    {"\\ansicpg1251 for a font without charset", R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0 \'c4\'e0})", "Да"},
    {"\\deff names the font of text without \\f",
     R"({\rtf1\ansi\deff1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\'c4\'e0})", "Да"},
    {"raw 8-bit text read in the run's code page", "{\\rtf1\\ansi\\ansicpg1251 \xc4\xe0}", "Да"},
    {"code page 1250", R"({\rtf1\ansi\ansicpg1250 \'9a\'e8})", "šč"},
    {"code page 866 by \\cpg", R"({\rtf1{\fonttbl{\f0\cpg866 Terminal;}}\f0 \'8f\'e0})", "Пр"},
    {"double-byte 932: lead and trail", R"({\rtf1\ansi\ansicpg932 \'82\'a0{\'82}a\'82\'61})", "あ\xEF\xBF\xBD" "aＢ"},
    {"double-byte 936 with a literal trail byte", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'b9\'fa})", "中国"},
    {"UTF-8 by \\ansicpg65001", R"({\rtf1\ansi\ansicpg65001 \'e4\'b8\'ad})", "中"},
    {"special characters", R"({\rtf1 a\~b\emdash c\line d\tab e\{\}\\\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
     "a\u00A0b—c\u2028d\te{}\\–•‘’“”"},
    {"\\uN that would end a paragraph in the view is a line break", R"({\rtf1 a\u10?b})", "a\u2028b"},
    {"\\'hh that decodes to a paragraph end is a line break too", R"({\rtf1 a\'0ab\'0dc})", "a\u2028b\u2028c"},
    {"so is a double-byte lead followed by \\'0a", R"({\rtf1\ansi\ansicpg932 a\'82\'0ab})", "a\xEF\xBF\xBD\u2028b"},
    {"unknown control words ignored", R"({\rtf1 \foo12 \barbaz a\qqq-5 b})", "ab"},
    {"a control word longer than 32 letters is ignored",
     R"({\rtf1 \abcdefghijklmnopqrstuvwxyzabcdefghij a})", "a"},
    {"truncated inside a group", R"({\rtf1 {\b bold)", "bold"},
    {"text after the document's end ignored", R"({\rtf1 a}}}b)", "a"},
    {"CR and LF are not text; backslash-LF is a paragraph", "{\\rtf1 a\r\nb\\\nc}", "ab\nc"},
    {"destinations skipped whole",
     R"({\rtf1{\info{\title T}}{\stylesheet{\s1 Normal;}}{\header H}{\footerl F}{\object{\objdata 01}{\result{\pict 00}}}body})",
     "body"},
    {"the font and colour tables are not text",
     R"({\rtf1{\fonttbl{\f0\fswiss Arial;}\f1 Times;}{\colortbl;\red255\green0\blue0;}x})", "x"},
    {"a final \\par opens no empty paragraph", R"({\rtf1 a\par})", "a"},
    {"an empty paragraph between two", R"({\rtf1 a\par\par b})", "a\n\nb"},
    {"\\page ends a paragraph", R"({\rtf1 a\page b})", "a\nb"},
    {"footnote mark numbered, footnote text not shown",
     R"({\rtf1 note{\super\chftn}{\footnote{\super\chftn} the footnote} after})", "note1 after"},
    {"footnote marks in lower-case roman", R"({\rtf1\ftnnrlc a{\chftn}{\footnote x}b{\chftn}{\footnote y}})", "aibii"},
    {"hidden text kept", R"({\rtf1 a{\v hidden}b})", "ahiddenb"},
    {"empty document", R"({\rtf1})", ""},
    {"not RTF: plain 1251 text, CR, LF and CR LF end paragraphs", "\xc0\xe1\r\nb\rc\nd\r\n", "Аб\nb\nc\nd\n"},
    {"not RTF: a leading space before {\\rtf", " {\\rtf1 a}", " {\\rtf1 a}"},
    {"not RTF: empty input", "", ""},
};

TEST(RtfReader, SmallCases) {
    for (const auto& c : kCases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the
        // description tells which row failed.
        EXPECT_EQ(Text(c.rtf), c.text) << c.description;
    }
}

// The answer depends on how the input begins, not on whether it is complete: the bare opening
// "{\rtf" counts as RTF without a version, a body or a closing brace.
TEST(RtfReader, PlainTextIsNotRtf) {
    EXPECT_FALSE(ReadRtf("abc").is_rtf);
    EXPECT_TRUE(ReadRtf("{\\rtf1 abc}").is_rtf);
    EXPECT_TRUE(ReadRtf("{\\rtf").is_rtf);
}

// The plain text and the text length agree, and the text holds nothing the view
// would take as a paragraph end.
TEST(RtfReader, PlainTextMatchesParagraphs) {
    const RtfDocument doc = ReadRtf(R"({\rtf1 a\par b\line c\par\par d\u13?\u8233?e})");
    const std::u16string text = doc.PlainText();
    // Link offsets are positions in this text, and the link test below uses TextLength as their
    // upper bound, so the two counts must not drift apart.
    EXPECT_EQ(text.size(), doc.TextLength());
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    for (const auto& paragraph : doc.paragraphs)
        for (const auto& run : paragraph.runs)
            for (const char16_t unit : run.text) {
                // PlainText joins paragraphs with '\n'. The same character inside a run would look
                // like one more paragraph, and paragraph positions worked out from the text would
                // no longer match the model.
                EXPECT_NE(unit, u'\n');
                EXPECT_NE(unit, u'\r');
                EXPECT_NE(unit, char16_t{0x2029});
            }
}

// Deep nesting: no recursion, so no stack overflow; text below the depth limit
// is read, text deeper than it dropped, and the document goes on after it.
TEST(RtfReader, DeepNesting) {
    // Ten levels lie within the depth limit and the other two far beyond it. The exact limit is
    // not pinned, so it may change as long as it stays between these depths.
    for (const int depth : {10, 100000, 1000000}) {
        std::string rtf = "{\\rtf1 a";
        rtf += std::string(depth, '{');
        rtf += "x";
        rtf += std::string(depth, '}');
        rtf += "b}";
        const std::string text = Text(rtf);
        // The b after the braces proves that groups too deep to keep are still counted. If their
        // closing braces were not matched with their opening ones, the surplus would close the
        // document's group early and b would be lost.
        EXPECT_EQ(text, depth < 100 ? "axb" : "ab") << depth;
    }
    // Braces that never close.
    EXPECT_EQ(Text("{\\rtf1 a" + std::string(1000000, '{')), "a");
    // A million stray closing braces after the document.
    EXPECT_EQ(Text("{\\rtf1 a}" + std::string(1000000, '}')), "a");
}

// Formatting is dropped by the groups that set it.
TEST(RtfReader, CharacterFormatting) {
    // Nothing stands between the groups, since even a space there would form a ninth run in the
    // base format. The one space after a control word only ends that word, while the space after
    // "plain" is text. The colour table opens with an empty entry, index 0, so \cf1 is red and
    // \cf2 dark blue.
    const RtfDocument doc = ReadRtf(
        R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1\froman\fcharset204 Times New Roman;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue128;})"
        R"(\f0\fs20 plain {\b bold}{\i italic}{\ul under}{\cf1 red}{\f1\fs36 big}{\b\i\ul\cf2 all}\b0 end})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    struct Expected {
        const char* text;
        // Whether a colour is set is kept apart from its value, because a value of 0 is also a
        // legitimate black.
        bool bold, italic, underline, has_colour;
        // Packed as 0xRRGGBB, so \red255 gives 0xFF0000 and \blue128 gives 0x000080.
        std::uint32_t colour;
        // In half points, the unit of \fs: 20 means 10 points.
        int size;
        const char* font;
    };
    const Expected expected[] = {
        {"plain ", false, false, false, false, 0, 20, "Arial"},
        {"bold", true, false, false, false, 0, 20, "Arial"},
        {"italic", false, true, false, false, 0, 20, "Arial"},
        {"under", false, false, true, false, 0, 20, "Arial"},
        {"red", false, false, false, true, 0xFF0000, 20, "Arial"},
        {"big", false, false, false, false, 0, 36, "Times New Roman"},
        {"all", true, true, true, true, 0x000080, 20, "Arial"},
        {"end", false, false, false, false, 0, 20, "Arial"},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both arrays.
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        const auto& e = expected[i];
        // Adds the run's expected text to any failure in this round of the loop, as the checks on
        // flags and numbers would not tell which run they concern.
        SCOPED_TRACE(e.text);
        EXPECT_EQ(Utf16ToUtf8(run.text), e.text);
        EXPECT_EQ(run.format.bold, e.bold);
        EXPECT_EQ(run.format.italic, e.italic);
        EXPECT_EQ(run.format.underline, e.underline);
        EXPECT_EQ(run.format.has_colour, e.has_colour);
        if (e.has_colour) {
            EXPECT_EQ(run.format.colour, e.colour);
        }
        EXPECT_EQ(run.format.size_half_points, e.size);
        // A font index can be negative when no font applies, so this has to hold before it is used
        // as a subscript below.
        ASSERT_GE(run.format.font, 0);
        // The format's font is an index into doc.fonts, not the number written after \f. The two
        // happen to agree here because the table lists \f0 and \f1 in order.
        EXPECT_EQ(doc.fonts[run.format.font].name, e.font);
    }
}

TEST(RtfReader, ParagraphFormatting) {
    // Paragraph properties carry over \par until \pard clears them. The second paragraph therefore
    // has to be all defaults despite the rich first one, and the third starts from those defaults
    // and adds only \qr and \li-5. Measures are in twips, 1440 to the inch, so \li720 is half an
    // inch.
    const RtfDocument doc = ReadRtf(
        R"({\rtf1\pard\qc\li720\ri360\fi-240\sb120\sa60 centred\par\pard right-less\par\qr\li-5 right\par\pard\qj j})");
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    const auto& p0 = doc.paragraphs[0].format;
    EXPECT_EQ(p0.alignment, platform::RtfAlignment::kCentre);
    EXPECT_EQ(p0.left_indent, 720);
    EXPECT_EQ(p0.right_indent, 360);
    // Negative values are meaningful and must keep their sign: the first line starts 240 twips to
    // the left of the paragraph's indent.
    EXPECT_EQ(p0.first_line_indent, -240);
    EXPECT_EQ(p0.space_before, 120);
    EXPECT_EQ(p0.space_after, 60);
    EXPECT_EQ(doc.paragraphs[1].format, platform::RtfParagraphFormat{});
    EXPECT_EQ(doc.paragraphs[2].format.alignment, platform::RtfAlignment::kRight);
    EXPECT_EQ(doc.paragraphs[2].format.left_indent, -5);
    // No \par ends this paragraph. Its \qj belongs to the document's group, so the format has to
    // be taken before closing that group discards it.
    EXPECT_EQ(doc.paragraphs[3].format.alignment, platform::RtfAlignment::kJustify);
}

// \plain resets the character format, \pard the paragraph format.
TEST(RtfReader, PlainAndPardReset) {
    const RtfDocument doc = ReadRtf(R"({\rtf1\b\i\fs40 a\plain b})");
    const auto& runs = doc.paragraphs.at(0).runs;
    // The format change at \plain must start a new run; otherwise a and b would share one run and
    // only one format could be checked.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].format.bold);
    EXPECT_EQ(runs[0].format.size_half_points, 40);
    EXPECT_FALSE(runs[1].format.bold);
    EXPECT_FALSE(runs[1].format.italic);
    // 24 half points is RTF's default of 12 points, so \plain returns to that size rather than
    // keeping the 40 set before it.
    EXPECT_EQ(runs[1].format.size_half_points, 24);
}

// Formatting read from files of real writers (see ../shared/fixtures/SOURCES.md).
TEST(RtfReader, FormattingOfCorpusFiles) {
    REQUIRE_FIXTURES();
    const auto dir = test_support::FixturesDir() / "rtf";
    // TextEdit (Mac OS X): bold, italic and underlined runs by font switches.
    {
        const RtfDocument doc =
            ReadRtf(test_support::ReadFile(dir / "RtfPipe/RtfPipe.Tests/Files/rtf2xml/os_x_text_edit_faces_mixed.rtf"));
        // Each flag is raised only by a run with the right text and the right format, so a run
        // that is missing altogether also fails the checks after the loop.
        bool saw_bold = false, saw_bold_italic_underlined = false, saw_colour = false;
        for (const auto& paragraph : doc.paragraphs)
            for (const auto& run : paragraph.runs) {
                const std::string text = Utf16ToUtf8(run.text);
                if (text == "bold") saw_bold = run.format.bold && !run.format.italic;
                if (text.find("bold&underlined&italics") != std::string::npos)
                    saw_bold_italic_underlined = run.format.bold && run.format.italic && run.format.underline;
                if (text == "color ") saw_colour = run.format.has_colour && run.format.colour == 0xFFFFFF;
                if (text.find("Normal text") != std::string::npos) {
                    EXPECT_FALSE(run.format.bold);
                    EXPECT_EQ(run.format.size_half_points, 24);
                    EXPECT_EQ(doc.fonts.at(run.format.font).name, "Helvetica");
                }
            }
        EXPECT_TRUE(saw_bold);
        EXPECT_TRUE(saw_bold_italic_underlined);
        EXPECT_TRUE(saw_colour);
    }
    // WordPad/RichEdit 10: colours by \cf and the size of \fs17.
    {
        const RtfDocument doc = ReadRtf(test_support::ReadFile(dir / "rtf.js/test/rtf-test-files/colors/source.rtf"));
        // Keyed by run text, so when two runs hold the same text the later one's format is kept.
        std::map<std::string, platform::RtfCharFormat> by_text;
        for (const auto& paragraph : doc.paragraphs)
            for (const auto& run : paragraph.runs) by_text[Utf16ToUtf8(run.text)] = run.format;
        // operator[] would insert a default format for a text that is not there, so the key's
        // presence is established before the lookups below.
        ASSERT_TRUE(by_text.count("Colored Line"));
        EXPECT_TRUE(by_text["Colored Line"].has_colour);
        EXPECT_EQ(by_text["Colored Line"].colour, 0x00FF00u);
        // An odd number of half points, 8.5 points, which would be lost if sizes were held in
        // whole points.
        EXPECT_EQ(by_text["Colored Line"].size_half_points, 17);
        EXPECT_FALSE(by_text["Normal Line 1"].has_colour);
        EXPECT_EQ(by_text["Colored & Highlighted Line"].colour, 0xFFFFFFu);
        EXPECT_EQ(doc.fonts.at(by_text["Normal Line 1"].font).name, "Courier New");
    }
}

// The checked-in table has to equal the script's output byte for byte. A manual edit of the table
// fails here, and a change to the script must come with a regenerated table.
TEST(RtfReader, CodePageTablesMatchTheirGenerator) {
    const auto generated =
        test_support::Run({"python3", (test_support::SourceDir() / "tools/gen_rtf_codepages.py").string()});
    // Stops first when the script itself fails, showing its error output instead of a comparison
    // with incomplete text.
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    EXPECT_EQ(generated.out, test_support::ReadFile(test_support::SourceDir() / "platform/rtf_codepage_tables.inc"));
}

// Decoding by code page, against Python's codecs (the values below are
// bytes.decode(...) of the same bytes).
TEST(CodePageDecoder, KnownBytes) {
    struct Decoded {
        int code_page;
        std::string bytes;
        std::string utf8;
    };
    // In the second 932 row of two characters' worth of bytes, 0x7B would be '{' in ASCII, yet
    // after the lead 0x96 it is the second half of a character. In the overlong row neither byte
    // can begin a character, 0xC0 being no valid UTF-8 lead and 0x80 a continuation without one,
    // so each gives its own U+FFFD.
    const Decoded cases[] = {
        {1251, "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
        {1252, "\x80\xe9\x9f", "€éŸ"},
        {1252, "\x81", "\xc2\x81"},  // undefined in 1252: its C1 control, as Windows does
        {1250, "\x8a\xe8", "Šč"},
        {866, "\x8f\xe0\xa8", "При"},
        {437, "\x82\xe1", "éß"},
        {10007, "\x8f\xf0", "Пр"},
        {20866, "\xf0\xd2", "Пр"},
        {932, "\x93\xfa\x96\x7b", "日本"},
        {932, "\xb1", "ｱ"},  // a single-byte katakana
        {949, "\xc7\xd1", "한"},
        {950, "\xa4\xa4", "中"},
        {65001, "\xd0\x9f\xe2\x82\xac", "П€"},
        {65001, "\xc0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong form is no character
        {932, "\x82", "\xEF\xBF\xBD"},                   // a lead byte at the end
        {12345, "\xe9", "é"},                            // an unknown page reads as 1252
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(platform::DecodeCodePage(c.bytes, c.code_page)), c.utf8) << c.code_page;
}

}  // namespace

namespace {

// Links: the result of a HYPERLINK field, placed by offsets into the plain
// text, with the instruction's target in the document's code page.
TEST(RtfReader, HyperlinkFieldsAreLinks) {
    // Expected links are written as the text they cover instead of as offsets. The test cuts that
    // text out of the document, so a wrong start or length shows up as wrong words.
    struct Link {
        std::string text;    // the text the link covers, UTF-8
        std::string target;  // UTF-8
    };
    struct LinkCase {
        const char* description;
        std::string rtf;
        std::string text;
        // In document order; empty when the field must not produce a link.
        std::vector<Link> links;
    };
    // In the later-paragraph row, "one\n", "two\n" and "see " take four units each, so the link
    // starts at 12. In the table rows \cell writes a tab that \row removes again: z must start at
    // 2, not 3, the link over q and its tab must shrink from 2 to 1, and the link over the tab
    // alone, left with length 0, must vanish.
    const std::vector<LinkCase> cases = {
        {"a link in a paragraph", R"({\rtf1 p. from {\field{\*\fldinst HYPERLINK "GO"}{\fldrslt go}} 1})",
         "p. from go 1", {{"go", "GO"}}},
        {"in a later paragraph: offsets count the paragraph ends",
         R"({\rtf1 one\par two\par see {\field{\*\fldinst HYPERLINK "TOOK"}{\fldrslt took}}\par})",
         "one\ntwo\nsee took", {{"took", "TOOK"}}},
        {"a target in 1251 bytes", R"({\rtf1\ansi\ansicpg1251 {\field{\*\fldinst HYPERLINK "\'c8 \'cf\'d0."}{\fldrslt x}}})",
         "x", {{"x", "И ПР."}}},
        {"a result of several runs", R"({\rtf1 {\field{\*\fldinst HYPERLINK "A B"}{\fldrslt {\b a} {\i b}}}!})",
         "a b!", {{"a b", "A B"}}},
        {"two links", R"({\rtf1 = {\field{\*\fldinst HYPERLINK "X"}{\fldrslt x}}, {\field{\*\fldinst HYPERLINK "Y"}{\fldrslt y}}})",
         "= x, y", {{"x", "X"}, {"y", "Y"}}},
        {"an unquoted target", R"({\rtf1 {\field{\*\fldinst HYPERLINK page2}{\fldrslt next}}})", "next", {{"next", "page2"}}},
        {"after text of \\u escapes", R"({\rtf1 [\u601?b] {\field{\*\fldinst HYPERLINK "B"}{\fldrslt b}}})", "[əb] b",
         {{"b", "B"}}},
        {"after a table cell's tab is taken back", R"({\rtf1\trowd a\cell\row {\field{\*\fldinst HYPERLINK "Z"}{\fldrslt z}}})",
         "a\nz", {{"z", "Z"}}},
        {"a link whose last cell's tab the row takes back",
         R"({\rtf1\trowd {\field{\*\fldinst HYPERLINK "Q"}{\fldrslt q\cell}}\row})", "q", {{"q", "Q"}}},
        {"a link of nothing but a cell's tab the row takes back", R"({\rtf1\trowd q{\field{\*\fldinst HYPERLINK "Q"}{\fldrslt \cell}}\row})",
         "q", {}},
        {"an empty result is no link", R"({\rtf1 a{\field{\*\fldinst HYPERLINK "GO"}{\fldrslt }}b})", "ab", {}},
        {"another field is no link", R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt 7}}})", "7", {}},
        {"an unclosed quote is no link", R"({\rtf1 {\field{\*\fldinst HYPERLINK "GO}{\fldrslt go}}})", "go", {}},
        {"an empty target is no link", R"({\rtf1 {\field{\*\fldinst HYPERLINK ""}{\fldrslt go}}})", "go", {}},
        {"a field cut short is no link", R"({\rtf1 {\field{\*\fldinst HYPERLINK "GO"}{\fldrslt go)", "go", {}},
        {"a SYMBOL field stays a character", R"({\rtf1 ({\field{\*\fldinst SYMBOL 74 \\f "Wingdings"}{\fldrslt }}))",
         "(J)", {}},
    };
    for (const LinkCase& c : cases) {
        const RtfDocument document = ReadRtf(c.rtf);
        // Offsets count UTF-16 units, so the slice is taken from this string and converted
        // afterwards. In "[əb] b" the link starts at unit 5 but at byte 6 of the UTF-8 form.
        const std::u16string plain = document.PlainText();
        EXPECT_EQ(Utf16ToUtf8(plain), c.text) << c.description;
        // Must stop the test when the counts differ, since the loop below indexes both lists.
        ASSERT_EQ(document.links.size(), c.links.size()) << c.description;
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const platform::RtfLink& link = document.links[i];
            // Comes before substr, which throws when the start is past the end and quietly
            // shortens a length that reaches too far, hiding a bad range.
            ASSERT_LE(link.start + link.length, plain.size()) << c.description;
            EXPECT_EQ(Utf16ToUtf8(plain.substr(link.start, link.length)), c.links[i].text) << c.description;
            EXPECT_EQ(Utf16ToUtf8(link.target), c.links[i].target) << c.description;
        }
    }
}

// Links on any bytes stay inside the text, in order, never overlapping.
TEST(RtfReader, LinksStayInsideTheText) {
    // The document's group is never closed, so even the uncut input ends early. Two of every three
    // rounds nest one HYPERLINK field in the result of another, and the third puts cell and row
    // marks inside a link.
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 2000; ++i) {
        rtf += i % 3 ? "{\\field{\\*\\fldinst HYPERLINK \"T\"}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \"U\"}{\\fldrslt x}}y}}"
                     : "\\par {\\field{\\*\\fldinst HYPERLINK \"V\"}{\\fldrslt z\\cell\\row}}";
    }
    // The shorter cuts may fall anywhere, including the middle of a control word or an
    // instruction, and the link rules must hold there too.
    for (const std::size_t cut : {rtf.size(), rtf.size() / 2, rtf.size() / 3 + 1}) {
        const RtfDocument document = ReadRtf(std::string_view(rtf).substr(0, cut));
        const std::size_t length = document.TextLength();
        std::size_t end = 0;
        for (const platform::RtfLink& link : document.links) {
            // With end holding where the previous link stopped, this one comparison checks both
            // order and overlap. Links that touch are allowed.
            EXPECT_GE(link.start, end);
            EXPECT_GT(link.length, 0u);
            EXPECT_LE(link.start + link.length, length);
            end = link.start + link.length;
        }
        // Without this, a reader that reported no links at all would pass, as the loop above would
        // have nothing to check.
        EXPECT_FALSE(document.links.empty());
    }
}

}  // namespace
