// Every file the tools read beside the page archives and index tables has a
// kind check and a bound: the settings file (dictlookup, mkdata), zipcat's
// password list, mkdata's dictd index and body and its morphology file,
// dictlookup's term articles. Each is tried as a FIFO
// nobody writes to, as a link to /dev/zero, as a folder, as a file far larger
// than its bound (sparse, so it costs no disk) and, for the body, as a gzip
// bomb. Each ends at once with an error naming the file, its exit status,
// and in bounded memory (the child's peak resident size, in bytes).
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1u << 20;

enum class Hostile { kFifo, kDevZero, kFolder, kOversized, kGzipBomb };

const char* Describe(Hostile kind) {
    switch (kind) {
    case Hostile::kFifo: return "a FIFO";
    case Hostile::kDevZero: return "a link to /dev/zero";
    case Hostile::kFolder: return "a folder";
    case Hostile::kOversized: return "an oversized file";
    case Hostile::kGzipBomb: return "a gzip bomb";
    }
    return "";
}

// Puts a hostile file of the kind at path; oversized: a sparse file of 4 GiB.
void MakeHostile(const fs::path& path, Hostile kind) {
    fs::create_directories(path.parent_path());
    switch (kind) {
    case Hostile::kFifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Hostile::kDevZero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Hostile::kFolder:
        fs::create_directory(path);
        break;
    case Hostile::kOversized:
        test_support::WriteFile(path, "");
        fs::resize_file(path, std::uint64_t{4} << 30);
        break;
    case Hostile::kGzipBomb:
        // 256 MiB of zeros in a quarter of a megabyte: twice the body's bound.
        test_support::Shell("head -c 268435456 /dev/zero | gzip -1 -c > '" + path.string() + "'");
        break;
    }
}

std::string Why(Hostile kind, const std::string& bound) {
    switch (kind) {
    case Hostile::kFifo:
    case Hostile::kDevZero: return "not a regular file (a FIFO, a device or a socket)";
    case Hostile::kFolder: return "a folder, not a file";
    case Hostile::kOversized: return "larger than " + bound;
    case Hostile::kGzipBomb: return "unpacks to more than " + bound;
    }
    return "";
}

struct Row {
    const char* file;
    Hostile kind;
};

class SideFiles : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "app");
        fs::copy(test_support::SampleDataFolder(), dir_ / "app" / "data", fs::copy_options::recursive);
    }
    // The dictd dictionary of two entries that the hostile file replaces one part of.
    void MakeDictd() {
        test_support::WriteFile(dir_ / "src" / "test.index", "abc\tA\tS\nzoo\tS\tQ\n");  // 0+18, 18+16
        test_support::WriteFile(dir_ / "src" / "test.dict", "ABC\n   _n. azbuka\nzoo\n   _n. zoopark\n");
        test_support::Shell("gzip -9 -n -f test.dict && mv test.dict.gz test.dict.dz", dir_ / "src");
    }
    test_support::CommandResult Tool(const std::string& name, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test_support::ToolPath(name).string());
        return test_support::Run(arguments, {}, dir_.Path(), 60);
    }
    test_support::TempDir dir_;
};

TEST_P(SideFiles, RefusedAtOnceByNameInBoundedMemory) {
    const Row row = GetParam();
    SCOPED_TRACE(std::string(row.file) + " as " + Describe(row.kind));
    const std::string file = row.file;
    fs::path hostile;
    std::string bound;
    int exit_code = 1;
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;  // tool, arguments
    std::uint64_t memory_bound = 64 * kMiB;
    if (file == "settings") {
        // dictlookup reads dictionary.ini beside the data folder; mkdata reads the one it is given.
        hostile = dir_ / "app" / "dictionary.ini";
        bound = "1 MiB";
        runs = {{"dictlookup", {"--data", (dir_ / "app" / "data").string(), "page", "010"}},
                {"mkdata", {"--sample", "--ini", hostile.string(), "--out", (dir_ / "out").string()}}};
    } else if (file == "password list") {
        hostile = dir_ / "passwords.txt";
        bound = "4 MiB";
        exit_code = 2;
        runs = {{"zipcat", {"--password-file", hostile.string(), (dir_ / "app" / "data" / "page" / "010.cd").string()}}};
    } else if (file == "dictd index") {
        if (!test_support::HaveCommand("gzip")) GTEST_SKIP() << "the program gzip is not installed";
        MakeDictd();
        hostile = dir_ / "src" / "hostile.index";
        bound = "64 MiB";
        runs = {{"mkdata", {"--dictd", hostile.string(), (dir_ / "src" / "test.dict.dz").string(), "--out",
                            (dir_ / "out").string()}}};
    } else if (file == "term article") {
        hostile = dir_ / "app" / "data" / "term" / "7.txt";
        fs::remove(hostile);
        bound = "16 MiB";
        runs = {{"dictlookup", {"--data", (dir_ / "app" / "data").string(), "article", "7"}}};
    } else if (file == "morphology") {
        if (!test_support::HaveCommand("gzip")) GTEST_SKIP() << "the program gzip is not installed";
        MakeDictd();
        hostile = dir_ / "src" / "ru.aff";
        test_support::WriteFile(dir_ / "src" / "ru.dic", "1\nкнига/A\n");
        bound = "64 MiB";
        runs = {{"mkdata", {"--dictd", (dir_ / "src" / "test.index").string(), (dir_ / "src" / "test.dict.dz").string(),
                            "--out", (dir_ / "out").string(), "--forms", hostile.string(),
                            (dir_ / "src" / "ru.dic").string()}}};
    } else {
        if (!test_support::HaveCommand("gzip")) GTEST_SKIP() << "the program gzip is not installed";
        MakeDictd();
        hostile = dir_ / "src" / "hostile.dict.dz";
        bound = "128 MiB";
        // Unpacking stops at the bound: the body's bound, and what it took to get there.
        memory_bound = 128 * kMiB * 3;
        runs = {{"mkdata", {"--dictd", (dir_ / "src" / "test.index").string(), hostile.string(), "--out",
                            (dir_ / "out").string()}}};
    }
    MakeHostile(hostile, row.kind);
    for (const auto& [tool, arguments] : runs) {
        SCOPED_TRACE(tool);
        const auto result = Tool(tool, arguments);
        EXPECT_EQ(result.exit_code, exit_code) << result.err;
        EXPECT_NE(result.err.find(hostile.string()), std::string::npos) << "the error names the file: " << result.err;
        EXPECT_NE(result.err.find(Why(row.kind, bound)), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("bad_alloc"), std::string::npos) << result.err;
        EXPECT_LT(result.peak_memory_bytes, memory_bound) << result.err;
        RecordProperty(tool + "_peak_memory_bytes", std::to_string(result.peak_memory_bytes));
        EXPECT_FALSE(fs::exists(dir_ / "out")) << "nothing is built";
    }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::string(info.param.file) + "_as_" + Describe(info.param.kind);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SideFiles,
    ::testing::Values(Row{"settings", Hostile::kFifo}, Row{"settings", Hostile::kDevZero},
                      Row{"settings", Hostile::kFolder}, Row{"settings", Hostile::kOversized},
                      Row{"password list", Hostile::kFifo}, Row{"password list", Hostile::kDevZero},
                      Row{"password list", Hostile::kFolder}, Row{"password list", Hostile::kOversized},
                      Row{"dictd index", Hostile::kFifo}, Row{"dictd index", Hostile::kDevZero},
                      Row{"dictd index", Hostile::kFolder}, Row{"dictd index", Hostile::kOversized},
                      Row{"dictd body", Hostile::kFifo}, Row{"dictd body", Hostile::kDevZero},
                      Row{"dictd body", Hostile::kFolder}, Row{"dictd body", Hostile::kOversized},
                      Row{"dictd body", Hostile::kGzipBomb},
                      Row{"term article", Hostile::kFifo}, Row{"term article", Hostile::kDevZero},
                      Row{"term article", Hostile::kFolder}, Row{"term article", Hostile::kOversized},
                      Row{"morphology", Hostile::kFifo}, Row{"morphology", Hostile::kDevZero},
                      Row{"morphology", Hostile::kFolder}, Row{"morphology", Hostile::kOversized}),
    RowName);

// The bounds are bounds, not refusals: files just under them still work.
TEST(SideFilesWithinBounds, ASettingsFileAndAPasswordListNearTheirBoundsAreRead) {
    test_support::TempDir dir;
    fs::create_directories(dir / "app");
    fs::copy(test_support::SampleDataFolder(), dir / "app" / "data", fs::copy_options::recursive);
    // A comment padding the settings file to just under 1 MiB, then the password.
    test_support::WriteFile(dir / "app" / "dictionary.ini",
                            "; " + std::string(kMiB - 100, 'x') + "\n[archive]\npassword=73064918250462839157\n");
    const auto page = test_support::Run(
        {test_support::ToolPath("dictlookup").string(), "--data", (dir / "app" / "data").string(), "page", "010"});
    EXPECT_EQ(page.exit_code, 0) << page.err;
    EXPECT_GT(page.out.size(), 100u);
    // The right password first (the first one whose check passes is used),
    // then wrong ones up to just under 4 MiB.
    std::string list = "73064918250462839157\n";
    for (int i = 0; list.size() < 4 * kMiB - 100; ++i) list += "wrong" + std::to_string(i) + "\n";
    ASSERT_LT(list.size(), 4 * kMiB);
    test_support::WriteFile(dir / "passwords.txt", list);
    const auto entry = test_support::Run({test_support::ToolPath("zipcat").string(), "--password-file",
                                          (dir / "passwords.txt").string(),
                                          (dir / "app" / "data" / "page" / "010.cd").string()});
    EXPECT_EQ(entry.exit_code, 0) << entry.err;
    EXPECT_GT(entry.out.size(), 100u);
}

TEST(SideFilesWithinBounds, ATermArticleJustUnderItsBoundIsShown) {
    test_support::TempDir dir;
    fs::copy(test_support::SampleDataFolder(), dir / "data", fs::copy_options::recursive);
    std::string article = "FIRST\n";
    while (article.size() < 16 * kMiB - 100) article += "word word word word word word word word word\n";
    article += "LAST\n";
    test_support::WriteFile(dir / "data" / "term" / "8.txt", article);
    const auto result = test_support::Run(
        {test_support::ToolPath("dictlookup").string(), "--data", (dir / "data").string(), "article", "8"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 6), "FIRST\n");
    EXPECT_NE(result.out.find("LAST"), std::string::npos);
}

}  // namespace
