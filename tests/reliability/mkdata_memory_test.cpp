// mkdata's memory against dictd indexes that name one large body many times:
// the dictionary is held once, an entry is decoded only while it is compiled,
// and what exceeds the stated limits (the entries' text together, a page the
// page view reads whole) is refused with a clear message before it is built.
// Peak memory is the child's own, in bytes, as wait4 reports it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

using test_support::DictdNumber;

// About 4 MiB of entry text in the dictionary's markup, Cyrillic for the most
// part (two UTF-8 bytes a letter, four bytes of RTF).
std::string Body() {
    const std::string line = "   _n. слово, перевод; речь; _v. говорить, сказать\n";
    std::string body = "word\n";
    while (body.size() < (std::size_t{4} << 20)) body += line;
    return body;
}

struct Case {
    const char* description;
    int lines;            // index lines naming the body
    bool one_page;        // every headword on page A, else one letter each in turn
    int exit_code;
    const char* message;  // part of standard error; "" for success
    long most_body_multiples;  // peak at most this many times the body (plus the process itself) ...
    bool page_held;            // ... plus a page of RTF at the page view's limit, as it grows
};

// The body is 4 MiB: 2000 lines name 8 GB of text, 100 lines on one page
// make a page of about 600 MiB of RTF, 20 lines spread over 20 pages make 20
// pages of about 6 MiB each.
const Case kCases[] = {
    {"2000 lines, one body: the entries' text together is refused", 2000, false, 1, "MiB of text together", 4,
     false},
    {"100 lines on one page: the page is refused at the page view's limit", 100, true, 1,
     "MiB of RTF with this entry", 24, true},
    {"20 lines over 20 pages: built, an entry at a time", 20, false, 0, "", 24, false},
};

TEST(MkdataMemory, OverlappingEntriesStayNearTheBody) {
    test_support::TempDir dir;
    const std::string body = Body();
    test_support::WriteFile(dir / "big.dict", body);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.description);
        std::string index;
        for (int i = 0; i < c.lines; ++i) {
            const char letter = c.one_page ? 'a' : static_cast<char>('a' + i % 26);
            index += std::string(1, letter) + "word" + std::to_string(i) + "\tA\t" + DictdNumber(body.size()) + "\n";
        }
        test_support::WriteFile(dir / "big.index", index);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        const auto m = reliability::RunMeasured({test_support::ToolPath("mkdata").string(), "--dictd",
                                                 (dir / "big.index").string(), (dir / "big.dict").string(), "--out",
                                                 (dir / "out" / "data").string()},
                                                300);
        ASSERT_TRUE(m.ran);
        EXPECT_FALSE(m.timed_out);
        EXPECT_EQ(m.signal, 0) << m.err;
        EXPECT_EQ(m.exit_code, c.exit_code) << m.err;
        if (*c.message) {
            EXPECT_NE(m.err.find(c.message), std::string::npos) << m.err;
            EXPECT_EQ(m.err.find("bad_alloc"), std::string::npos) << m.err;
            EXPECT_FALSE(fs::exists(dir / "out" / "data")) << "nothing half-built is left";
        } else {
            EXPECT_TRUE(fs::is_directory(dir / "out" / "data" / "page")) << m.err;
        }
        const long body_kb = static_cast<long>(body.size() / 1024);
        // The program with Qt's libraries loaded; sanitized, also the
        // allocator's quarantine of freed blocks (256 MiB).
        const long baseline_kb = 64 * 1024 + (reliability::kSanitized ? 256 * 1024 : 0);
        // An entry is worked on as text of four bytes a character, cut into
        // paragraphs and tokens: about 20 times its bytes while it is compiled.
        // The string of a page doubles as it grows: twice the limit at most.
        const long page_kb = c.page_held ? 2 * 64 * 1024 : 0;
        EXPECT_LE(m.max_rss_kb,
                  (c.most_body_multiples * body_kb + page_kb) * (reliability::kSanitized ? 3 : 1) + baseline_kb)
            << m.max_rss_kb / 1024 << " MiB";
        RecordProperty(std::string("peak_kb_") + std::to_string(c.lines), std::to_string(m.max_rss_kb));
    }
}

TEST(MkdataMemory, AnEntryLargerThanAPageIsRefusedUndecoded) {
    test_support::TempDir dir;
    const std::size_t size = (std::size_t{64} << 20) + 1;
    test_support::Shell("head -c " + std::to_string(size) + " /dev/zero | tr '\\0' x > huge.dict", dir.Path());
    test_support::WriteFile(dir / "huge.index", "xword\tA\t" + DictdNumber(size) + "\n");
    const auto m = reliability::RunMeasured({test_support::ToolPath("mkdata").string(), "--dictd",
                                             (dir / "huge.index").string(), (dir / "huge.dict").string(), "--out",
                                             (dir / "data").string()},
                                            300);
    ASSERT_TRUE(m.ran);
    EXPECT_EQ(m.exit_code, 1) << m.err;
    EXPECT_NE(m.err.find("huge.index:1: the entry holds 67108865 bytes, more than a page (64 MiB) can show"),
              std::string::npos)
        << m.err;
    // The dictionary itself and the process, no decoded copy of four bytes a character.
    EXPECT_LE(m.max_rss_kb, 2 * 65 * 1024 * (reliability::kSanitized ? 3 : 1) + 64 * 1024 +
                                (reliability::kSanitized ? 256 * 1024 : 0))
        << m.max_rss_kb / 1024;
    EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
