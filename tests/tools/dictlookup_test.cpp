// dictlookup against data folders written by other means than our loader:
// the committed sample (written by tests/data/make_sample.py), index files
// written byte by byte here, and full-size files written by Python.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

fs::path SampleData() { return test_support::SourceDir() / "tests" / "data"; }

test_support::CommandResult Lookup(const fs::path& data, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test_support::ToolPath("dictlookup").string(), "--data", data.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test_support::Run(argv);
}

struct HitCase {
    std::vector<std::string> arguments;
    std::string out;  // UTF-8, one hit per line
};

void ExpectHits(const fs::path& data, const std::vector<HitCase>& cases) {
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const test_support::CommandResult result = Lookup(data, c.arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(Dictlookup, SampleDataIsWhatItsScriptWrites) {
    REQUIRE_COMMAND("python3");
    test_support::TempDir dir;
    test_support::Shell("python3 '" + (SampleData() / "make_sample.py").string() + "' '" + dir.Path().string() + "'");
    for (const char* name : {"lb.bs", "lb_1.bs", "text.cd", "cross.cd", "page.cd", "main.cfg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test_support::ReadFile(dir / "cfg" / name), test_support::ReadFile(SampleData() / "cfg" / name));
    }
}

TEST(Dictlookup, SampleData) {
    ExpectHits(SampleData(), {
        {{"prefix", "qu"}, "QUEEN\t170\nQUESTION\t170\nQUICK\t170\nQUIET\t170\nQUITE\t170\n"},
        {{"prefix", "lead"}, "LEAD\t120\nLEAD\t120\n"},  // listed twice, on two lines
        {{"prefix", "ice"}, "ICE\t090\nICE-CREAM\t090\n"},
        {{"prefix", "all "}, "ALL RIGHT\t010\n"},
        {{"prefix", "x"}, "X-RAY\t240\nXYLOPHONE\t240\n"},
        {{"prefix", "zz"}, ""},
        {{"prefix", ""}, ""},
        {{"cross", "c+t"}, "CAT\t030\tCAT\nCOT\t030\tCOT\nCUT\t030\tCUT\n"},
        {{"cross", "icecream"}, "ICECREAM\t090\tICE-CREAM\n"},
        {{"cross", "x+++"}, "XRAY\t240\tX-RAY\n"},
        {{"cross", "++++++++"}, "ALLRIGHT\t010\tALL RIGHT\nICECREAM\t090\tICE-CREAM\nQUESTION\t170\tQUESTION\n"},
        {{"cross", ""}, ""},
        {{"term", "гла"}, "ГЛАГОЛ\t8\nГЛАСНЫЙ\t9\nГЛАГОЛ\t51\n"},
        {{"term", "ё"}, "ЁМКОСТЬ\t13\n"},
        {{"term", "имя с"}, "ИМЯ СУЩЕСТВИТЕЛЬНОЕ\t17\n"},
        {{"term", ""}, ""},
    });
}

// Index files written byte by byte: the line-end rules, byte 26, cells that
// need escaping, 1251 letters.
TEST(Dictlookup, LineEndCornerCases) {
    test_support::TempDir dir;
    // text.cd line by line: 0 "ALPHA", 1 "A\nB" (lone LF), 2 "" (CR CR), 3 "A\tB\\C", 4 "A\0Z",
    // 5 "ЯБЛОКО", 6 "AZ" then byte 26: nothing after it is read.
    test_support::WriteFile(dir / "cfg" / "text.cd",
                            "ALPHA\r\nA\nB\r\r\nA\tB\\C\r\nA\0Z\r\n\xdf\xc1\xcb\xce\xca\xce\rAZ\x1a" "AFTER\r\n"s);
    test_support::WriteFile(dir / "cfg" / "cross.cd", "ALPHA\r\nAB\r\n\r\nABC\r\nA\rZ\r\n\xdf\xc1\xcb\xce\xca\xce\r\nAZ");
    test_support::WriteFile(dir / "cfg" / "page.cd", "010\r\n011\r\n012\r\n013\r\n014\r\n015\r\n016\r\n");
    test_support::WriteFile(dir / "cfg" / "lb.bs", "\xc0\xc1\r\n\xe0\xe1\r\n\xc0\xc1\xc2\r");
    test_support::WriteFile(dir / "cfg" / "lb_1.bs", "1\r\n2\r\n3\r");
    ExpectHits(dir.Path(), {
        {{"prefix", "a"}, "ALPHA\t010\nA\\nB\t011\nA\\tB\\\\C\t013\nA\\0Z\t014\nAZ\t016\n"},
        {{"prefix", "a\tb"}, "A\\tB\\\\C\t013\n"},
        {{"prefix", "after"}, ""},
        {{"prefix", "яб"}, "ЯБЛОКО\t015\n"},
        // cross.cd has one line more than its partners: a CR alone ends its
        // line 4 "A", so "Z" is line 5 and "AZ" line 7, which has no page code
        // and no headword.
        {{"cross", "++"}, "AB\t011\tA\\nB\nAZ\t\t\n"},
        {{"cross", "+"}, "A\t014\tA\\0Z\nZ\t015\tЯБЛОКО\n"},
        {{"cross", "ябл+ко"}, "ЯБЛОКО\t016\tAZ\n"},
        {{"term", "аб"}, "АБ\t1\nАБВ\t3\n"},  // the stored lower-case аб does not match
    });
}

// Full-size index files written by Python: lines 39999, 40000 and 79999 are
// found, line 80000 and later are not.
TEST(Dictlookup, RowsAroundTheBlocksAndTheLimit) {
    REQUIRE_COMMAND("python3");
    test_support::TempDir dir;
    fs::create_directories(dir / "cfg");
    test_support::Shell(
        "python3 -c \"import sys\n"
        "n = 80005\n"
        "files = {'text.cd': 'W%d', 'cross.cd': 'C%d', 'page.cd': '%03d', 'lb.bs': 'T%d', 'lb_1.bs': '%d'}\n"
        "for name, form in files.items():\n"
        "    open('cfg/' + name, 'wb').write(b''.join((form % i).encode() + b'\\r\\n' for i in range(n)))\n\"",
        dir.Path());
    ExpectHits(dir.Path(), {
        {{"prefix", "w39999"}, "W39999\t39999\n"},
        {{"prefix", "w40000"}, "W40000\t40000\n"},
        {{"prefix", "w7999"}, "W7999\t7999\nW79990\t79990\nW79991\t79991\nW79992\t79992\nW79993\t79993\n"
                              "W79994\t79994\nW79995\t79995\nW79996\t79996\nW79997\t79997\nW79998\t79998\n"
                              "W79999\t79999\n"},
        {{"prefix", "w80000"}, ""},
        {{"prefix", "w80004"}, ""},
        {{"cross", "c4000+"}, "C40000\t40000\tW40000\nC40001\t40001\tW40001\nC40002\t40002\tW40002\n"
                              "C40003\t40003\tW40003\nC40004\t40004\tW40004\nC40005\t40005\tW40005\n"
                              "C40006\t40006\tW40006\nC40007\t40007\tW40007\nC40008\t40008\tW40008\n"
                              "C40009\t40009\tW40009\n"},
        {{"cross", "c8000+"}, ""},
        {{"term", "t39999"}, "T39999\t39999\n"},
        {{"term", "t80000"}, ""},
    });
}

TEST(Dictlookup, WrongCallsAndFailures) {
    test_support::TempDir dir;
    fs::create_directories(dir / "cfg" / "lb.bs");  // a folder in place of the file
    struct ErrorCase {
        std::vector<std::string> arguments;  // after the program name
        int exit_code;
        std::string err_part;  // must appear in standard error
    };
    const std::string sample = SampleData().string();
    const std::vector<ErrorCase> cases = {
        {{}, 2, "usage: dictlookup"},
        {{"--data", sample}, 2, "no command given"},
        {{"--data"}, 2, "--data needs a folder"},
        {{"--data", sample, "lookup", "x"}, 2, "unknown command lookup"},
        {{"--data", sample, "prefix"}, 2, "prefix takes QUERY"},
        {{"--data", sample, "prefix", "a", "b"}, 2, "usage: dictlookup"},
        {{"--frobnicate", "prefix", "a"}, 2, "unknown option --frobnicate"},
        {{"--data", sample, "--max-size"}, 2, "--max-size needs a number of bytes"},
        {{"--max-size", "64M", "page", "010"}, 2, "--max-size needs a number of bytes"},
        {{"--max-size=", "page", "010"}, 2, "--max-size needs a number of bytes"},
        {{"--data", sample, "prefix", "日本"}, 2, "code page 1251 cannot hold"},
        {{"--data", sample, "term", "\xff\xfe"}, 2, "code page 1251 cannot hold"},
        {{"--data", sample, "cross", "€"}, 0, ""},  // the euro sign is in code page 1251
        {{"--data", (dir / "absent").string(), "prefix", "a"}, 1, (dir / "absent" / "cfg" / "lb.bs").string()},
        {{"--data", dir.Path().string(), "term", "a"}, 1, "Is a directory"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::string> argv = {test_support::ToolPath("dictlookup").string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const test_support::CommandResult result = test_support::Run(argv);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
        if (c.exit_code != 0) {
            EXPECT_EQ(result.out, "");
        }
    }
    const test_support::CommandResult help = test_support::Run({test_support::ToolPath("dictlookup").string(), "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* command : {"prefix QUERY", "cross QUERY", "term QUERY", "--data DIR", "--max-size BYTES"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

// Without --data the program reads <build>/app/data, found from its own
// place <build>/tools/: here a copy of it in a build-like tree.
TEST(Dictlookup, DefaultDataFolderIsBesideTheDictionaryProgram) {
    test_support::TempDir dir;
    fs::create_directories(dir / "tools");
    fs::create_directories(dir / "app" / "data");
    fs::copy_file(test_support::ToolPath("dictlookup"), dir / "tools" / "dictlookup");
    fs::copy(SampleData() / "cfg", dir / "app" / "data" / "cfg", fs::copy_options::recursive);
    const test_support::CommandResult result = test_support::Run({(dir / "tools" / "dictlookup").string(), "prefix", "zo"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "ZONE\t260\nZOO\t260\n");
}

}  // namespace
