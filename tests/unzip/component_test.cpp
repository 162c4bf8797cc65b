// The extraction component: construction defaults, property setters, output
// naming, dates, the attribute filter, the timer and the reader-wide links.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/message_pump.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"
#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"

namespace {

using unzip::AwkGlobals;

TEST(Component, ConstructionDefaults) {
    unzip::TUnZIP c;
    EXPECT_EQ(c.ArchiveFile(), "");
    EXPECT_EQ(c.ArcType(), unzip::atNA);
    EXPECT_EQ(c.ExtractDir(), "");
    EXPECT_EQ(c.FileSpec(), "*.*");
    EXPECT_EQ(c.ZipCmntBufSize(), 0) << "no clamping until assigned";
    EXPECT_TRUE(c.Passwords().empty());
    EXPECT_EQ(c.ProgressNotify(), unzip::Ten);
    EXPECT_EQ(c.SetDateTo(), unzip::sdOrigDate);
    EXPECT_TRUE(c.UseStoredDirs());
    EXPECT_EQ(c.CpuType(), unzip::cptAuto);
    EXPECT_FALSE(c.Cancel);
    // The mask is read-only (1) plus archive (32); the flag checks below name the same two bits.
    EXPECT_EQ(c.FileAttr().AttrMask(), 33);
    EXPECT_TRUE(c.FileAttr().ftArchive());
    EXPECT_TRUE(c.FileAttr().ftReadOnly());
    EXPECT_FALSE(c.FileAttr().ftHidden() || c.FileAttr().ftSysFile() || c.FileAttr().ftVolumeID() ||
                 c.FileAttr().ftDirectory());
}

TEST(Component, ZipCmntBufSizeIsClamped) {
    // Values are forced into the range 2000 to 32767, so -5 and 100 both give 2000 and 32768 gives
    // 32767. The two limits themselves pass unchanged.
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {100, 2000}, {40000, 32767}, {2000, 2000}, {32767, 32767}, {5000, 5000}, {-5, 2000}, {32768, 32767}};
    for (const auto& [given, stored] : rows) {
        unzip::TUnZIP c;
        c.SetZipCmntBufSize(given);
        EXPECT_EQ(c.ZipCmntBufSize(), stored) << given;
    }
}

TEST(Component, FileSpecAndExtractDirSetters) {
    unzip::TUnZIP c;
    c.SetFileSpec("");
    EXPECT_EQ(c.FileSpec(), "*.*");
    c.SetFileSpec("dir/sub/010.rtf");
    EXPECT_EQ(c.FileSpec(), "dir\\sub\\010.rtf");

    c.SetExtractDir("C:/x");
    EXPECT_EQ(c.ExtractDir(), "C:\\x\\");
    c.SetExtractDir("");
    EXPECT_EQ(c.ExtractDir(), "") << "no archive named";
    // The name is kept even though detection cannot open the file, which is why the empty folder
    // set next can be replaced by the archive's own folder, C:\dict\.
    c.SetArchiveFile("C:\\dict\\010.cd");  // detection finds no such file
    EXPECT_EQ(c.ArcType(), unzip::atFileOpenErr);
    c.SetExtractDir("");
    EXPECT_EQ(c.ExtractDir(), "C:\\dict\\");
}

TEST(Component, EmptyArchiveFileClearsTheKindAndTheActiveComponent) {
    unzip::TUnZIP c;
    c.SetArchiveFile("nowhere/x.cd");
    EXPECT_EQ(c.ArchiveFile(), "nowhere\\x.cd");
    // The link is set by hand, so that its null value at the end must come from the call with an
    // empty name.
    AwkGlobals.ActiveComponent = &c;
    c.EntryCount = 5;
    c.SetArchiveFile("");
    EXPECT_EQ(c.ArchiveFile(), "");
    EXPECT_EQ(c.ArcType(), unzip::atNA);
    EXPECT_EQ(AwkGlobals.ActiveComponent, nullptr);
}

TEST(Component, OutputNames) {
    struct Row {
        const char* archive;  // "" leaves ArchiveFile empty
        const char* extract_dir;
        bool use_stored_dirs;
        const char* stored;
        const char* output_name;
        const char* extract_dir_after;
    };
    const Row rows[] = {
        {"", "C:\\out\\", true, "C:\\a\\b.txt", "C:\\out\\a\\b.txt", "C:\\out\\"},
        {"", "C:\\out\\", false, "C:\\a\\b.txt", "C:\\out\\b.txt", "C:\\out\\"},
        {"", "C:\\out\\", true, "C:a\\b.txt", "C:\\out\\a\\b.txt", "C:\\out\\"},
        {"", "C:\\out", true, "\\abs\\x.rtf", "C:\\out\\abs\\x.rtf", "C:\\out\\"},
        {"C:\\dict\\data\\page\\010.cd", "", true, "010.rtf", "C:\\dict\\data\\page\\010.rtf",
         "C:\\dict\\data\\page\\"},
        {"C:\\dict\\data\\page\\010.cd", "", true, "dir/010.rtf", "C:\\dict\\data\\page\\dir\\010.rtf",
         "C:\\dict\\data\\page\\"},
        {"C:\\010.cd", "", true, "010.rtf", "C:\\010.rtf", "C:\\"},
        {"", "out", true, "a/b.rtf", "\\out\\a\\b.rtf", "out\\"},
        {"", "C:\\out\\", true, "", "", "C:\\out\\"},
    };
    for (const Row& row : rows) {
        unzip::TUnZIP c;
        if (*row.archive) c.SetArchiveFile(row.archive);
        if (*row.extract_dir) c.SetExtractDir(row.extract_dir);
        c.SetUseStoredDirs(row.use_stored_dirs);
        c.SetOutputName(row.stored);
        EXPECT_EQ(c.OutputName, row.output_name) << row.stored;
        EXPECT_EQ(c.ExtractDir(), row.extract_dir_after) << row.stored;
    }
}

TEST(Component, OutputNameFallsBackOnTheCurrentFolder) {
    unzip::TUnZIP c;
    c.SetOutputName("x.rtf");
    // The current folder differs from run to run, so the test looks at the last part of the name
    // and at the closing backslash, not at the whole path.
    EXPECT_EQ(unzip::NamePart(c.OutputName), "x.rtf");
    EXPECT_FALSE(c.ExtractDir().empty());
    EXPECT_EQ(c.ExtractDir().back(), '\\');
}

TEST(Component, ConvertEntryDate) {
    unzip::TUnZIP c;
    // Packs a date and time in MS-DOS form, with the date in the high half. 2020-06-15 13:45:30
    // gives 40<<9 | 6<<5 | 15 = 20687 and 13<<11 | 45<<5 | 15 = 28079. Seconds are halved, so an
    // odd second would come back one lower.
    auto packed = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
        const std::uint32_t date = ((y - 1980) << 9) | (mo << 5) | d;
        const std::uint32_t time = (h << 11) | (mi << 5) | (s / 2);
        return (date << 16) | time;
    };
    // Day numbers from 1899-12-30, as spreadsheet serial dates count them.
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(0), 29221.0);
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(1980, 1, 1, 0, 0, 0)), 29221.0);
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(2020, 6, 15, 0, 0, 0)), 43997.0);
    EXPECT_NEAR(c.ConvertEntryDate(packed(2020, 6, 15, 13, 45, 30)), 43997.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0,
                1e-9);
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(2000, 2, 29, 0, 0, 0)), 36585.0);
    // Day 29, month 13 and hour 24 all fit their bit fields, so the converter receives them
    // unchanged and has to reject them itself. The answer is then 1980-01-01, the same as for 0.
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(2001, 2, 29, 0, 0, 0)), 29221.0) << "no such day";
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(2001, 13, 1, 0, 0, 0)), 29221.0);
    EXPECT_DOUBLE_EQ(c.ConvertEntryDate(packed(2001, 1, 1, 24, 0, 0)), 29221.0);
}

TEST(FileAttr, FlagsAndMask) {
    unzip::TAwkFileAttr a;
    a.SetftHidden(true);
    EXPECT_EQ(a.AttrMask(), 35);
    a.SetftHidden(true);
    EXPECT_EQ(a.AttrMask(), 35) << "a bit already set stays";
    a.SetftReadOnly(false);
    EXPECT_EQ(a.AttrMask(), 34);
    a.SetftDirectory(true);
    EXPECT_TRUE(a.ftDirectory());
    EXPECT_EQ(a.AttrMask(), 34) << "the directory flag is stored only";
    a.SetftSysFile(true);
    a.SetftVolumeID(true);
    a.SetftArchive(false);
    // The mask was 34 (32 + 2); adding 4 and 8 and taking away 32 leaves 14.
    EXPECT_EQ(a.AttrMask(), 2 | 4 | 8);
}

TEST(Timer, ElapsedIsTheTickDifferenceInSeconds) {
    unzip::TAwkTimer t;
    t.Start();
    EXPECT_EQ(t.Elapsed, 0.0f);
    // Moving the start back 1500 ticks gives a run of at least 1.5 seconds without sleeping.
    t.StartTicks -= 1500;
    t.Stop();
    // The difference is taken modulo 2^32 and scaled in double before it is narrowed to float; the
    // same steps are needed here for an exact comparison.
    EXPECT_EQ(t.Elapsed, static_cast<float>(static_cast<std::uint32_t>(t.StopTicks - t.StartTicks) * 0.001));
    EXPECT_GE(t.Elapsed, 1.5f);
}

TEST(Component, CancelAndProgressLetTheMessagesRun) {
    int pumped = 0;
    // The pump is program-wide and refers to a local counter, so it has to be removed before the
    // test returns, or later calls would write to a dead variable.
    platform::SetMessagePump([&pumped] { ++pumped; });
    unzip::TUnZIP c;
    std::string progress;
    c.SetOnProgress([&](unzip::TZipCommon&, const std::string& FN, std::uint8_t p) {
        progress = FN + " " + std::to_string(p);
    });
    c.SetCancel(true);
    EXPECT_TRUE(c.Cancel);
    EXPECT_EQ(pumped, 1);
    c.OutputName = "\\x\\010.rtf";
    c.ReportProgress(40);
    EXPECT_EQ(progress, "\\x\\010.rtf 40");
    EXPECT_EQ(pumped, 2);
    c.SetOnProgress(nullptr);
    c.ReportProgress(50);
    EXPECT_EQ(pumped, 3) << "also without a handler";
    platform::SetMessagePump(nullptr);
}

TEST(Component, ReaderWideLinksDoNotOutliveTheComponent) {
    {
        // The inner block destroys the component before the links are read again; a link left
        // behind would point at a dead object.
        unzip::TUnZIP c;
        c.SetArchiveFile("missing.cd");
        platform::MemoryStream stream;
        c.ExtractToStream("x", &stream);
        EXPECT_EQ(AwkGlobals.ActiveComponent, &c);
        EXPECT_TRUE(static_cast<bool>(AwkGlobals.WriteRoutine));
    }
    EXPECT_EQ(AwkGlobals.ActiveComponent, nullptr);
    EXPECT_FALSE(static_cast<bool>(AwkGlobals.WriteRoutine));
    EXPECT_FALSE(static_cast<bool>(AwkGlobals.ProgressRoutine));
}

TEST(Component, AnOlderComponentStillExtractsAfterALaterOneIsGone) {
    test_support::TempDir dir;
    zip_test::Python(dir.Path(), R"(
import zipfile
with zipfile.ZipFile("a.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("010.rtf", b"page text")
)");
    // The order matters: first is built before second, so the shared links have moved to second
    // and then gone with it. Extraction has to bind them to first again.
    unzip::TUnZIP first;
    { unzip::TUnZIP second; }  // the write routine was bound to this one
    EXPECT_EQ(zip_test::Extract(first, dir / "a.zip", "010.rtf"), "page text");
}

TEST(Component, PasswordsAreCopied) {
    unzip::TUnZIP c;
    std::vector<std::string> list = {"a", "b"};
    c.SetPasswords(list);
    // If the component held a reference to the caller's list, the element added here would show in
    // Passwords().
    list.push_back("c");
    EXPECT_EQ(c.Passwords(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
