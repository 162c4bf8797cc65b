// The cross-references of the Mueller dictionary (Debian's mueller7-dict,
// where installed) as mkdata links them: every link of every page, read back
// by the program's own RTF reader, leads to a headword of the index, and the
// link's text is that headword (perhaps with other blanks and hyphens), or a
// sense number ("см. 1") of the entry it stands in, whose headword it leads to.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/memory_stream.h"
#include "platform/rtf_reader.h"
#include "unzip/UnZIP.h"

namespace {

namespace fs = std::filesystem;

std::string ExtractPage(const fs::path& archive, const std::string& entry) {
    unzip::TUnZIP component;
    component.SetFileSpec("*.*");
    component.SetPasswords({"73064918250462839157"});
    component.SetArchiveFile(archive.string());
    platform::MemoryStream stream;
    component.ExtractToStream(entry, &stream);
    return std::string(stream.View());
}

// text.cd: one headword a line, CR LF.
std::set<std::string> Headwords(const fs::path& file) {
    std::set<std::string> rows;
    const std::string bytes = test_support::ReadFile(file);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        rows.insert(bytes.substr(start, end - start));
        start = end + 2;
    }
    return rows;
}

std::string To1251(const std::u16string& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        const auto byte = platform::UnicodeToCp1251(unit);
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

TEST(MkdataLinksMueller, EveryLinkLeadsToAHeadword) {
    const auto mueller = test_support::FindMueller();
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    test_support::TempDir dir;
    const auto made = test_support::Run({test_support::ToolPath("mkdata").string(), "--dictd", mueller->index.string(),
                                         mueller->dict.string(), "--out", (dir / "data").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::set<std::string> headwords = Headwords(dir / "data" / "cfg" / "text.cd");

    std::size_t links = 0, resolved = 0, senses = 0, by_letters = 0;
    for (const auto& file : fs::directory_iterator(dir / "data" / "page")) {
        const std::string name = file.path().filename().string();
        const std::string bytes = ExtractPage(file.path(), name.substr(0, name.size() - 3) + ".rtf");
        const platform::RtfDocument document = platform::ReadRtf(bytes);
        const std::u16string plain = document.PlainText();
        // The headings (a paragraph of one run with the heading's space
        // before), by their offsets.
        std::vector<std::pair<std::size_t, std::string>> headings;
        std::size_t offset = 0;
        for (const platform::RtfParagraph& paragraph : document.paragraphs) {
            if (paragraph.format.space_before == 160 && paragraph.runs.size() == 1)
                headings.emplace_back(offset, platform::UpperCase1251(To1251(paragraph.runs[0].text)));
            offset += paragraph.TextLength() + 1;
        }
        for (const platform::RtfLink& link : document.links) {
            ++links;
            ASSERT_LE(link.start + link.length, plain.size()) << name;
            const std::string target = To1251(link.target);
            const bool found = headwords.contains(target);
            EXPECT_TRUE(found) << name << ": " << platform::Utf16ToUtf8(link.target);
            const std::u16string text = plain.substr(link.start, link.length);
            if (text.find_first_not_of(u"0123456789") == std::u16string::npos) {
                ++senses;
                const auto heading = std::upper_bound(headings.begin(), headings.end(), link.start,
                                                      [](std::size_t at, const auto& h) { return at < h.first; });
                ASSERT_NE(heading, headings.begin()) << name;
                EXPECT_EQ(std::prev(heading)->second, target) << name << ": a sense number leads to its own entry";
            } else {
                // The headword, or its letters written otherwise ("soninlaw").
                auto letters = [](const std::string& bytes) {
                    std::string key;
                    for (const char c : bytes)
                        if (std::isalpha(static_cast<unsigned char>(c))) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    return key;
                };
                const std::string shown = platform::UpperCase1251(To1251(text));
                if (shown != target) ++by_letters;
                EXPECT_EQ(letters(shown), letters(target)) << name << ": " << shown << " -> " << target;
            }
            if (found) ++resolved;
        }
    }
    std::printf("links %zu, leading to a headword %zu; of them to a sense of their own entry %zu, to a headword"
                " written otherwise %zu\n",
                links, resolved, senses, by_letters);
    EXPECT_GT(links, 5000u);  // "p. от", "pl. от", "см.", "=" of some 46000 entries
}

}  // namespace
