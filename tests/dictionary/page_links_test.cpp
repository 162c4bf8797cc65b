// The headword a link of a page leads to: the row the prefix search lists
// that is the link's target, whatever else the search lists beside it.
#include "dictionary/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/index_loader.h"
#include "platform/codepage.h"

namespace {

using dictionary::WordTable;

std::string Cp(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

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
        if (c.line < 0) {
            EXPECT_FALSE(hit.has_value()) << c.target;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.target;
        EXPECT_EQ(hit->line, static_cast<std::uint32_t>(c.line)) << c.target;
        EXPECT_EQ(hit->page_code, c.page) << c.target;
    }
}

}  // namespace
