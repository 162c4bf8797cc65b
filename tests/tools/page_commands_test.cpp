// dictlookup page CODE and article N against a data folder made here: page
// archives written by Info-ZIP zip (traditional encryption, deflated and
// stored), term articles as RTF and as plain 1251 text.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the real dictlookup program on a data folder made afresh for each test and checks its exit
// status, its output and its error text. SetUp writes the raw pages under work/ and the term
// articles under data/term, but no page archive, so a test that reads a page must first check for
// zip and pack that page with Zip. The password here is the one Zip encrypts with. Tests that
// write no dictionary.ini still expect their pages to open, so it must also be the one dictlookup
// uses by default.
const std::string kPassword = "73064918250462839157";

// A page as a dictionary writer would make it: Cyrillic by \fcharset204, bold
// headword, a line break, a tab, a table row.
const std::string kPage =
    "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 {\\b cat} [k\\'e6t] "
    "\\'ea\\'ee\\'f8\\'ea\\'e0\\par dog\\line two\\tab x\\par \\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row}";
// What kPage must turn into. The font's charset 204 wins over \ansicpg1252, so \'e6 comes out as
// ж, and \'ea\'ee\'f8\'ea\'e0 as кошка. \par and \line each give a line end, \tab a tab, and the
// row "a\cell b\cell\row" gives a tab between the cells and none after the last.
const std::string kPageText = "cat [kжt] кошка\ndog\ntwo\tx\na\tb\n";

// Puts --data before the command, so callers pass only the command and its operand. A test that
// needs options of its own in between has to build the whole argument list itself.
test_support::CommandResult Lookup(const std::filesystem::path& data, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test_support::ToolPath("dictlookup").string(), "--data", data.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test_support::Run(argv);
}

class PageCommands : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_ / "data";
        test_support::WriteFile(dir_ / "work" / "010.rtf", kPage);
        test_support::WriteFile(dir_ / "work" / "020.rtf", "{\\rtf1 stored page}");
        test_support::WriteFile(data_ / "term" / "7.txt", "{\\rtf1 {\\i noun}: \\u1089?\\u1083?\\u1086?\\u1074?\\u1086?}");
        test_support::WriteFile(data_ / "term" / "8.txt", "\xc3\xeb\xe0\xe3\xee\xeb\r\n\xf1\xeb\xee\xe2\xee\r\n");
        // zip does not create missing folders, so this one must exist before the first call of
        // Zip.
        std::filesystem::create_directories(data_ / "page");
    }
    // Packs one file from work/ into data/page. It runs inside work/, so the entry is stored under
    // its bare name. The options go into the shell line unquoted: -9 deflates, -0 stores.
    void Zip(const std::string& options, const std::string& archive, const std::string& entry) {
        test_support::Shell("zip -q " + options + " -P " + kPassword + " '" + (data_ / "page" / archive).string() +
                                "' " + entry,
                            dir_ / "work");
    }

    test_support::TempDir dir_;
    std::filesystem::path data_;
};

TEST_F(PageCommands, PageTextAsTheViewShowsIt) {
    REQUIRE_COMMAND("zip");
    Zip("-9", "010.cd", "010.rtf");
    Zip("-0", "020.cd", "020.rtf");
    const auto deflated = Lookup(data_, {"page", "010"});
    EXPECT_EQ(deflated.exit_code, 0) << deflated.err;
    EXPECT_EQ(deflated.out, kPageText);
    const auto stored = Lookup(data_, {"page", "020"});
    EXPECT_EQ(stored.exit_code, 0) << stored.err;
    EXPECT_EQ(stored.out, "stored page\n");
}

// Sizes on both sides of the limit, with and without --max-size. A page of exactly the limit must
// pass and one byte more must fail: 300 bytes pass at 300 and are refused at 299.
TEST_F(PageCommands, ThePageLimitIsTheViewsUnlessToldOtherwise) {
    REQUIRE_COMMAND("zip");
    // Plain-text paragraphs: 64 MiB plus one line, and a page of 300 bytes.
    const std::string line(99, 'w');
    // Each line is 100 bytes with its line end. The loop stops at the first multiple of 100 above
    // 67108864, which is 67108900, so the page is 36 bytes over the default limit.
    std::string big;
    while (big.size() <= (std::size_t{64} << 20)) big += line + "\n";
    test_support::WriteFile(dir_ / "work" / "030.rtf", big);
    Zip("-9", "030.cd", "030.rtf");
    std::string small;
    for (int i = 0; i < 3; ++i) small += line + "\n";
    test_support::WriteFile(dir_ / "work" / "040.rtf", small);
    Zip("-0", "040.cd", "040.rtf");
    struct Row {
        std::vector<std::string> options;
        std::string code;
        int exit_code;
        bool write_error;             // 25136: the stream refused the rest
        std::size_t most_page_bytes;  // what the stream may deliver at most
    };
    const std::size_t view_limit = std::size_t{64} << 20;
    // The first two rows belong together: the same page fails under the default limit and passes
    // once the option raises it to the page's exact size. Both spellings of the option, with a
    // space and with an equals sign, are covered.
    const Row rows[] = {
        {{}, "030", 1, true, view_limit},
        {{"--max-size", std::to_string(big.size())}, "030", 0, false, big.size()},
        {{"--max-size=1000"}, "030", 1, true, 1000},
        {{"--max-size", "300"}, "040", 0, false, 300},
        {{"--max-size", "299"}, "040", 1, true, 299},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.options) + " " + row.code);
        std::vector<std::string> argv = {test_support::ToolPath("dictlookup").string(), "--data", data_.string()};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        argv.push_back("page");
        argv.push_back(row.code);
        const auto r = test_support::Run(argv);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.err.substr(0, 2000);
        // Checked in both directions: the code must appear when a write is refused and must be
        // absent when the page fits.
        EXPECT_EQ(r.err.find("(25136)") != std::string::npos, row.write_error) << r.err.substr(0, 2000);
        // What was delivered is printed, a line a paragraph; the bytes after
        // the last line end make one more, empty paragraph.
        EXPECT_LE(r.out.size(), row.most_page_bytes + 1);
        // (A write the stream refuses delivers nothing of its block.)
        if (!r.out.empty()) {
            EXPECT_EQ(r.out.compare(0, line.size(), line), 0);
        }
        // When nothing was refused the whole page must come back, plus the line end of the empty
        // last paragraph. EXPECT_TRUE on the comparison keeps 64 MiB of text out of the failure
        // message.
        if (!row.write_error) {
            EXPECT_TRUE(r.out == (row.code == "030" ? big : small) + "\n");
        }
    }
}

// Both articles are named .txt, so the name cannot tell RTF from plain text. In the plain one the
// two CRLF line ends make three paragraphs, the last empty, hence the extra line end in the
// expected text.
TEST_F(PageCommands, ArticlesAsRtfAndAsPlainText) {
    const auto rtf = Lookup(data_, {"article", "7"});
    EXPECT_EQ(rtf.exit_code, 0) << rtf.err;
    EXPECT_EQ(rtf.out, "noun: слово\n");
    const auto plain = Lookup(data_, {"article", "8"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, "Глагол\nслово\n\n");
}

TEST_F(PageCommands, ThePasswordSetting) {
    REQUIRE_COMMAND("zip");
    Zip("-9", "010.cd", "010.rtf");
    test_support::WriteFile(dir_ / "dictionary.ini", "[archive]\n password = wrong \n");
    const auto refused = Lookup(data_, {"page", "010"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.find("wrong"), std::string::npos) << "the password is never shown";
    test_support::WriteFile(dir_ / "dictionary.ini", "[archive]\npassword=" + kPassword + "\n");
    EXPECT_EQ(Lookup(data_, {"page", "010"}).out, kPageText);
    // Written by an editor that marks UTF-8 and ends lines with CR LF.
    test_support::WriteFile(dir_ / "dictionary.ini", "\xEF\xBB\xBF[archive]\r\npassword=" + kPassword + "\r\n");
    EXPECT_EQ(Lookup(data_, {"page", "010"}).out, kPageText);
    // What is not understood stops the tool with the file and the line, even
    // when the password is right.
    for (const std::string& ini : {"[view]\nzoom=2\n[archive]\npassword=" + kPassword + "\n",
                                   "[archive]\npassword=" + kPassword + "\ncolour=red\n"}) {
        test_support::WriteFile(dir_ / "dictionary.ini", ini);
        const auto stopped = Lookup(data_, {"page", "010"});
        EXPECT_EQ(stopped.exit_code, 1) << ini;
        EXPECT_EQ(stopped.out, "");
        EXPECT_NE(stopped.err.find("dictionary.ini:"), std::string::npos) << stopped.err;
        EXPECT_EQ(stopped.err.find(kPassword), std::string::npos) << "the password is never shown";
    }
}

TEST_F(PageCommands, Failures) {
    struct Failure {
        std::vector<std::string> arguments;
        const char* description;
        int exit_code;
        const char* message;
    };
    const Failure failures[] = {
        {{"page", "040"}, "a missing page archive", 1, "/page/040.cd: Invalid or unsupported archive type"},
        {{"article", "9"}, "a missing article", 1, "article 9"},
        {{"page", "../010"}, "a page code that is a path", 2, "not a path"},
        {{"article", "../term/7"}, "an article number that is a path", 2, "not a path"},
        {{"article", ""}, "an empty article number", 2, "not a path"},
        {{"page"}, "no page code", 2, ""},
    };
    for (const auto& failure : failures) {
        const auto result = Lookup(data_, failure.arguments);
        EXPECT_EQ(result.exit_code, failure.exit_code) << failure.description;
        EXPECT_NE(result.err.find(failure.message), std::string::npos) << failure.description << ": " << result.err;
        EXPECT_EQ(result.out, "") << failure.description;
    }
}

}  // namespace
