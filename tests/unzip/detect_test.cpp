/*
 * Checks that an archive's kind and start position are recognised from the bytes of a file, with
 * the file name used for some kinds. Most tests are tables of Case rows: RunCases builds each file
 * in a fresh folder, sends it through Detect and compares the kind, start, executable base and
 * size. The files come from real tools, or from byte builders such as DosImage and EndRecordBytes
 * where an exact layout matters. The last tests call the signature rules, the display names and
 * the extension lookup directly, without a file.
 */
#include "unzip/detect.h"

#include "tests/support/test_support.h"
#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Shell;
using test_support::TempDir;
using namespace unzip;

// SfxBaseOffset is reader-wide and only the executable branch sets it; each
// detection starts from this value so that "left alone" is visible.
constexpr std::int32_t kUntouched = 0x5AFE;

// start does not follow one numbering. It is 1 for an archive at the beginning of the file, offset
// + 1 for one found at the end of an executable image or through a string resource, and the bare
// offset for the fixed self-extractor positions (7612) and for a ZIP reached through its end
// record (3000). Expected values in the tables have to follow the same split.
struct Detected {
    TArcType kind;
    std::int32_t start;
    std::int32_t sfx_base;
    std::int32_t size;
};

// Runs one detection on a new component. It writes FArchiveFile itself and calls DetectArcType, so
// the property setter does not start a run of its own. Passing nullopt leaves the comment buffer
// size at its constructed value of 0, which no assignment could give because the setter raises
// small values to 2000.
Detected Detect(const fs::path& path, std::optional<std::int32_t> comment_buffer = 2000) {
    TZipCommon component;
    // Has to come before the detection, because the size sets how far back from the end of the
    // file an end record is looked for.
    if (comment_buffer) component.SetZipCmntBufSize(*comment_buffer);
    AwkGlobals.SfxBaseOffset = kUntouched;
    component.FArchiveFile = ToBackslashes(path.string());
    DetectArcType(component);
    EXPECT_FALSE(component.ArchiveHandle.IsOpen()) << "detection left the archive open";
    return {component.FArcType, component.ArcStartPos, AwkGlobals.SfxBaseOffset, component.ArcFileSize};
}

// Gives a failed comparison a readable name, with the number beside it to tell kinds apart by
// value.
std::string Kind(TArcType kind) {
    return std::string(ArcTypeDisplayName(kind)) + " (" + std::to_string(kind) + ")";
}

// Bytes of a small text file, the payload of every tool-made archive.
const std::string kPayload = "The quick brown fox jumps over the lazy dog.\n";

// A stored ZIP made by Info-ZIP zip, optionally with an archive comment.
std::string MakeZip(const TempDir& dir, const std::string& comment = "") {
    test_support::WriteFile(dir / "work" / "data.txt", kPayload);
    const fs::path work = dir / "work";
    // The old archive is removed first because zip would update it instead of starting a new one.
    // -0 stores the data and -X leaves out extra file attributes, which keeps the result small and
    // plain.
    Shell("rm -f made.zip && zip -q -X -0 made.zip data.txt", work);
    std::string zip = test_support::ReadFile(work / "made.zip");
    // zip -z breaks long comments into lines; the comment is set here byte
    // for byte instead: its length is the last field of the end record.
    if (!comment.empty() && zip.size() >= 22) {
        // Relies on the archive ending in an end record without a comment, so that its last two
        // bytes are the length, low byte first. A 2000-byte comment (0x07D0) writes D0 07. The
        // field has 16 bits, so a comment may be 65535 bytes at most.
        zip[zip.size() - 2] = static_cast<char>(comment.size() & 0xFF);
        zip[zip.size() - 1] = static_cast<char>(comment.size() >> 8);
        zip += comment;
    }
    return zip;
}

// Takes numbers and not a string literal, so that zero bytes are kept and do not end the text.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// An MS-DOS executable header whose page counts describe an image of
// image_size bytes, padded with zeros to that size. e_lfanew (0x3C) stays 0,
// so it is no PE image.
std::string DosImage(std::int32_t image_size) {
    // 1000 bytes give 2 pages with 488 bytes in the last, and a reader gets the end back as (2 -
    // 1) * 512 + 488 = 1000. A full last page is written as 512, not 0: 1536 bytes give 3 pages
    // and 512. The size should be at least 64, so that the field at 0x3C lies inside the image.
    std::string image(static_cast<std::size_t>(image_size), '\0');
    const std::int32_t pages = (image_size + 511) / 512;
    const std::int32_t last_page = image_size - (pages - 1) * 512;
    image[0] = 'M';
    image[1] = 'Z';
    image[2] = static_cast<char>(last_page & 0xFF);
    image[3] = static_cast<char>(last_page >> 8);
    image[4] = static_cast<char>(pages & 0xFF);
    image[5] = static_cast<char>(pages >> 8);
    return image;
}

// "MZ" with page counts that describe no image (0 pages).
std::string BareMz(std::size_t size) {
    // With both page fields zero there is no image end to probe, which leaves the end record as
    // the way to find an attached ZIP.
    std::string image(size, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    return image;
}

// One row of a detection table. make receives the row's own folder and returns the complete file,
// which is then written as file_name; that name matters because the extension takes part in
// detecting TAR and UUE.
struct Case {
    const char* description;
    const char* file_name;
    const char* needs;  // a program the row needs, or nullptr
    std::function<std::string(const TempDir&)> make;
    std::optional<std::int32_t> comment_buffer;
    TArcType kind;
    std::int32_t start;
    std::int32_t sfx_base;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // A missing tool skips this row alone. GTEST_SKIP would leave the function and drop the
        // rows after it.
        if (c.needs && !test_support::HaveCommand(c.needs)) {
            std::cout << "skipped (" << c.needs << " is not installed): " << c.description << "\n";
            continue;
        }
        TempDir dir;
        const std::string bytes = c.make(dir);
        const fs::path path = dir / c.file_name;
        test_support::WriteFile(path, bytes);
        const Detected got = Detect(path, c.comment_buffer);
        EXPECT_EQ(Kind(got.kind), Kind(c.kind));
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.sfx_base, c.sfx_base);
        // The size is expected for every row, including those whose kind stays unknown or that are
        // too short to be examined.
        EXPECT_EQ(got.size, static_cast<std::int32_t>(bytes.size()));
    }
}

TEST(DetectArcType, FixtureArchivesOfEveryKind) {
    REQUIRE_FIXTURES();
    struct Row {
        const char* file;
        TArcType kind;
    };
    // From ../shared/fixtures/kinds (see its SOURCES.md): one archive per kind,
    // made by the DOS or Unix tool named there.
    const Row rows[] = {
        {"ARC601.ARC", atARC},  {"ARJ020B.ARJ", atARJ}, {"GCAB16.CAB", atCAB},
        {"GZIP113.GZ", atGZip}, {"LH0.LZH", atLHA},     {"LH5.LZH", atLHA},
        {"PAK100.PAK", atPAK},  {"RAR250.RAR", atRAR},
        {"BSDTAR37.TAR", atTAR},    // no signature; the extension asks for the checksum test
        {"7ZIP465.7Z", atUnknown},  // a kind the reader does not know
    };
    const fs::path kinds = test_support::FixturesDir() / "kinds";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(fs::exists(kinds / row.file));
        const Detected got = Detect(kinds / row.file);
        EXPECT_EQ(Kind(got.kind), Kind(row.kind));
        EXPECT_EQ(got.start, 1);
        EXPECT_EQ(got.sfx_base, kUntouched);
    }
    // Every file of the folder is in the table.
    for (const auto& entry : fs::directory_iterator(kinds)) {
        const std::string name = entry.path().filename().string();
        bool listed = false;
        for (const Row& row : rows) listed = listed || name == row.file;
        EXPECT_TRUE(listed) << name << " is not in the table";
    }
}

TEST(DetectArcType, ArchivesMadeByRealTools) {
    // Builds a maker for one command. The strings are captured by value because the maker runs
    // later, inside RunCases. The tool writes under its own output name, and the bytes are then
    // saved under the row's file name, so one command can serve several extensions.
    auto tool = [](const std::string& command, const std::string& output) {
        return [command, output](const TempDir& dir) {
            test_support::WriteFile(dir / "work" / "data.txt", kPayload);
            Shell(command, dir / "work");
            return test_support::ReadFile(dir / "work" / output);
        };
    };
    // TAR and UUE depend on the name as well as the bytes. The same tar is recognised as .tar, as
    // .TAR and without an extension, but not as .dat; uuencoded text is recognised as .uue and
    // .XXE, but not as .txt. With a volume label the first 512-byte block is the label's header,
    // so the start moves on to the second block, position 513.
    const std::vector<Case> cases = {
        {"zip", "page.cd", "zip", [](const TempDir& d) { return MakeZip(d); }, 2000, atZIP, 1, kUntouched},
        {"arj", "x.arj", "arj", tool("arj a -y made.arj data.txt >/dev/null", "made.arj"), 2000, atARJ, 1, kUntouched},
        {"lha -lh5-", "x.lzh", "lha", tool("lha aq made.lzh data.txt", "made.lzh"), 2000, atLHA, 1, kUntouched},
        {"gcab", "x.cab", "gcab", tool("gcab -c made.cab data.txt", "made.cab"), 2000, atCAB, 1, kUntouched},
        {"gzip", "x.gz", "gzip", tool("gzip -c data.txt > made.gz", "made.gz"), 2000, atGZip, 1, kUntouched},
        {"compress (1F 9D)", "x.Z", "compress", tool("compress -c -f data.txt > made.Z", "made.Z"), 2000, atGZip, 1,
         kUntouched},
        {"tar ustar", "x.tar", "tar", tool("tar --format=ustar -cf made.tar data.txt", "made.tar"), 2000, atTAR, 1,
         kUntouched},
        {"tar pax", "x.TAR", "tar", tool("tar --format=pax -cf made.tar data.txt", "made.tar"), 2000, atTAR, 1,
         kUntouched},
        {"tar gnu", "x.tar", "tar", tool("tar --format=gnu -cf made.tar data.txt", "made.tar"), 2000, atTAR, 1,
         kUntouched},
        {"tar without an extension", "x", "tar", tool("tar --format=ustar -cf made.tar data.txt", "made.tar"), 2000,
         atTAR, 1, kUntouched},
        {"tar under another extension", "x.dat", "tar", tool("tar --format=ustar -cf made.tar data.txt", "made.tar"),
         2000, atUnknown, 1, kUntouched},
        {"gnu tar with a volume label: the checksum of the second header", "x.tar", "tar",
         tool("tar --format=gnu -V LABEL -cf made.tar data.txt", "made.tar"), 2000, atTAR, 513, kUntouched},
        {"uuencode, .uue", "readme.uue", "uuencode", tool("uuencode data.txt data.txt > made.uue", "made.uue"), 2000,
         atUUE, 1, kUntouched},
        {"uuencode, .XXE", "readme.XXE", "uuencode", tool("uuencode data.txt data.txt > made.uue", "made.uue"), 2000,
         atUUE, 1, kUntouched},
        {"uuencode, .txt", "readme.txt", "uuencode", tool("uuencode data.txt data.txt > made.uue", "made.uue"), 2000,
         atUnknown, 1, kUntouched},
    };
    RunCases(cases);
}

TEST(DetectArcType, ZipAtTheSelfExtractorOffsets) {
    REQUIRE_COMMAND("zip");
    // Puts a number of equal bytes before a ZIP. The fill byte varies between rows to show that
    // the content before a known offset plays no part.
    auto padded = [](std::size_t padding, char fill) {
        return [padding, fill](const TempDir& d) { return std::string(padding, fill) + MakeZip(d); };
    };
    // Three offsets are tried: 7612, 15770 and 25669. A match reports the offset itself as start,
    // without adding 1, and leaves the executable base alone. One byte further, at 7613, nothing
    // is found.
    const std::vector<Case> cases = {
        {"behind 7612 bytes", "x.bin", nullptr, padded(7612, '\0'), 2000, atZipExe, 7612, kUntouched},
        {"behind 15770 bytes", "x.bin", nullptr, padded(15770, 'x'), 2000, atZipExe, 15770, kUntouched},
        {"behind 25669 bytes", "x.bin", nullptr, padded(25669, '\0'), 2000, atZipExe, 25669, kUntouched},
        // The offsets win before "MZ" is looked at, so no executable branch runs.
        {"behind 7612 bytes of a DOS image", "x.exe", nullptr,
         [](const TempDir& d) { return DosImage(7612) + MakeZip(d); }, 2000, atZipExe, 7612, kUntouched},
        {"behind 7613 bytes: no known offset, no signature", "x.bin", nullptr, padded(7613, '\0'), 2000, atUnknown, 1,
         kUntouched},
        {"a ZIP that begins 50 4B 05 06 (no entries)", "x.bin", nullptr,
         [](const TempDir&) { return Bytes({0x50, 0x4B, 0x05, 0x06}) + std::string(18, '\0'); }, 2000, atZIP, 1,
         kUntouched},
        {"9000 bytes with a local header at 7612 only", "x.bin", nullptr,
         [](const TempDir&) {
             // Four signature bytes among zeros are enough; detection does not look for a complete
             // entry behind them.
             std::string s(9000, '\0');
             s.replace(7612, 4, "PK\x03\x04");
             return s;
         },
         2000, atZipExe, 7612, kUntouched},
        // The file must reach more than 4 bytes past an offset for it to be tried.
        {"a local header at 7612 that ends the file", "x.bin", nullptr,
         [](const TempDir&) { return std::string(7612, '\0') + "PK\x03\x04"; }, 2000, atUnknown, 1, kUntouched},
    };
    RunCases(cases);
}

// A Windows executable from mingw-w64 whose string resources 1 to 4 hold the
// given five-character texts; all texts of one call have five characters, so
// that the image size does not depend on them.
std::string MingwExecutable(const TempDir& dir, const std::vector<std::string>& strings) {
    // The strings are numbered from 1 in the order given, since detection reads them by that
    // number.
    std::string rc = "STRINGTABLE\nBEGIN\n";
    for (std::size_t i = 0; i < strings.size(); ++i)
        rc += "  " + std::to_string(i + 1) + ", \"" + strings[i] + "\"\n";
    rc += "END\n";
    const fs::path work = dir / "mingw";
    test_support::WriteFile(work / "strings.rc", rc);
    test_support::WriteFile(work / "main.c", "int main(void) { return 0; }\n");
    Shell("x86_64-w64-mingw32-windres strings.rc -O coff -o strings.o && "
          "x86_64-w64-mingw32-gcc -s -o program.exe main.c strings.o",
          work);
    return test_support::ReadFile(work / "program.exe");
}

// Pads with zeros on the left, so 512 becomes 00512. The value must be between 0 and 99999: a
// longer number would make the pad length wrap around.
std::string FiveDigits(std::int64_t value) {
    std::string s = std::to_string(value);
    return std::string(5 - s.size(), '0') + s;
}

// An executable with the given string texts ({} stands for the offset of the
// attached archive), padded to that offset, then the archive.
std::string ExecutableWithArchive(const TempDir& dir, const std::vector<std::string>& strings,
                                  const std::string& archive, std::int64_t* archive_offset) {
    // The offset depends on the size of the image, which already contains the text of the offset.
    // A first build with five-digit dummies gives the size, and a second build then carries the
    // real number.
    std::vector<std::string> placeholder(strings.size(), "00000");
    // The size is rounded up to a multiple of 4096 and 512 is added: an image of 15000 bytes gives
    // 16384 + 512 = 16896. The archive therefore begins at least 512 bytes after the image.
    const std::size_t plain_size = MingwExecutable(dir, placeholder).size();
    // Leave a gap after the image, so that the image end is no hint.
    const std::int64_t offset = static_cast<std::int64_t>((plain_size + 4095) / 4096 * 4096 + 512);
    std::vector<std::string> texts;
    for (const std::string& s : strings) texts.push_back(s == "{}" ? FiveDigits(offset) : s);
    std::string exe = MingwExecutable(dir, texts);
    // The offset was worked out from the first build, so a second build of another size would make
    // that calculation void.
    EXPECT_EQ(exe.size(), plain_size);
    // Fills the gap with zeros, so that the archive appended next starts exactly at the offset
    // named in the string.
    exe.resize(static_cast<std::size_t>(offset), '\0');
    *archive_offset = offset;
    return exe + archive;
}

TEST(DetectArcType, ExecutablesNamingTheirArchiveInStringResources) {
    REQUIRE_COMMAND("x86_64-w64-mingw32-windres");
    REQUIRE_COMMAND("x86_64-w64-mingw32-gcc");
    REQUIRE_COMMAND("zip");
    struct Row {
        const char* description;
        std::vector<std::string> strings;
        std::string archive_kind;  // "zip", "cab", "arj"
        TArcType kind;
        bool found_at_offset;      // ArcStartPos = offset + 1; else the image end + 1
        bool sfx_base_is_offset;
    };
    // A string that leads to junk or is negative lets the scan go on to the next one, up to string
    // 4 in these rows. The row with 99999 needs an executable and archive that together stay below
    // that size.
    const Row rows[] = {
        {"string 1 names a ZIP", {"{}"}, "zip", atZipExe, true, true},
        {"string 1 names junk, string 2 the ZIP", {"00100", "{}"}, "zip", atZipExe, true, true},
        {"strings 1 to 3 name junk, string 4 the ZIP", {"00100", "00200", "00300", "{}"}, "zip", atZipExe, true, true},
        {"a cabinet inside an executable is unsupported", {"{}"}, "cab", atUnsupported, true, false},
        {"string 1 negative: skipped like a failed positioning", {"-0001", "{}"}, "zip", atZipExe, true, true},
        // A string that is no number, or an offset beyond the file, ends the
        // scan. The image-end probe then finds nothing behind the stub, and
        // the end record's offsets count from the archive, not the file.
        {"string 1 is no number", {"12a45", "{}"}, "zip", atUnknown, false, false},
        {"string 1 beyond the file", {"99999", "{}"}, "zip", atUnknown, false, false},
        {"string 1 empty, string 2 names the ZIP", {"", "{}"}, "zip", atUnknown, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        TempDir dir;
        std::string archive;
        if (row.archive_kind == "zip") {
            archive = MakeZip(dir);
        } else {
            if (!test_support::HaveCommand("gcab")) continue;
            test_support::WriteFile(dir / "work" / "data.txt", kPayload);
            Shell("gcab -c made.cab data.txt", dir / "work");
            archive = test_support::ReadFile(dir / "work" / "made.cab");
        }
        std::int64_t offset = 0;
        const std::string bytes = ExecutableWithArchive(dir, row.strings, archive, &offset);
        test_support::WriteFile(dir / "setup.exe", bytes);
        const Detected got = Detect(dir / "setup.exe");
        EXPECT_EQ(Kind(got.kind), Kind(row.kind));
        // The MS-DOS stub's page counts: bytes in the last page at 2, pages at 4.
        auto word = [&](std::size_t at) {
            // The shift binds more tightly than the OR, so this is the low byte plus the high byte
            // times 256. The casts keep bytes from 0x80 upwards from turning negative.
            return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        };
        // The reverse of the calculation in DosImage. With 3 pages and 144 bytes in the last one
        // the image ends at 1168, and a scan that finds nothing leaves the start at 1169.
        const std::int32_t image_end = (word(4) - 1) * 512 + word(2);
        EXPECT_EQ(got.start, row.found_at_offset ? offset + 1 : image_end + 1);
        // The base counts from 0 while the start counts from 1, so the two differ by one for a ZIP
        // that was found. The other rows expect 0 and not kUntouched, because the executable
        // branch sets the base even when it finds no ZIP.
        EXPECT_EQ(got.sfx_base, row.sfx_base_is_offset ? offset : 0);
    }
}

TEST(DetectArcType, ArchivesAtTheEndOfAnMsDosImage) {
    REQUIRE_COMMAND("zip");
    // The start is the image end plus 1, so a 1000-byte image gives 1001. The ARJ header is found
    // two bytes later, at 1003. For B7 DF the start is the fixed 7717, even though this file has
    // just 804 bytes. When the page counts point past the end of the file, the start stays 1.
    const std::vector<Case> cases = {
        {"a ZIP right behind a 1000-byte image", "x.exe", nullptr,
         [](const TempDir& d) { return DosImage(1000) + MakeZip(d); }, 2000, atZipExe, 1001, 0},
        {"a ZIP behind a 1536-byte image (full last page)", "x.exe", nullptr,
         [](const TempDir& d) { return DosImage(1536) + MakeZip(d); }, 2000, atZipExe, 1537, 0},
        {"ARJ: its header two bytes after the image end", "x.exe", "arj",
         [](const TempDir& d) {
             test_support::WriteFile(d / "work" / "data.txt", kPayload);
             Shell("arj a -y made.arj data.txt >/dev/null", d / "work");
             // The two bytes between the image and the archive move the ARJ header to offset 1002.
             return DosImage(1000) + "\x01\x02" + test_support::ReadFile(d / "work" / "made.arj");
         },
         2000, atArjExe, 1003, 0},
        {"B7 DF at the image end: the ARC self-extractor's fixed start", "x.exe", nullptr,
         [](const TempDir&) { return DosImage(700) + Bytes({0xB7, 0xDF, 0, 0}) + std::string(100, '\0'); }, 2000,
         atArcExe, 7717, 0},
        {"a cabinet behind the image is unsupported", "x.exe", nullptr,
         [](const TempDir&) { return DosImage(600) + "MSCF" + std::string(100, '\0'); }, 2000, atUnsupported, 601, 0},
        {"a plain executable: unknown, the image end kept as start", "x.exe", nullptr,
         [](const TempDir&) { return DosImage(600) + std::string(100, '\0'); }, 2000, atUnknown, 601, 0},
        {"an image end beyond the file", "x.exe", nullptr, [](const TempDir&) { return DosImage(600).substr(0, 300); },
         2000, atUnknown, 1, 0},
    };
    RunCases(cases);
}

// A central file header (46 bytes) whose local-header offset is given, and an
// end record (22 bytes) pointing at a central directory.
std::string CentralHeader(std::uint32_t local_offset) {
    // Signature and 42 zero bytes make up the 46. The offset fills bytes 42 to 45, low byte first,
    // so 77 is written as 4D 00 00 00. The other fields stay zero, since detection needs no more
    // than the signature and this offset.
    std::string h = "PK\x01\x02" + std::string(42, '\0');
    for (int i = 0; i < 4; ++i) h[42 + i] = static_cast<char>((local_offset >> (8 * i)) & 0xFF);
    return h;
}

std::string EndRecordBytes(std::uint32_t central_offset, std::uint16_t comment_length = 0) {
    // Signature and 18 zero bytes make up the 22. The directory offset stands at 16 to 19 and the
    // comment length at 20 and 21, low byte first; the entry counts stay zero.
    std::string r = "PK\x05\x06" + std::string(18, '\0');
    for (int i = 0; i < 4; ++i) r[16 + i] = static_cast<char>((central_offset >> (8 * i)) & 0xFF);
    r[20] = static_cast<char>(comment_length & 0xFF);
    r[21] = static_cast<char>(comment_length >> 8);
    return r;
}

// An executable without page counts of the given size with an end record at
// position 2 and its central header at 100, naming a local header at 77.
std::function<std::string(const TempDir&)> EndRecordNearStart(std::size_t size) {
    return [size](const TempDir&) {
        std::string s = BareMz(size);
        // The record also covers bytes 2 to 5, where the page counts are read. "PK" 05 06 there
        // means 1541 pages with 19280 bytes in the last, an image end of 807760, far beyond these
        // files, so the probe at the image end finds nothing.
        s.replace(2, 22, EndRecordBytes(100));
        // The bytes at 77 are zeros. The offset from the central header is reported as the start
        // without a local header having to be there.
        s.replace(100, 46, CentralHeader(77));
        return s;
    };
}

TEST(DetectArcType, ZipFoundOnlyThroughItsEndRecord) {
    REQUIRE_COMMAND("zip");
    // An executable without page counts, then a gap, then a ZIP whose offsets
    // zip -A made absolute: the end record leads to the first local header.
    auto sfx = [](std::size_t gap, const std::string& comment) {
        // The maker copies the gap and the comment because it runs later. The stub and the ZIP are
        // joined before zip -A is run, since that command rewrites the offsets to count from the
        // beginning of the whole file.
        return [gap, comment](const TempDir& d) {
            const std::string stub = BareMz(gap);
            const std::string zip = MakeZip(d, comment);
            test_support::WriteFile(d / "work" / "sfx.exe", stub + zip);
            Shell("zip -q -A sfx.exe", d / "work");
            return test_support::ReadFile(d / "work" / "sfx.exe");
        };
    };
    // The window is the last ZipCmntBufSize + 23 bytes. An end record takes 22, so with 2000 the
    // record and its comment fill 2022 of 2023 bytes and start at position 1; one more comment
    // byte moves the record to position 0, which is not tried. With a size of 0 the window has 23
    // bytes: a record without a comment is at position 1, and a single comment byte hides it.
    const std::vector<Case> cases = {
        {"no comment", "x.exe", nullptr, sfx(3000, ""), 2000, atZipExe, 3000, 0},
        {"a 2000-byte comment: the record at the window's position 1", "x.exe", nullptr,
         sfx(3000, std::string(2000, 'c')), 2000, atZipExe, 3000, 0},
        {"a 2001-byte comment: the record at the window's position 0", "x.exe", nullptr,
         sfx(3000, std::string(2001, 'c')), 2000, atUnknown, 1, 0},
        {"a 3000-byte comment is beyond the window", "x.exe", nullptr, sfx(3000, std::string(3000, 'c')), 2000,
         atUnknown, 1, 0},
        {"ZipCmntBufSize never assigned (0): no comment is found", "x.exe", nullptr, sfx(3000, ""), std::nullopt,
         atZipExe, 3000, 0},
        {"ZipCmntBufSize never assigned (0): a comment hides the record", "x.exe", nullptr, sfx(3000, "x"),
         std::nullopt, atUnknown, 1, 0},
        // ZipCmntBufSize + 23 = 2023 bytes: the window is the whole file, and
        // its position 0 is never a candidate.
        {"a 2023-byte file: an end record at 2 is found", "x.exe", nullptr, EndRecordNearStart(2023), 2000, atZipExe,
         77, 0},
        {"a 2024-byte file: the record at 2 is the window's position 1", "x.exe", nullptr, EndRecordNearStart(2024),
         2000, atZipExe, 77, 0},
        {"a 2025-byte file: the record at 2 is the window's position 0", "x.exe", nullptr, EndRecordNearStart(2025),
         2000, atUnknown, 1, 0},
        // Shorter than ZipCmntBufSize + 23: the window leaves out the first 76 bytes.
        {"a 1000-byte file: a record at 60 is outside the window", "x.exe", nullptr,
         [](const TempDir&) {
             // This file and the one in the next row differ just in where the record stands, 60 or
             // 80. The directory at 200 is valid in both, so the result depends on the edge of the
             // window.
             std::string s = BareMz(1000);
             s.replace(60, 22, EndRecordBytes(200));
             s.replace(200, 46, CentralHeader(5));
             return s;
         },
         2000, atUnknown, 1, 0},
        {"a 1000-byte file: a record at 80 is inside", "x.exe", nullptr,
         [](const TempDir&) {
             // The record gives its comment length as 0 although about 900 bytes follow it. It is
             // accepted all the same, so the length is not compared with the distance to the end
             // of the file.
             std::string s = BareMz(1000);
             s.replace(80, 22, EndRecordBytes(200));
             s.replace(200, 46, CentralHeader(5));
             return s;
         },
         2000, atZipExe, 5, 0},
        {"an end record whose directory lies beyond the file", "x.exe", nullptr,
         [](const TempDir&) {
             // The directory offset 5000 is past the end of this 1000-byte file. The failed read
             // has to end in an unknown kind, not in an error passed to the caller.
             std::string s = BareMz(1000);
             s.replace(900, 22, EndRecordBytes(5000));
             return s;
         },
         2000, atUnknown, 1, 0},
        {"only the last end record is tried", "x.exe", nullptr,
         [](const TempDir&) {
             // The record at 300 leads to a good central header at 200 and would be accepted if it
             // were tried. The one at 900 is met first from the end, and its directory at 600 is
             // all zeros, so the search ends without a result.
             std::string s = BareMz(1000);
             s.replace(300, 22, EndRecordBytes(200));
             s.replace(200, 46, CentralHeader(5));
             s.replace(900, 22, EndRecordBytes(600));  // its directory holds no header
             return s;
         },
         2000, atUnknown, 1, 0},
    };
    RunCases(cases);
}

TEST(DetectArcType, FailuresAndShortFiles) {
    // The first rows fix the limits in size. Up to 4 bytes nothing is examined and the kind is
    // atNA. With 5 bytes a signature is recognised, but a file without one is still atNA, even as
    // .uue. From 6 bytes on, a file that matches nothing is atUnknown.
    const std::vector<Case> cases = {
        {"an empty file", "x.zip", nullptr, [](const TempDir&) { return std::string(); }, 2000, atNA, 1, kUntouched},
        {"4 bytes of a local header", "x.zip", nullptr, [](const TempDir&) { return std::string("PK\x03\x04"); }, 2000,
         atNA, 1, kUntouched},
        {"5 bytes with a local header", "x.zip", nullptr, [](const TempDir&) { return std::string("PK\x03\x04x"); },
         2000, atZIP, 1, kUntouched},
        {"5 bytes of text", "x.uue", nullptr, [](const TempDir&) { return std::string("hello"); }, 2000, atNA, 1,
         kUntouched},
        {"6 bytes of text", "x.txt", nullptr, [](const TempDir&) { return std::string("hello!"); }, 2000, atUnknown, 1,
         kUntouched},
        {"PKG4 is no ZIP", "x.bin", nullptr, [](const TempDir&) { return std::string("PKG4xxxx"); }, 2000, atUnknown,
         1, kUntouched},
        {"6 bytes beginning MZ", "x.exe", nullptr, [](const TempDir&) { return std::string("MZ\0\0\0\0", 6); }, 2000,
         atUnknown, 1, 0},
        {"a 1024-byte file of zeros is no TAR", "x.tar", nullptr,
         [](const TempDir&) { return std::string(1024, '\0'); }, 2000, atUnknown, 1, kUntouched},
        {"a TAR header with a wrong checksum", "x.tar", "tar",
         [](const TempDir& d) {
             test_support::WriteFile(d / "work" / "data.txt", kPayload);
             Shell("tar --format=ustar -cf made.tar data.txt", d / "work");
             std::string s = test_support::ReadFile(d / "work" / "made.tar");
             // Changes the first byte of the stored file name, so the sum over the header is one
             // higher than the checksum written in it.
             s[0] = static_cast<char>(s[0] + 1);
             return s;
         },
         2000, atUnknown, 1, kUntouched},
        {"a 512-byte TAR header alone is too short", "x.tar", "tar",
         [](const TempDir& d) {
             // The header is valid here; cutting the file after its single block is what stops it
             // from being recognised.
             test_support::WriteFile(d / "work" / "data.txt", kPayload);
             Shell("tar --format=ustar -cf made.tar data.txt", d / "work");
             return test_support::ReadFile(d / "work" / "made.tar").substr(0, 512);
         },
         2000, atUnknown, 1, kUntouched},
        {"a volume header without a second block", "x.tar", nullptr,
         [](const TempDir&) {
             std::string s(1024, '\0');
             // Byte 156 is the entry type, and V marks a volume label. The start moves to the
             // second block before that block is tested, so it stays at 513 although the zeros
             // there fail the checksum.
             s[156] = 'V';
             return s;
         },
         2000, atUnknown, 513, kUntouched},
    };
    RunCases(cases);

    TempDir dir;
    struct Missing {
        const char* description;
        std::string name;
    };
    const Missing missing[] = {
        {"an empty name", ""},
        {"a missing file", ToBackslashes((dir / "none.cd").string())},
        {"a folder", ToBackslashes(dir.Path().string())},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.description);
        TZipCommon component;
        // A marker no detection here would produce. A file that cannot be opened leaves the start
        // and the base as they were and changes just the kind, whereas a file that opens but is
        // too short sets the start to 1.
        component.ArcStartPos = 99;
        component.FArchiveFile = m.name;
        AwkGlobals.SfxBaseOffset = kUntouched;
        // The failure is reported through the kind, and callers such as the property setter get no
        // exception.
        EXPECT_NO_THROW(DetectArcType(component));
        EXPECT_EQ(Kind(component.FArcType), Kind(atFileOpenErr));
        EXPECT_EQ(component.ArcStartPos, 99);
        EXPECT_EQ(AwkGlobals.SfxBaseOffset, kUntouched);
        EXPECT_FALSE(component.ArchiveHandle.IsOpen());
    }
}

TEST(DetectArcType, ThePropertySettersRunIt) {
    REQUIRE_COMMAND("zip");
    TempDir dir;
    const std::string zip = MakeZip(dir);
    test_support::WriteFile(dir / "010.cd", zip);
    test_support::WriteFile(dir / "page.rar", "Rar!\x1a\x07\x00 not really");
    TZipCommon component;
    // The setter takes a path with forward slashes and runs the detection itself, so the kind,
    // start and size can be read straight afterwards.
    component.SetArchiveFile((dir / "010.cd").string());
    EXPECT_EQ(Kind(component.ArcType()), Kind(atZIP));
    EXPECT_EQ(component.ArcStartPos, 1);
    EXPECT_EQ(component.ArcFileSize, static_cast<std::int32_t>(zip.size()));
    // A second name replaces the results of the first. The four bytes "Rar!" are enough for the
    // kind.
    component.SetArchiveFile((dir / "page.rar").string());
    EXPECT_EQ(Kind(component.ArcType()), Kind(atRAR));
    component.SetArcType(atZIP);  // the value is ignored: detection runs again
    EXPECT_EQ(Kind(component.ArcType()), Kind(atRAR));
}

TEST(ArcTypeFromSignature, RulesInOrder) {
    // plain is the kind for a file that begins with these bytes, inside the kind when they are
    // found in an executable. Formats with no self-extracting kind of their own give atUnsupported
    // there, and bytes that match no rule are unknown in both.
    struct Row {
        std::string bytes;  // b0 b1 b2 b3
        TArcType plain;
        TArcType inside;
    };
    const Row rows[] = {
        {"PK\x03\x04", atZIP, atZipExe},
        {"PK\x05\x06", atZIP, atZipExe},
        {"PKG3", atZIP, atZipExe},
        {"PKG4", atUnknown, atUnknown},  // excluded from rule 1; no later rule matches
        {std::string("\0\0\0P", 4), atZip250, atZip250Exe},
        {"MSCF", atCAB, atUnsupported},
        {"BH\x05\x07", atBH, atBHExe},
        {"BH\x05\x08", atUnknown, atUnknown},
        {"HAxx", atHA, atUnsupported},
        {"\x1f\x8bxx", atGZip, atUnsupported},
        {"\x1f\x9dxx", atGZip, atUnsupported},
        {"\x1f\x9exx", atGZip, atUnsupported},
        {"\x1f\x1exx", atGZip, atUnsupported},
        {"\x1f\xa0xx", atGZip, atUnsupported},
        {"\x1f\x8cxx", atUnknown, atUnknown},
        {"\x60\xeaxx", atARJ, atArjExe},
        {"ZOxx", atZOO, atUnsupported},
        {"xx-l", atLHA, atLhaExe},
        {"HA-l", atHA, atUnsupported},  // rule 5 comes before rule 9
        {"Rar!", atRAR, atRarExe},
        {"\x1a\x0axx", atPAK, atPakExe},
        {"\x1a\x0bxx", atPAK, atPakExe},
        {"\x1a\x1exx", atARC, atUnsupported},
        {"\x1a\x08xx", atARC, atArcExe},
        {"\x1a\x09xx", atARC, atArcExe},
        {"\x1a\x07xx", atUnknown, atUnknown},
        {"MZ\x90\x00", atUnknown, atUnknown},
        {std::string("\0\0\0\0", 4), atUnknown, atUnknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        // Reads four bytes with the first as the lowest, so "PK" 03 04 becomes 0x04034B50. Rows
        // that begin with a zero byte are built with an explicit length; as plain literals they
        // would be empty and the read would go past their end.
        const std::uint32_t signature = ReadLittle32(reinterpret_cast<const std::uint8_t*>(row.bytes.data()));
        std::int32_t start = 42;
        EXPECT_EQ(Kind(ArcTypeFromSignature(false, signature, start)), Kind(row.plain));
        EXPECT_EQ(Kind(ArcTypeFromSignature(true, signature, start)), Kind(row.inside));
        EXPECT_EQ(start, 42);  // only rule 14 moves the start
    }
    for (const char* bytes : {"\xb7\x92xx", "\xb7\xdfxx"}) {
        const std::uint32_t signature = ReadLittle32(reinterpret_cast<const std::uint8_t*>(bytes));
        // These two signatures name a self-extractor by themselves, so the kind is the same
        // whether or not the caller is already inside an executable. The start is overwritten with
        // 7717 in both cases.
        for (const bool inside : {false, true}) {
            std::int32_t start = 42;
            EXPECT_EQ(Kind(ArcTypeFromSignature(inside, signature, start)), Kind(atArcExe));
            EXPECT_EQ(start, 7717);
        }
    }
}

TEST(ArcTypeDisplayName, TenCharactersBlankFilled) {
    // The names as the kind list gives them, before blank filling.
    const char* const names[] = {
        "Not avail.", "Unsupport.", "File Error", "Unknown", "ARC",     "ARC SFX", "ARJ",        "ARJ SFX",
        "BH",         "BH  SFX",    "CAB",        "GZip",    "HA",      "LHA",     "LHA SFX",    "LZH",
        "LZH SFX",    "PAK",        "PAK SFX",    "RAR",     "RAR SFX", "TAR",     "UUE",        "ZIP",
        "ZIP SFX",    "ZIP250",     "ZIP250 SFX", "ZOO",
    };
    // The kind serves as the index into names, so the table must keep the order of the enumeration
    // from atNA to atZOO. A kind added in between needs its name at the same place.
    for (int kind = atNA; kind <= atZOO; ++kind) {
        std::string expected = names[kind];
        // The longest names have exactly ten characters, so this adds blanks and cuts nothing off:
        // "ARC" gets seven.
        expected.resize(10, ' ');
        EXPECT_EQ(ArcTypeDisplayName(static_cast<TArcType>(kind)), expected) << kind;
    }
}

TEST(ArcExtIndex, ExtensionsWithoutRegardToCase) {
    struct Row {
        const char* extension;
        int index;
    };
    // The index is the place of the extension in a fixed list, so the order of that list is part
    // of what is tested. The dot belongs to the match and the whole text has to agree: "UUE"
    // without a dot and ".uue " with a trailing blank both give -1.
    const Row rows[] = {
        {".UUE", 0}, {".uue", 0}, {".xXe", 1}, {".enc", 2}, {".Tar", 3}, {".z", 4},  {".GZ", 5},
        {".zip", 6}, {".zoo", 7}, {".lha", 8}, {".LZH", 9}, {".arc", 10}, {".arj", 11}, {".bh", 12},
        {".pak", 13}, {".cab", 14}, {".rar", 15}, {".exe", 16}, {".ace", 17},
        {"UUE", -1}, {"", -1}, {".", -1}, {".tgz", -1}, {".uue ", -1}, {".7z", -1},
    };
    for (const Row& row : rows) EXPECT_EQ(ArcExtIndex(row.extension), row.index) << row.extension;
}

}  // namespace
