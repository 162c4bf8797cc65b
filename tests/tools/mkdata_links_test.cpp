// The cross-references of the Mueller dictionary (Debian's mueller7-dict,
// where installed) as mkdata links them: every link of every page, read back
// by the program's own RTF reader, leads to a headword of the index, and the
// link's text is that headword.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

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

    std::size_t links = 0, resolved = 0;
    for (const auto& file : fs::directory_iterator(dir / "data" / "page")) {
        const std::string name = file.path().filename().string();
        const std::string bytes = ExtractPage(file.path(), name.substr(0, name.size() - 3) + ".rtf");
        const platform::RtfDocument document = platform::ReadRtf(bytes);
        const std::u16string plain = document.PlainText();
        for (const platform::RtfLink& link : document.links) {
            ++links;
            ASSERT_LE(link.start + link.length, plain.size()) << name;
            const std::string target = To1251(link.target);
            const bool found = headwords.contains(target);
            EXPECT_TRUE(found) << name << ": " << platform::Utf16ToUtf8(link.target);
            EXPECT_EQ(platform::UpperCase1251(To1251(plain.substr(link.start, link.length))), target) << name;
            if (found) ++resolved;
        }
    }
    std::printf("links %zu, leading to a headword %zu\n", links, resolved);
    EXPECT_GT(links, 5000u);  // "p. от", "pl. от", "см.", "=" of some 46000 entries
}

}  // namespace
