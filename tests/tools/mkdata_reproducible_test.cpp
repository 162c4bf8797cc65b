// The data folder is reproducible, as Debian's reproducible-builds work
// checks it: the same source built twice, at other times and into other
// folders, gives the same bytes in every file. mkdata writes the page
// archives itself; Info-ZIP unzip and 7-Zip must read them as our reader does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"
#include "unzip/Awktypes.h"
#include "unzip/crypt.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// The sample builds below whose command names no --ini file give pages that open with this value;
// zipcat, unzip, 7z and DecipheredHeader are all handed the same one.
const std::string kDefaultPassword = "73064918250462839157";

// Every file of a folder by its relative path, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& root) {
    // The map is ordered by path, so two folders with the same files list them alike whatever
    // order the directory iterator gives. ExpectSameFolders relies on this when it compares the
    // name lists.
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file()) files[fs::relative(item.path(), root).string()] = test_support::ReadFile(item.path());
    return files;
}

// mkdata with SOURCE_DATE_EPOCH set to epoch, or unset when epoch is empty.
test_support::CommandResult Mkdata(const std::string& epoch, std::vector<std::string> args) {
    // Running through env changes the variable for the child alone. The -u is needed in the empty
    // case: a SOURCE_DATE_EPOCH inherited from the surrounding build would otherwise reach mkdata
    // and the unset case would not be tested.
    std::vector<std::string> argv = {"env"};
    if (epoch.empty())
        argv.insert(argv.end(), {"-u", "SOURCE_DATE_EPOCH"});
    else
        argv.push_back("SOURCE_DATE_EPOCH=" + epoch);
    argv.push_back(test_support::ToolPath("mkdata").string());
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::Run(argv, {}, {}, 300);
}

std::vector<std::string> SourceArguments(bool mueller) {
    if (!mueller) return {"--sample"};
    // With mueller true the dictionary must be installed, since the result is dereferenced
    // unchecked; Reproducible::SetUp skips that case beforehand.
    const auto source = test_support::FindMueller();
    std::vector<std::string> args = {"--dictd", source->index.string(), source->dict.string()};
    // With the Russian forms where hunspell-ru is installed, as the package builds it.
    if (const auto forms = test_support::PackageFiles("hunspell-ru", {"/ru_RU.aff", "/ru_RU.dic"}))
        args.insert(args.end(), {"--forms", forms->at(0), forms->at(1)});
    return args;
}

void ExpectSameFolders(const fs::path& a, const fs::path& b, const std::string& what) {
    const auto first = FolderBytes(a), second = FolderBytes(b);
    // Two empty folders would compare equal, so an empty first one fails here.
    ASSERT_FALSE(first.empty()) << what;
    std::vector<std::string> names_a, names_b;
    for (const auto& [name, bytes] : first) names_a.push_back(name);
    for (const auto& [name, bytes] : second) names_b.push_back(name);
    // Equal name lists are asserted before the bytes are compared, so second.at(name) below always
    // finds its key, and a file present on one side only is reported as such.
    ASSERT_EQ(names_a, names_b) << what;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps the full contents of both files out of
    // the failure message.
    for (const auto& [name, bytes] : first) EXPECT_TRUE(bytes == second.at(name)) << what << ": " << name << " differs";
}

// The parameter picks the source: false is the built-in sample, true the Mueller dictionary. A
// skip in SetUp keeps the test body from running.
class Reproducible : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !test_support::FindMueller()) GTEST_SKIP() << "mueller7-dict is not installed";
    }
};

TEST_P(Reproducible, TheSameSourceGivesTheSameFolder) {
    // The empty string stands for an unset variable, as Mkdata reads it.
    for (const std::string epoch : {"", "1700000000"}) {
        TempDir first, second;
        // Other folder names and other clocks: the second build starts later.
        std::vector<std::string> args = SourceArguments(GetParam());
        // Both builds share one argument list and differ only in --out, so a difference in the
        // bytes cannot come from the options.
        auto a = args, b = args;
        a.insert(a.end(), {"--out", (first / "data").string()});
        // The second path is longer and holds a blank and Cyrillic letters; an output path that
        // leaked into a file would show up as a difference.
        b.insert(b.end(), {"--out", (second / "другая папка" / "data").string()});
        fs::create_directories(second / "другая папка");
        const auto made_a = Mkdata(epoch, a);
        ASSERT_EQ(made_a.exit_code, 0) << made_a.err;
        const auto made_b = Mkdata(epoch, b);
        ASSERT_EQ(made_b.exit_code, 0) << made_b.err;
        ExpectSameFolders(first / "data", second / "другая папка" / "data", "SOURCE_DATE_EPOCH=" + epoch);
    }
}

// The generator's names end the test names, as in
// Sources/Reproducible.TheSameSourceGivesTheSameFolder/Sample.
INSTANTIATE_TEST_SUITE_P(Sources, Reproducible, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Mueller" : "Sample");
                         });

// Two sample builds, one without SOURCE_DATE_EPOCH and one with it, are made once and shared by
// the tests, which must only read them. A test that needs another build writes it to its own
// TempDir.
class PageArchives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir;
        epoch_folder_ = new TempDir;
        ASSERT_EQ(Mkdata("", {"--sample", "--out", (*folder_ / "data").string()}).exit_code, 0);
        // An odd second, so that the rounding to the two-second steps of MS-DOS time is exercised.
        ASSERT_EQ(Mkdata("1700000001", {"--sample", "--out", (*epoch_folder_ / "data").string()}).exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete epoch_folder_;
    }
    static std::vector<fs::path> Pages(const TempDir& dir) {
        std::vector<fs::path> pages;
        for (const auto& item : fs::directory_iterator(dir / "data" / "page")) pages.push_back(item.path());
        std::sort(pages.begin(), pages.end());
        return pages;
    }
    // Static because SetUpTestSuite fills them before any fixture object exists.
    static TempDir* folder_;
    static TempDir* epoch_folder_;
};
TempDir* PageArchives::folder_ = nullptr;
TempDir* PageArchives::epoch_folder_ = nullptr;

TEST_F(PageArchives, PeersAndOurReaderReadEveryPage) {
    REQUIRE_COMMAND("unzip");
    REQUIRE_COMMAND("7z");
    const auto pages = Pages(*folder_);
    // Without a lower bound the loop would pass on an empty folder.
    ASSERT_GE(pages.size(), 27u);
    for (const fs::path& page : pages) {
        // The entry is named after its archive: 010.cd holds 010.rtf.
        const std::string entry = page.stem().string() + ".rtf";
        const auto ours = test_support::Run({test_support::ToolPath("zipcat").string(), "-P", kDefaultPassword,
                                             page.string(), entry});
        // Fatal, because this output is the reference for both other readers.
        ASSERT_EQ(ours.exit_code, 0) << page << ours.err;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(ours.out.rfind("{\\rtf1", 0), 0u) << page;
        const auto info_zip = test_support::Run({"unzip", "-p", "-P", kDefaultPassword, page.string(), entry});
        EXPECT_EQ(info_zip.exit_code, 0) << page << info_zip.err;
        EXPECT_TRUE(info_zip.out == ours.out) << page;
        const auto seven = test_support::Run({"7z", "e", "-so", "-p" + kDefaultPassword, page.string(), entry});
        EXPECT_EQ(seven.exit_code, 0) << page << seven.err;
        EXPECT_TRUE(seven.out == ours.out) << page;
        // A wrong password opens nothing.
        EXPECT_NE(test_support::Run({"unzip", "-t", "-P", "wrong-password", page.string()}).exit_code, 0) << page;
    }
}

// The deciphered encryption header of an archive's one entry.
std::string DecipheredHeader(const std::string& archive, const std::string& password) {
    const auto local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(archive.data()));
    // The encryption header follows the fixed record, the name and the extra field. For 010.rtf
    // with no extra field it starts seven bytes after the fixed part.
    const std::size_t at = unzip::LocalRecord::kSize + local.NameLength + local.ExtraLength;
    // The cipher keys are kept between calls, so they must be set anew for each archive.
    unzip::InitKeys(password);
    std::string header;
    for (std::size_t i = 0; i < 12; ++i) {
        // The order matters: the key byte comes from the current keys, which then advance by the
        // plain byte, not the enciphered one. A wrong step would spoil every later byte.
        const auto plain = static_cast<std::uint8_t>(static_cast<std::uint8_t>(archive[at + i]) ^ unzip::DecryptByte());
        unzip::UpdateKeys(plain);
        header += static_cast<char>(plain);
    }
    return header;
}

TEST_F(PageArchives, TheEncryptionHeaderIsKeyedByTheEntryAndThePassword) {
    // Each page's eleven free header bytes differ from every other page's,
    // and the same page under another password has others again.
    TempDir other;
    test_support::WriteFile(other / "custom.ini", "[archive]\npassword=58201937461029384756\n");
    ASSERT_EQ(Mkdata("", {"--sample", "--out", (other / "data").string(), "--ini", (other / "custom.ini").string()})
                  .exit_code,
              0);
    std::vector<std::string> seen;
    for (const fs::path& page : Pages(*folder_)) {
        const std::string archive = test_support::ReadFile(page);
        const auto local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(archive.data()));
        const std::string header = DecipheredHeader(archive, kDefaultPassword);
        // The check byte: the CRC-32's high byte (no data descriptor).
        EXPECT_EQ(static_cast<std::uint8_t>(header[11]), local.Crc32 >> 24) << page;
        EXPECT_FALSE(local.Flags & unzip::kFlagDataDescriptor);
        // The check byte is left out because it follows from the page's content: it could make two
        // pages differ by itself.
        const std::string free_bytes = header.substr(0, 11);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), free_bytes), 0) << page;
        seen.push_back(free_bytes);
        const std::string custom = test_support::ReadFile(other / "data" / "page" / page.filename());
        EXPECT_NE(DecipheredHeader(custom, "58201937461029384756").substr(0, 11), free_bytes) << page;
    }
}

// The MS-DOS time and date of an archive's local and central headers.
std::pair<std::uint32_t, std::uint32_t> TimeStamps(const std::string& archive) {
    const auto local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(archive.data()));
    const std::size_t central = archive.find(zip_test::kCentralSig);
    std::uint32_t central_stamp = 0;
    // The stamp lies 12 bytes into the central header, after the signature (4) and four two-byte
    // fields. It is little-endian, so byte i is shifted by 8 * i; the cast to an unsigned byte
    // prevents sign extension.
    for (int i = 0; i < 4; ++i)
        central_stamp |= std::uint32_t{static_cast<std::uint8_t>(archive[central + 12 + static_cast<std::size_t>(i)])}
                         << (8 * i);
    return {local.TimeDate, central_stamp};
}

TEST_F(PageArchives, TimeStampsComeFromSourceDateEpoch) {
    // 1700000001 is 2023-11-14 22:13:21 UTC, which the two-second steps of the
    // MS-DOS form hold as 22:13:20; unset, the time is 2000-01-01 00:00.
    const std::uint32_t epoch_stamp = ((2023u - 1980) << 25) | (11u << 21) | (14u << 16) | (22u << 11) | (13u << 5) | 10u;
    // Year since 1980, month and day fill the high 16 bits; the low 16, the time, stay zero for
    // midnight.
    const std::uint32_t fixed_stamp = ((2000u - 1980) << 25) | (1u << 21) | (1u << 16);
    for (const fs::path& page : Pages(*epoch_folder_))
        EXPECT_EQ(TimeStamps(test_support::ReadFile(page)), std::make_pair(epoch_stamp, epoch_stamp)) << page;
    for (const fs::path& page : Pages(*folder_))
        EXPECT_EQ(TimeStamps(test_support::ReadFile(page)), std::make_pair(fixed_stamp, fixed_stamp)) << page;
    // Times before 1980 are held at its start.
    TempDir early;
    ASSERT_EQ(Mkdata("0", {"--sample", "--out", (early / "data").string()}).exit_code, 0);
    // Epoch 0 is in 1970, which the year field cannot hold; year 0, month 1, day 1 gives
    // 0x00210000.
    const std::uint32_t first_stamp = (1u << 21) | (1u << 16);
    EXPECT_EQ(TimeStamps(test_support::ReadFile(early / "data" / "page" / "010.cd")).first, first_stamp);
}

TEST_F(PageArchives, ASourceDateEpochThatIsNoCountOfSecondsStopsTheBuild) {
    // A word, a sign, a fraction and a number too large for 64 bits.
    for (const std::string bad : {"yesterday", "-5", "1700000000.5", "99999999999999999999999"}) {
        TempDir dir;
        const auto made = Mkdata(bad, {"--sample", "--out", (dir / "data").string()});
        // Exactly 1, since env reports a command it cannot start with 126 or 127, which must not
        // count as a refusal.
        EXPECT_EQ(made.exit_code, 1) << bad;
        EXPECT_NE(made.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << bad << ": " << made.err;
        // The value must be refused before any output is created.
        EXPECT_FALSE(fs::exists(dir / "data")) << bad;
    }
}

}  // namespace
