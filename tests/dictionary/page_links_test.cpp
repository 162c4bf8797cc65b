// The headword a link of a page leads to: the row the prefix search lists
// that is the link's target, whatever else the search lists beside it.
#include "dictionary/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/index_loader.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"

namespace {

using dictionary::WordTable;

// Cells and link targets are held in code page 1251 while this source is UTF-8, so Cyrillic
// literals go through here before they are stored or compared.
std::string Cp(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// Each row gives headword, crossword form and page code. The three columns are written as separate
// texts with one CR LF line per row, so a row's index in the list is its line number in the table.
// An empty cell still adds its line; without it the later rows of that column would slip up by
// one.
WordTable MakeWords(const std::vector<std::vector<std::string>>& rows) {
    std::string heads, forms, pages;
    for (const auto& row : rows) {
        heads += row[0] + "\r\n";
        forms += row[1] + "\r\n";
        pages += row[2] + "\r\n";
    }
    WordTable table;
    dictionary::LoadIndexBytes(heads, table, WordTable::kHeadword);
    dictionary::LoadIndexBytes(forms, table, WordTable::kCrosswordForm);
    dictionary::LoadIndexBytes(pages, table, WordTable::kPageCode);
    return table;
}

TEST(PageLinks, TheTargetsRow) {
    // The crossword forms drop the hyphen, blank and full stop that the headwords keep (GO-AHEAD
    // against GOAHEAD), so the cases below check that a target spelled like the headword still
    // reaches its row.
    const WordTable words = MakeWords({
        {"GOAL", "GOAL", "070"},      // 0: a longer headword first
        {"GO", "GO", "070"},          // 1
        {"GO", "GO", "070"},          // 2: a second row of the same headword
        {"GO-AHEAD", "GOAHEAD", "070"},
        {"HABEAS CORPUS", "HABEASCORPUS", "080"},
        {Cp("И ПР."), Cp("ИПР"), "sokr"},
        {"", "", "010"},              // a row without headword
    });
    struct Case {
        std::string target;
        int line;  // -1: none
        const char* page;
    } cases[] = {
        {"GO", 1, "070"},           // not GOAL, the first row that is GO
        {"go", 1, "070"},           // letter case aside
        {"GO-AHEAD", 3, "070"},
        {"HABEAS CORPUS", 4, "080"},
        {Cp("И ПР."), 5, "sokr"},
        {"GOA", -1, ""},            // a prefix of headwords only
        {"GONE", -1, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        const auto hit = dictionary::LinkedHeadword(words, c.target);
        // An absent result has nothing more to compare, and the continue keeps the checks below
        // from dereferencing an empty optional.
        if (c.line < 0) {
            EXPECT_FALSE(hit.has_value()) << c.target;
            continue;
        }
        // ASSERT leaves the test on failure, which matters because the next two lines dereference
        // hit.
        ASSERT_TRUE(hit.has_value()) << c.target;
        EXPECT_EQ(hit->line, static_cast<std::uint32_t>(c.line)) << c.target;
        EXPECT_EQ(hit->page_code, c.page) << c.target;
    }
}

// The runs of a styled page: text, and whether it looks like a link.
std::vector<std::pair<std::string, bool>> Looks(const platform::RtfDocument& document) {
    std::vector<std::pair<std::string, bool>> looks;
    for (const platform::RtfParagraph& paragraph : document.paragraphs) {
        for (const platform::RtfRun& run : paragraph.runs) {
            // All three marks must be present for a run to count as a link. The colour is the same
            // value the test hands to StyleLinks, so the two must change together.
            const bool link = run.format.underline && run.format.has_colour && run.format.colour == 0x0000EE;
            looks.emplace_back(platform::Utf16ToUtf8(run.text), link);
        }
        // The marker makes paragraph breaks part of the comparison, so runs that moved to another
        // paragraph would show even with their text unchanged.
        looks.emplace_back("|", false);  // the paragraph's end
    }
    return looks;
}

TEST(PageLinks, LinksLookLikeLinks) {
    // Builds an RTF field: the instruction group holds the target and the result group the visible
    // text. Target and text differ in the cases, so a mix-up of the two would change the expected
    // runs.
    const auto link = [](const char* target, const char* text) {
        return std::string("{\\field{\\*\\fldinst HYPERLINK \"") + target + "\"}{\\fldrslt " + text + "}}";
    };
    struct Case {
        const char* description;
        std::string rtf;
        std::vector<std::pair<std::string, bool>> looks;
    };
    // In the first case the link text starts at offset 8, after "p. from ", and is 2 long, so
    // three runs are expected with the middle one marked. In the second the link covers a bold and
    // an italic run, and both must be marked.
    const std::vector<Case> cases = {
        {"inside a run", "{\\rtf1 p. from " + link("GO", "go") + " 1}", {{"p. from ", false}, {"go", true}, {" 1", false}, {"|", false}}},
        {"over two runs of other formats", "{\\rtf1 a " + link("AB", "{\\b x}{\\i y}") + "}",
         {{"a ", false}, {"x", true}, {"y", true}, {"|", false}}},
        {"in a later paragraph, and two in one", "{\\rtf1 one\\par " + link("A", "a") + ", " + link("B", "b") + "\\par end}",
         {{"one", false}, {"|", false}, {"a", true}, {", ", false}, {"b", true}, {"|", false}, {"end", false}, {"|", false}}},
        {"a link at the end of the page", "{\\rtf1 see " + link("X", "x") + "}", {{"see ", false}, {"x", true}, {"|", false}}},
        {"no link", "{\\rtf1 plain}", {{"plain", false}, {"|", false}}},
    };
    for (const Case& c : cases) {
        platform::RtfDocument document = platform::ReadRtf(c.rtf);
        // StyleLinks edits the document in place, so text and links are copied first. Styling may
        // split runs, but the links' offsets count in the plain text and would point at the wrong
        // place if that text changed.
        const std::u16string text = document.PlainText();
        const auto links = document.links;
        dictionary::StyleLinks(document, 0x0000EE);
        EXPECT_EQ(Looks(document), c.looks) << c.description;
        EXPECT_EQ(document.PlainText(), text) << c.description;
        EXPECT_EQ(document.links, links) << c.description;
    }
}

TEST(PageLinks, TheLinkAtAnOffset) {
    // Each link is start, length and target, and covers the offsets from start up to but not
    // including start plus length. {2, 3} covers 2 to 4 and touches {5, 1}, so offset 5 belongs to
    // the second link and 6 to none.
    const std::vector<platform::RtfLink> links = {{2, 3, u"A"}, {5, 1, u"B"}, {10, 2, u"C"}};
    const struct {
        std::size_t offset;
        int link;
    } cases[] = {{0, -1}, {1, -1}, {2, 0}, {4, 0}, {5, 1}, {6, -1}, {9, -1}, {10, 2}, {11, 2}, {12, -1}, {1000, -1}};
    for (const auto& c : cases) EXPECT_EQ(dictionary::LinkAtOffset(links, c.offset), c.link) << c.offset;
    EXPECT_EQ(dictionary::LinkAtOffset({}, 0), -1);
    EXPECT_EQ(dictionary::LinkTarget1251({0, 1, u"\u0418 \u041F\u0420."}), Cp("И ПР."));
    // U+0259 has no byte in code page 1251; a question mark takes its place and the conversion
    // still yields a target.
    EXPECT_EQ(dictionary::LinkTarget1251({0, 1, u"\u0259"}), "?");
}

}  // namespace
