// The ZIP walk against archives made at test time by Info-ZIP zip, 7-Zip,
// bsdtar and Python's zipfile: selection, passwords, events, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"

namespace {

namespace fs = std::filesystem;
using test_support::Shell;
using test_support::TempDir;
using test_support::WriteFile;
using zip_test::EventLog;
using zip_test::Extract;

// Stored archives made by real tools: every entry must come out byte for
// byte, with OnEnd's CRC verdict true and no error.
struct ToolCase {
    // Printed with the byte, error and verdict checks, so that a failing row can be told apart by
    // its text and not by its index alone.
    const char* description;
    const char* program;       // must be installed
    const char* command;       // run in the folder holding a.bin (70000 bytes) and b.txt
    const char* archive;
    // Tested by its first character: an empty string means SetPasswords is never called for the
    // row, so the component works with no list at all.
    const char* password;      // "" when not encrypted
    const char* entry;         // the FileSpec passed to ExtractToStream
    // Often not the entry's own name: README.TXT is a copy of b.txt, and the entry "-", written
    // from a pipe, holds the bytes of a.bin.
    const char* expected_file; // the file whose bytes must come out
};

// Each command runs in a fresh folder and must leave the archive under the name in the next
// column. The padding row first builds z.zip, puts 7612 zero bytes in front and lets zip -A
// rewrite the stored offsets, so that they count from the start of the padded file.
const ToolCase kToolCases[] = {
    {"Info-ZIP zip -0, first entry by *.*", "zip", "zip -q -0 t.zip a.bin b.txt", "t.zip", "", "*.*", "a.bin"},
    {"Info-ZIP zip -0, second entry by name", "zip", "zip -q -0 t.zip a.bin b.txt", "t.zip", "", "b.txt", "b.txt"},
    {"Info-ZIP zip -0 -P", "zip", "zip -q -0 -P secret t.zip a.bin b.txt", "t.zip", "secret", "a.bin", "a.bin"},
    {"Info-ZIP zip -0 -P, small entry", "zip", "zip -q -0 -P secret t.zip a.bin b.txt", "t.zip", "secret", "b.txt",
     "b.txt"},
    {"Info-ZIP upper-case name matched in lower case", "zip", "cp b.txt README.TXT && zip -q -0 t.zip README.TXT",
     "t.zip", "", "readme.txt", "b.txt"},
    {"Info-ZIP name with folders, asked with /", "zip", "mkdir -p d/e && cp b.txt d/e/x.rtf && zip -q -0 -r t.zip d",
     "t.zip", "", "d/e/x.rtf", "b.txt"},
    {"Info-ZIP 2000-byte archive comment", "zip",
     "zip -q -0 t.zip a.bin && head -c 2000 /dev/zero | tr '\\0' c | zip -q -z t.zip", "t.zip", "", "a.bin", "a.bin"},
    {"Info-ZIP entry from a pipe (data descriptor, check byte from the time)", "zip",
     "cat a.bin | zip -q -0 -P pipe t.zip -", "t.zip", "pipe", "-", "a.bin"},
    {"Info-ZIP archive behind 7612 bytes of padding, offsets adjusted", "zip",
     "zip -q -0 -P pw z.zip a.bin && head -c 7612 /dev/zero > t.zip && cat z.zip >> t.zip && zip -q -A t.zip", "t.zip",
     "pw", "a.bin", "a.bin"},
    {"7-Zip Copy with ZipCrypto", "7z", "7z a -bd -tzip -mm=Copy -mem=ZipCrypto -pseven t.zip a.bin b.txt >/dev/null",
     "t.zip", "seven", "a.bin", "a.bin"},
    {"bsdtar zip, stored, traditional encryption", "bsdtar",
     "bsdtar --format zip --options zip:compression=store,zip:encryption=zipcrypt --passphrase tar -cf t.zip a.bin "
     "b.txt",
     "t.zip", "tar", "b.txt", "b.txt"},
    {"bsdtar zip, stored, plain", "bsdtar",
     "bsdtar --format zip --options zip:compression=store -cf t.zip a.bin b.txt", "t.zip", "", "a.bin", "a.bin"},
};

// Holds no state of its own. Every row runs as a separate test with its own temporary folder, so
// rows cannot see each other's t.zip.
class ToolArchives : public ::testing::TestWithParam<ToolCase> {};

// The test writes the two inputs, lets the tool build the archive, then compares the extracted
// bytes with the input file on disk. The reader is thus measured against what the tool was given,
// not against a second reader.
TEST_P(ToolArchives, StoredEntryComesOutByteIdentical) {
    const ToolCase& tc = GetParam();
    REQUIRE_COMMAND(tc.program);
    TempDir dir;
    WriteFile(dir / "a.bin", zip_test::RandomBytes(70000, 1));
    // 13 bytes, against the 70000 of a.bin, which exceed what a 16-bit count can hold. The rows
    // thus cover an entry of a few bytes and one whose size needs more than 16 bits.
    WriteFile(dir / "b.txt", "hello, page\r\n");
    Shell(tc.command, dir.Path());

    unzip::TUnZIP c;
    // A wrong password ahead of the right one, unless it happens to pass the
    // one-byte check of one of this archive's entries.
    const std::string archive_bytes = test_support::ReadFile(dir / tc.archive);
    // Starts true and can only turn false: one entry on which the wrong password passes is enough
    // to drop it, whichever entry the row asks for. For rows without a password the value is
    // worked out but not used.
    bool wrong_fails = true;
    // The search goes on 4 bytes after each hit, just past the signature found, and so visits
    // every local header without reading the central directory.
    for (std::size_t at = archive_bytes.find(zip_test::kLocalSig); at != std::string::npos;
         at = archive_bytes.find(zip_test::kLocalSig, at + 4))
        wrong_fails = wrong_fails && !zip_test::HeaderCheckPasses(archive_bytes, at, "wrong one");
    // With both passwords in the list the right one stands second, so the row also shows that the
    // reader goes on after a password that fails. When the wrong one would pass the check by
    // chance, only the right one is given.
    if (*tc.password) {
        if (wrong_fails)
            c.SetPasswords({"wrong one", tc.password});
        else
            c.SetPasswords({tc.password});
    }
    EventLog log;
    log.Attach(c, /*with_on_end=*/true);
    const std::string out = Extract(c, dir / tc.archive, tc.entry);
    EXPECT_TRUE(zip_test::SameBytes(out, test_support::ReadFile(dir / tc.expected_file))) << tc.description;
    EXPECT_TRUE(log.errors.empty()) << tc.description;
    ASSERT_FALSE(log.events.empty());
    // The walk closes with OnEnd, OnElapsedTime and OnDeactivate, so OnEnd is the third event from
    // the end. Counting from the end keeps the check independent of how many OnProgress reports
    // came before: with six events it looks at index 3.
    EXPECT_EQ(log.events[log.events.size() - 3].rfind("OnEnd ", 0), 0u);
    EXPECT_NE(log.events[log.events.size() - 3].find(" pass"), std::string::npos) << tc.description;
}

// No name generator is given, so googletest numbers the rows 0 to 11 in table order. A row
// inserted in the middle shifts the numbers of those after it, which matters to filters that name
// a single row.
INSTANTIATE_TEST_SUITE_P(Tools, ToolArchives, ::testing::ValuesIn(kToolCases));

TEST(ZipWalk, PipeEntryHasADataDescriptor) {
    // The pipe case above only proves something if the entry really has flag
    // bit 3, so that its check byte is the high byte of the time.
    REQUIRE_COMMAND("zip");
    TempDir dir;
    WriteFile(dir / "a.bin", zip_test::RandomBytes(5000, 2));
    Shell("cat a.bin | zip -q -0 -P pipe t.zip -", dir.Path());
    const std::string bytes = test_support::ReadFile(dir / "t.zip");
    // The header is parsed from offset 0 below, so the flags mean something only if the archive
    // begins with a local header. Hence an assertion that stops the test.
    ASSERT_EQ(bytes.compare(0, 4, zip_test::kLocalSig), 0);
    const auto local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    EXPECT_TRUE(local.Flags & unzip::kFlagDataDescriptor);
    // The check byte belongs to the header of traditional encryption. Without this flag the entry
    // would have no such byte, whatever bit 3 says.
    EXPECT_TRUE(local.Flags & unzip::kFlagEncrypted);
}

TEST(ZipWalk, EventsOfAnExtractionInOrder) {
    REQUIRE_COMMAND("zip");
    TempDir dir;
    WriteFile(dir / "010.rtf", zip_test::RandomBytes(70000, 3));
    // zip adds .zip only to names without an extension, so the archive really is called 010.cd and
    // the extraction below can open it under that name.
    Shell("zip -q -0 -P 73064918250462839157 010.cd 010.rtf", dir.Path());
    unzip::TUnZIP c;
    c.SetPasswords({"73064918250462839157"});
    EventLog log;
    log.Attach(c, true);
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, dir / "010.cd", "010.rtf"), test_support::ReadFile(dir / "010.rtf")));
    // The stored copy moves whole refills, so the only report is the last (100).
    const std::vector<std::string> expected = {"OnActivate",        "OnBegin 010.rtf 1", "OnProgress 100",
                                               "OnEnd 010.rtf pass", "OnElapsedTime",     "OnDeactivate"};
    // The whole list is compared, so an extra, missing or moved event fails the test. Code that
    // handles these events may rely on exactly this order.
    EXPECT_EQ(log.events, expected);
    // One entry was extracted. An entry that OnBegin withdraws is not counted: the test for that
    // expects 0.
    EXPECT_EQ(c.EntryCount, 1);
    // The name passed to ExtractToStream holds for that call only. Afterwards the component's own
    // FileSpec reads *.* and not 010.rtf.
    EXPECT_EQ(c.FileSpec(), "*.*");
    // OutputName holds a whole path, so only its last part can be compared with the stored name.
    EXPECT_EQ(unzip::NamePart(c.OutputName), "010.rtf");
}

TEST(ZipWalk, StreamIsAppendedToAtItsPositionAndRewound) {
    REQUIRE_COMMAND("zip");
    TempDir dir;
    WriteFile(dir / "a.txt", "page text");
    Shell("zip -q -0 t.zip a.txt", dir.Path());
    unzip::TUnZIP c;
    c.SetArchiveFile((dir / "t.zip").string());
    platform::MemoryStream stream;
    // Writing leaves the position at 10, the end of the data, and the entry must go in from there.
    // Starting at 0 would overwrite the digits, as "page text" has 9 characters.
    stream.Write("0123456789", 10);
    c.ExtractToStream("a.txt", &stream);
    EXPECT_EQ(stream.View(), "0123456789page text");
    // The rewind goes to the start of the stream, not to where the entry began, so a reader of the
    // stream meets the ten older bytes first.
    EXPECT_EQ(stream.Position(), 0u);
    // A second extraction without assigning ArchiveFile again works too.
    platform::MemoryStream again;
    // What detection stored when the archive was assigned must survive the first walk, because
    // nothing runs it again here. A fresh stream keeps the first result out of the comparison.
    c.ExtractToStream("a.txt", &again);
    EXPECT_EQ(again.View(), "page text");
}

TEST(ZipWalk, SelectionRules) {
    REQUIRE_COMMAND("zip");
    TempDir dir;
    WriteFile(dir / "page" / "010.rtf", "second");
    WriteFile(dir / "a.rtf", "alpha");
    WriteFile(dir / "b.rtf", "beta");
    // With -r, p.zip gets an entry for the folder page/ ahead of page/010.rtf. The rows on p.zip
    // need that order: an empty spec would otherwise meet the file first and show nothing about
    // skipping folders.
    Shell("zip -q -0 -r p.zip page && zip -q -0 ab.zip a.rtf b.rtf", dir.Path());
    struct Row {
        const char* archive;
        const char* spec;
        const char* expected;
    };
    // The contents are all different, so the expected text also says which entry was chosen. B.RTF
    // asks for the second entry of ab.zip in another case, where a wrong match on the first would
    // give "alpha".
    const Row rows[] = {
        {"p.zip", "010.rtf", ""},          // the whole stored path is compared
        {"p.zip", "*010.rtf", "second"},   // the star covers the folder; the folder entry is skipped
        {"p.zip", "", "second"},           // an empty name: the first entry that is not a folder
        {"p.zip", "page/010.rtf", "second"},
        {"ab.zip", "*.*", "alpha"},        // one entry per walk
        {"ab.zip", "B.RTF", "beta"},
        {"ab.zip", "c.rtf", ""},
    };
    for (const Row& row : rows) {
        unzip::TUnZIP c;
        EventLog log;
        log.Attach(c);
        EXPECT_EQ(Extract(c, dir / row.archive, row.spec), row.expected) << row.archive << " " << row.spec;
        // A spec that matches nothing is not an error: the stream stays empty and OnError stays
        // silent, so a caller has to look at the output or the events.
        EXPECT_TRUE(log.errors.empty()) << row.spec;
        EXPECT_EQ(c.FileSpec(), "*.*");
    }
}

// Layouts the tools do not make, written by Python's zipfile and patched.
class PatchedArchives : public ::testing::Test {
protected:
    // Runs before every test, and each test has its own folder, so a test may overwrite or patch
    // these files without changing what the next one reads.
    void SetUp() override {
        // The data is 256 * 300 = 76800 bytes of rising values. 'P' is always followed by 'Q' in
        // it, so no "PK" signature occurs inside an entry and searching for one finds real records
        // only. In label.zip and emptyname.zip the special entry stands first, where a wildcard
        // meets it before 010.rtf.
        zip_test::Python(dir_.Path(), R"(
import zipfile
data = bytes(range(256)) * 300
open('data.bin', 'wb').write(data)
with zipfile.ZipFile('base.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('010.rtf', data)
with zipfile.ZipFile('dir.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('dir/010.rtf', data)
with zipfile.ZipFile('label.zip', 'w', zipfile.ZIP_STORED) as z:
    i = zipfile.ZipInfo('label'); i.external_attr = 0x08; z.writestr(i, b'volume')
    z.writestr('010.rtf', data)
with zipfile.ZipFile('emptyname.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr(zipfile.ZipInfo(''), b'nameless')
    z.writestr('010.rtf', data)
long = 'd' * 200 + '/' + 'n' * 150 + '.rtf'
with zipfile.ZipFile('longname.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('short.rtf', b'short')
    z.writestr(long, data)
    z.writestr('after.rtf', b'after')
open('longname.txt', 'w').write(long)
with zipfile.ZipFile('empty.zip', 'w') as z:
    z.writestr('zero.rtf', b'')
)");
        // Read back from the file the script wrote, so the pattern is defined in one place and the
        // comparisons follow it if it changes.
        data_ = test_support::ReadFile(dir_ / "data.bin");
    }

    // Returns a copy in memory. The tests patch that copy, and the archive on disk stays as the
    // script made it.
    std::string Bytes(const std::string& name) { return test_support::ReadFile(dir_ / name); }
    // Returns the path, so that writing the patched bytes and extracting from them fit in one
    // call.
    fs::path Write(const std::string& name, const std::string& bytes) {
        WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }

    TempDir dir_;
    std::string data_;
};

TEST_F(PatchedArchives, CrcMismatchReportsTheNamePartOfTheOutputName) {
    std::string bytes = Bytes("dir.zip");
    // The CRC-32 field of a central header is at offset 16. The copy in the local header keeps the
    // right value, so the report below shows that the central one is compared.
    zip_test::Patch(bytes, zip_test::Find(bytes, zip_test::kCentralSig) + 16, 0x0BADC0DE, 4);
    unzip::TUnZIP c;
    EventLog log;
    log.Attach(c);
    // The bytes are delivered in spite of the mismatch. A caller that ignores OnError would take
    // them for a good result.
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, Write("t.zip", bytes), "dir/010.rtf"), data_));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].ECode, unzip::kMsgCrcFailed);
    EXPECT_EQ(log.errors[0].FN, "010.rtf");
    const std::string tail = "\\dir\\010.rtf";
    // Needed before the subtraction below: with a shorter OutputName the unsigned difference would
    // wrap round and substr would throw.
    ASSERT_GE(c.OutputName.size(), tail.size());
    EXPECT_EQ(c.OutputName.substr(c.OutputName.size() - tail.size()), tail) << "the stored folder is kept";
}

TEST_F(PatchedArchives, WrongCentralOffsetFallsBackOnTheScan) {
    std::string bytes = Bytes("base.zip");
    // Offset 16 of the end record holds the start of the central directory. The value 5 points
    // into the first local header, where no central signature stands, so the walk has to search
    // the end of the file for it.
    zip_test::Patch(bytes, zip_test::Find(bytes, zip_test::kEndSig) + 16, 5, 4);
    unzip::TUnZIP c;
    EventLog log;
    log.Attach(c);
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, Write("t.zip", bytes), "010.rtf"), data_));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PatchedArchives, Zip250LocalSignatureIsAccepted) {
    std::string bytes = Bytes("base.zip");
    zip_test::Patch(bytes, 0, 0x50000000, 4);  // 00 00 00 50
    unzip::TUnZIP c;
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, Write("t.zip", bytes), "010.rtf"), data_));
    // Right bytes alone would not tell how the archive was classed. The type shows that the
    // changed signature was recognised as a kind of its own.
    EXPECT_EQ(c.ArcType(), unzip::atZip250);
}

TEST_F(PatchedArchives, VolumeLabelIsSkipped) {
    unzip::TUnZIP c;
    // The star matches the label too, and the label is the first entry. Without the skip the
    // result would be "volume".
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, dir_ / "label.zip", "*"), data_));
}

TEST_F(PatchedArchives, NamesLongerThan256BytesAreSeenByTheirFirst256) {
    // The walk still steps over the whole name: the entry after it is found.
    const std::string long_name = Bytes("longname.txt");
    // The name has 200 + 1 + 150 + 4 = 355 characters, so 99 of them lie beyond the limit. With
    // 256 or fewer the test would prove nothing.
    ASSERT_GT(long_name.size(), 256u);
    unzip::TUnZIP c;
    // These are the 200 letters d, the separator and 55 letters n. The separator is then turned
    // into a backslash; the tool rows ask with a slash, and both forms have to match.
    std::string first_256 = long_name.substr(0, 256);
    for (char& ch : first_256)
        if (ch == '/') ch = '\\';
    EXPECT_TRUE(zip_test::SameBytes(Extract(c, dir_ / "longname.zip", first_256), data_));
    // The full 355 characters are compared with the 256 that were kept, so the true name of the
    // entry finds nothing.
    EXPECT_EQ(Extract(c, dir_ / "longname.zip", long_name), "");
    // The step to the next header has to use the stored length of 355. A step by the shortened 256
    // would land inside the name and lose this entry.
    EXPECT_EQ(Extract(c, dir_ / "longname.zip", "after.rtf"), "after");
}

TEST_F(PatchedArchives, EmptyStoredNameEndsTheWalk) {
    unzip::TUnZIP c;
    EventLog log;
    log.Attach(c);
    // Neither "nameless" nor the data of 010.rtf comes out, although the star would match the
    // second entry: the walk stops at the empty name and does not step over it.
    EXPECT_EQ(Extract(c, dir_ / "emptyname.zip", "*"), "");
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PatchedArchives, EmptyEntryIsDelivered) {
    unzip::TUnZIP c;
    EventLog log;
    log.Attach(c, true);
    EXPECT_EQ(Extract(c, dir_ / "empty.zip", "zero.rtf"), "");
    EXPECT_TRUE(log.errors.empty());
    // An empty result looks the same as a spec that matched nothing. Only this event shows that
    // the entry was found and passed.
    EXPECT_NE(std::find(log.events.begin(), log.events.end(), "OnEnd zero.rtf pass"), log.events.end());
}

TEST_F(PatchedArchives, OffsetBaseOfAnArchiveInsideAnExecutable) {
    // Detection of an executable's string resource sets SfxBaseOffset and
    // ArcStartPos = offset + 1; the walk then adds the offset to the stored
    // offsets, which count from the archive's own start.
    const std::string padding(40000, 'M');
    const fs::path path = Write("sfx.bin", padding + Bytes("base.zip"));
    unzip::TUnZIP c;
    c.SetArchiveFile(path.string());
    // These values are set after SetArchiveFile because assigning the archive runs detection,
    // which works out its own. For the same reason the test cannot use Extract, which assigns the
    // archive again.
    c.ArcStartPos = 40001;
    c.FArcType = unzip::atZipExe;
    unzip::AwkGlobals.SfxBaseOffset = 40000;
    platform::MemoryStream stream;
    c.ExtractToStream("010.rtf", &stream);
    // The offset lives in the global state that all components share, so it is cleared before the
    // checks. Left at 40000 it would shift the archives of later tests in the same process.
    unzip::AwkGlobals.SfxBaseOffset = 0;
    EXPECT_TRUE(zip_test::SameBytes(std::string(stream.View()), data_));
    // The walk leaves ArcStartPos at the central header's place in the whole file. base.zip has it
    // at 30 + 7 + 76800 = 76837 (local header, name, data), so the value is 116837.
    EXPECT_EQ(c.ArcStartPos, 40000 + static_cast<std::int32_t>(Bytes("base.zip").find(zip_test::kCentralSig)));
}

// Every failure row of the walk and the pipeline: input, description, the
// reports OnError receives, whether the archive was opened.
TEST_F(PatchedArchives, FailureTable) {
    const std::string base = Bytes("base.zip");
    const std::size_t central = base.find(zip_test::kCentralSig);
    const std::size_t end = base.find(zip_test::kEndSig);
    struct Row {
        const char* description;
        std::string bytes;  // empty: ArchiveFile stays empty
        std::vector<std::int32_t> codes;
        bool fn_is_archive;
        bool activated;
        bool deactivated;
        std::size_t limit = platform::MemoryStream::kUnlimited;
        std::uint16_t method = 0xFFFF;  // patched into both headers when set
    };
    std::string no_end = base;
    no_end[end + 3] = 0x07;
    std::string no_central = base;
    no_central[central + 3] = 0x07;
    zip_test::Patch(no_central, end + 16, 3, 4);
    std::string bad_local = base;
    bad_local[2] = 'X';
    std::string bad_crc = base;
    zip_test::Patch(bad_crc, central + 16, 0x12345678, 4);
    std::string long_comment = base;
    zip_test::Patch(long_comment, end + 20, 40000, 2);
    long_comment += std::string(40000, 'c');
    const Row rows[] = {
        {"no end record (signature destroyed)", no_end, {unzip::kMsgBadFileHeader}, true, false, true},
        {"comment over 32745 bytes hides the end record", long_comment, {unzip::kMsgBadFileHeader}, true, false, true},
        {"no central header at the offset nor in the last 32768 bytes", no_central, {unzip::kMsgHeaderIdError},
         true, false, true},
        {"bad local-header signature", bad_local, {unzip::kMsgBadLocalHeader}, false, true, true},
        {"CRC mismatch without OnEnd", bad_crc, {unzip::kMsgCrcFailed}, false, true, true},
        {"stream refuses the write (cut at the bound: no CRC report)", base, {unzip::kMsgWriteError}, false, true, true, 1000},
        {"method 7", base, {unzip::kMsgUnsupportedMethod, unzip::kMsgCrcFailed}, false, true, true, platform::MemoryStream::kUnlimited, 7},
        {"method 12", base, {unzip::kMsgUnsupportedMethod, unzip::kMsgCrcFailed}, false, true, true, platform::MemoryStream::kUnlimited,
         12},
        {"not an archive", "plain text, not an archive at all", {unzip::kMsgUnsupportedArcType}, true, false, false},
    };
    for (const Row& row : rows) {
        std::string bytes = row.bytes;
        if (row.method != 0xFFFF) {
            zip_test::Patch(bytes, 8, row.method, 2);
            zip_test::Patch(bytes, central + 10, row.method, 2);
        }
        const fs::path path = Write("f.zip", bytes);
        unzip::TUnZIP c;
        EventLog log;
        log.Attach(c);
        const std::string out = Extract(c, path, "010.rtf", row.limit);
        std::vector<std::int32_t> codes;
        for (const auto& e : log.errors) {
            codes.push_back(e.ECode);
            EXPECT_EQ(e.MsgEx, "") << row.description;
            EXPECT_EQ(e.VolumeID, "0") << row.description;
            // RaiseError reports the full name, ReportError its name part;
            // the decoders' RaiseError reports the full OutputName.
            if (row.fn_is_archive)
                EXPECT_EQ(e.FN, c.ArchiveFile()) << row.description;
            else if (e.ECode == unzip::kMsgUnsupportedMethod || e.ECode == unzip::kMsgWriteError)
                EXPECT_EQ(e.FN, c.OutputName) << row.description;
            else
                EXPECT_EQ(e.FN, "010.rtf") << row.description;
        }
        EXPECT_EQ(codes, row.codes) << row.description;
        const bool activated = std::find(log.events.begin(), log.events.end(), "OnActivate") != log.events.end();
        const bool deactivated = std::find(log.events.begin(), log.events.end(), "OnDeactivate") != log.events.end();
        EXPECT_EQ(activated, row.activated) << row.description;
        EXPECT_EQ(deactivated, row.deactivated) << row.description;
        // Only the CRC row delivers (the bytes are right, their stored CRC is not).
        if (codes == std::vector<std::int32_t>{unzip::kMsgCrcFailed})
            EXPECT_TRUE(zip_test::SameBytes(out, data_)) << row.description;
        else
            EXPECT_TRUE(out.empty()) << row.description << ": " << out.size() << " bytes";
    }
}

TEST(ZipWalk, ArchiveCommentUpTo32745BytesIsRead) {
    // The end record is searched for in the last 32768 bytes only. Python's
    // zipfile writes the comment exactly (Info-ZIP's -z reformats long lines).
    TempDir dir;
    struct Row {
        int comment;
        bool found;
    };
    // The end record has 22 bytes. With a comment of 32745 it starts 32767 bytes before the end of
    // the file and is found; with 32746 it starts exactly 32768 before the end and is missed.
    for (const Row row : {Row{2000, true}, Row{32745, true}, Row{32746, false}, Row{40000, false}}) {
        zip_test::Python(dir.Path(), "import zipfile\n"
                                     "with zipfile.ZipFile('t.zip', 'w') as z:\n"
                                     "    z.writestr('a.txt', b'entry')\n"
                                     "    z.comment = b'c' * " + std::to_string(row.comment) + "\n");
        unzip::TUnZIP c;
        EventLog log;
        log.Attach(c);
        const std::string out = Extract(c, dir / "t.zip", "a.txt");
        EXPECT_EQ(out, row.found ? "entry" : "") << row.comment;
        if (row.found) {
            EXPECT_TRUE(log.errors.empty()) << row.comment;
        } else {
            ASSERT_EQ(log.errors.size(), 1u) << row.comment;
            EXPECT_EQ(log.errors[0].ECode, unzip::kMsgBadFileHeader);
        }
    }
}

TEST(ZipWalkFailures, ComponentLevelRows) {
    TempDir dir;
    struct Row {
        const char* description;
        const char* archive;  // "" leaves ArchiveFile empty; relative names are made inside dir
        bool create_then_delete;
        std::int32_t code;
        bool fn_empty;
    };
    const Row rows[] = {
        {"ArchiveFile empty", "", false, unzip::kMsgInvalidFileName, true},
        {"missing file (atFileOpenErr)", "missing.zip", false, unzip::kMsgUnsupportedArcType, false},
        {"archive gone between detection and walk", "gone.zip", true, unzip::kMsgOpenError, false},
    };
    for (const Row& row : rows) {
        unzip::TUnZIP c;
        EventLog log;
        log.Attach(c);
        if (*row.archive) {
            const fs::path path = dir / row.archive;
            // The four signature bytes make detection class the file as a ZIP; the other six are
            // noise. The file is removed only after the assignment, so the walk is the first to
            // notice that it is gone.
            if (row.create_then_delete) WriteFile(path, zip_test::RandomBytes(10, 1).replace(0, 4, "PK\x03\x04"));
            c.SetArchiveFile(path.string());
            if (row.create_then_delete) fs::remove(path);
        }
        platform::MemoryStream stream;
        c.ExtractToStream("x", &stream);
        ASSERT_EQ(log.errors.size(), 1u) << row.description;
        EXPECT_EQ(log.errors[0].ECode, row.code) << row.description;
        EXPECT_EQ(log.errors[0].FN, row.fn_empty ? std::string() : c.ArchiveFile()) << row.description;
        // The one event is the error itself. A caller cannot count on OnDeactivate for its tidying
        // up when the archive was never opened.
        EXPECT_EQ(log.events.size(), 1u) << "no OnActivate/OnDeactivate: " << row.description;
        EXPECT_EQ(stream.Size(), 0u);
    }
}

TEST(ZipWalkFailures, NoStreamRaisesAfterOnError) {
    unzip::TUnZIP c;
    // The test does not create this file. A missing archive would give kMsgUnsupportedArcType, so
    // the single code expected below shows that the stream is checked first.
    c.SetArchiveFile("some\\where\\010.cd");
    EventLog log;
    log.Attach(c);
    c.SetFileSpec("keep.rtf");
    try {
        c.ExtractToStream("010.rtf", nullptr);
        FAIL() << "no exception";
    } catch (const unzip::E_RAISE& e) {
        EXPECT_STREQ(e.what(), "Uninitialized TMemoryStream object");
    }
    // The report is already in the log when the exception is caught: OnError fires first and the
    // exception follows.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].ECode, unzip::kMsgNoMemoryStream);
    EXPECT_EQ(log.errors[0].FN, "some\\where\\010.cd");
    EXPECT_EQ(log.errors[0].VolumeID, "0");
    // The failed call leaves the component's own spec as it was and does not replace it with the
    // name passed in.
    EXPECT_EQ(c.FileSpec(), "keep.rtf");
}

// Passwords: the list, then up to three rounds of OnGetPassword.
class PasswordRounds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
        WriteFile(dir_ / "010.rtf", "{\\rtf1 page}");
        // The encryption header is random; make an archive on which none of
        // the wrong passwords of the table passes the one-byte check.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // zip updates an archive that already exists. Removing the old one makes each attempt
            // start from nothing, with a new random header.
            fs::remove(dir_ / "010.cd");
            Shell("zip -q -0 -P right 010.cd 010.rtf", dir_.Path());
            const std::string bytes = test_support::ReadFile(dir_ / "010.cd");
            bool clean = true;
            // Offset 0 is enough because the archive has one entry, whose local header comes
            // first. Each wrong password passes once in 256 tries, so about 98 archives in 100 are
            // accepted at the first attempt: (255 / 256) to the power of 4.
            for (const char* wrong : {"wrong", "x", "y", "z"}) clean = clean && !zip_test::HeaderCheckPasses(bytes, 0, wrong);
            if (clean) return;
        }
        FAIL() << "no archive on which the wrong passwords fail";
    }
    TempDir dir_;
};

TEST_F(PasswordRounds, Table) {
    struct Row {
        const char* description;
        std::vector<std::string> list;
        // Without a handler the walk has nobody to ask: a list that does not fit ends the entry
        // without any OnError report.
        bool handler;
        std::vector<std::string> answers;  // one per round; "" declines (TryAgain false)
        std::string expected_out;
        std::vector<std::string> expected_events;
        // A password from the handler that fits is put at the front of the list, so {"wrong"}
        // becomes {"right", "wrong"}. Answers that fail are not kept.
        std::vector<std::string> list_after;
    };
    // 26517 follows each answer that fails and 26522 ends the asking, after three rounds or as
    // soon as the handler declines. "OnGetPassword " with nothing behind it means that an empty
    // password was offered, which with an empty list is so in every round.
    const Row rows[] = {
        {"first list entry fits", {"right"}, false, {}, "{\\rtf1 page}",
         {"OnActivate", "OnBegin 010.rtf 1", "OnProgress 100", "OnEnd 010.rtf pass", "OnElapsedTime", "OnDeactivate"},
         {"right"}},
        {"no list, no handler: silent", {}, false, {}, "",
         {"OnActivate", "OnBegin 010.rtf 1", "OnEnd 010.rtf fail", "OnElapsedTime", "OnDeactivate"}, {}},
        {"handler gives the password in its first round", {"wrong"}, true, {"right"}, "{\\rtf1 page}",
         {"OnActivate", "OnBegin 010.rtf 1", "OnGetPassword wrong", "OnProgress 100", "OnEnd 010.rtf pass",
          "OnElapsedTime", "OnDeactivate"},
         {"right", "wrong"}},
        {"handler always wrong: three 26517 then 26522", {}, true, {"x", "y", "z"}, "",
         {"OnActivate", "OnBegin 010.rtf 1", "OnGetPassword ", "OnError 010.rtf 26517", "OnGetPassword ",
          "OnError 010.rtf 26517", "OnGetPassword ", "OnError 010.rtf 26517", "OnError 010.rtf 26522",
          "OnEnd 010.rtf fail", "OnElapsedTime", "OnDeactivate"},
         {}},
        {"handler declines: 26522 only", {}, true, {""}, "",
         {"OnActivate", "OnBegin 010.rtf 1", "OnGetPassword ", "OnError 010.rtf 26522", "OnEnd 010.rtf fail",
          "OnElapsedTime", "OnDeactivate"},
         {}},
    };
    for (const Row& row : rows) {
        unzip::TUnZIP c;
        c.SetPasswords(row.list);
        EventLog log;
        log.Attach(c, true);
        std::size_t round = 0;
        if (row.handler)
            c.SetOnGetPassword([&](unzip::TZipCommon&, const std::string&, std::string& password, bool& again) {
                // The incoming password is the one tried last; never empty the log of it here.
                log.events.push_back("OnGetPassword " + password);
                // A round beyond the listed answers counts as declining. If the reader asked a
                // fourth time, the test would fail on its events and not read past the vector.
                const std::string answer = round < row.answers.size() ? row.answers[round] : "";
                ++round;
                if (answer.empty())
                    again = false;
                else
                    password = answer;
            });
        EXPECT_EQ(Extract(c, dir_ / "010.cd", "010.rtf"), row.expected_out) << row.description;
        EXPECT_EQ(log.events, row.expected_events) << row.description;
        EXPECT_EQ(c.Passwords(), row.list_after) << row.description;
    }
}

TEST_F(PasswordRounds, OnBeginCanWithdrawTheEntry) {
    unzip::TUnZIP c;
    c.SetPasswords({"right"});
    bool asked = false;
    c.SetOnBegin([&](unzip::TZipCommon&, const std::string&, std::int32_t, bool& extract) {
        asked = true;
        extract = false;
    });
    EXPECT_EQ(Extract(c, dir_ / "010.cd", "*"), "");
    // An empty result would also follow if no entry had been reached. The flag shows that the
    // handler was called and its answer obeyed.
    EXPECT_TRUE(asked);
    EXPECT_EQ(c.EntryCount, 0);
}

TEST_F(PasswordRounds, PasswordLongerThan255CharactersWorks) {
    // Every character is folded into the keys, as Info-ZIP does.
    const std::string password(300, 'k');
    // 300 % 256 = 44, so this is what a length kept in 8 bits would leave of the password. It goes
    // first in the list and has to be refused.
    const std::string folded_mod_256 = password.substr(0, 300 % 256);
    // Made until the shortened password fails the one-byte check, so that
    // only folding every character can open the entry.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::remove(dir_ / "long.zip");
        // The password consists of letters only, so it can stand in the shell command without
        // quotes.
        Shell("zip -q -0 -P " + password + " long.zip 010.rtf", dir_.Path());
        if (!zip_test::HeaderCheckPasses(test_support::ReadFile(dir_ / "long.zip"), 0, folded_mod_256)) break;
    }
    unzip::TUnZIP c;
    c.SetPasswords({folded_mod_256, password});
    EXPECT_EQ(Extract(c, dir_ / "long.zip", "010.rtf"), "{\\rtf1 page}");
}

// Wrong passwords that fail the one-byte header check of the archive's
// entry, so that only the right one can open it.
std::vector<std::string> FailingPasswords(const fs::path& archive, std::size_t count) {
    const std::string bytes = test_support::ReadFile(archive);
    std::vector<std::string> wrong;
    // The loop ends on the number collected, not on the number tried. About one candidate in 256
    // passes the check and is left out, so i can run past count.
    for (int i = 0; wrong.size() < count; ++i) {
        std::string candidate = "wrong-" + std::to_string(i);
        if (!zip_test::HeaderCheckPasses(bytes, 0, candidate)) wrong.push_back(std::move(candidate));
    }
    return wrong;
}

TEST_F(PasswordRounds, EveryEntryOfALongListIsTried) {
    // Lengths around the 8-bit boundary: a count that wraps would try 255,
    // none, 1 and 44 of them.
    for (const std::size_t length : {255u, 256u, 257u, 300u, 512u}) {
        std::vector<std::string> list = FailingPasswords(dir_ / "010.cd", length - 1);
        // The right password stands last, so it is reached only when every one before it has been
        // tried and refused.
        list.push_back("right");
        unzip::TUnZIP c;
        c.SetPasswords(list);
        EventLog log;
        log.Attach(c, true);
        EXPECT_EQ(Extract(c, dir_ / "010.cd", "010.rtf"), "{\\rtf1 page}") << length;
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "OnEnd 010.rtf pass"), 1) << length;
        EXPECT_TRUE(log.errors.empty()) << length;
        EXPECT_EQ(c.Passwords(), list) << length;  // the list gains nothing
    }
}

TEST_F(PasswordRounds, ALongListWithoutTheRightOneReachesTheHandlerWithItsLastEntry) {
    for (const std::size_t length : {255u, 256u, 257u, 300u}) {
        const std::vector<std::string> list = FailingPasswords(dir_ / "010.cd", length);
        for (const bool handler : {false, true}) {
            unzip::TUnZIP c;
            c.SetPasswords(list);
            EventLog log;
            log.Attach(c, true);
            std::vector<std::string> offered;
            if (handler)
                c.SetOnGetPassword([&](unzip::TZipCommon&, const std::string&, std::string& password, bool& again) {
                    // The handler writes to its own vector and not to the event log. The expected
                    // events with and without a handler therefore differ only in the 26522 report.
                    offered.push_back(password);
                    again = false;
                });
            EXPECT_EQ(Extract(c, dir_ / "010.cd", "010.rtf"), "") << length;
            std::vector<std::string> expected_events = {"OnActivate", "OnBegin 010.rtf 1"};
            if (handler) expected_events.push_back("OnError 010.rtf 26522");
            for (const char* e : {"OnEnd 010.rtf fail", "OnElapsedTime", "OnDeactivate"}) expected_events.push_back(e);
            EXPECT_EQ(log.events, expected_events) << length << " handler " << handler;
            if (handler) {
                // The password last tried is the list's last entry: the loop
                // went through the whole list.
                EXPECT_EQ(offered, std::vector<std::string>{list.back()}) << length;
            }
        }
    }
}

TEST_F(PasswordRounds, OnEndNeverPassesAnEntryThatWasNotDecoded) {
    // The same bytes stored without encryption: a good extraction leaves the
    // reader-wide CRC register holding exactly the CRC-32 of the encrypted
    // entry that follows.
    Shell("zip -q -0 plain.zip 010.rtf", dir_.Path());
    struct Row {
        const char* description;
        std::vector<std::string> list;
        bool handler;
        std::string spec;
        std::vector<std::string> expected_events;
    };
    // Without a handler the two refused rows differ only in whether there was a password to try,
    // and their events are the same. The last row uses the right password, so only its spec keeps
    // the entry from being decoded.
    const Row rows[] = {
        {"password fails, no handler", {"wrong"}, false, "010.rtf",
         {"OnActivate", "OnBegin 010.rtf 1", "OnEnd 010.rtf fail", "OnElapsedTime", "OnDeactivate"}},
        {"no password at all", {}, false, "010.rtf",
         {"OnActivate", "OnBegin 010.rtf 1", "OnEnd 010.rtf fail", "OnElapsedTime", "OnDeactivate"}},
        {"password fails, handler declines", {"wrong"}, true, "010.rtf",
         {"OnActivate", "OnBegin 010.rtf 1", "OnError 010.rtf 26522", "OnEnd 010.rtf fail", "OnElapsedTime",
          "OnDeactivate"}},
        // No entry reached: no verdict at all, least of all a passing one.
        {"no entry matches", {"right"}, false, "other.rtf", {"OnActivate", "OnElapsedTime", "OnDeactivate"}},
    };
    for (const Row& row : rows) {
        // Done again for every row, because the register is shared by all components and the row
        // before may have changed it. The good decode has to be the last thing that happened
        // before the refused one.
        unzip::TUnZIP good;
        EventLog good_log;
        good_log.Attach(good, true);
        ASSERT_EQ(Extract(good, dir_ / "plain.zip", "010.rtf"), "{\\rtf1 page}");
        // Confirms that the good extraction was really decoded and passed. Without it the register
        // might not hold the value this test depends on.
        ASSERT_EQ(std::count(good_log.events.begin(), good_log.events.end(), "OnEnd 010.rtf pass"), 1);

        unzip::TUnZIP c;
        c.SetPasswords(row.list);
        EventLog log;
        log.Attach(c, true);
        if (row.handler)
            c.SetOnGetPassword(
                [](unzip::TZipCommon&, const std::string&, std::string&, bool& again) { again = false; });
        EXPECT_EQ(Extract(c, dir_ / "010.cd", row.spec), "") << row.description;
        EXPECT_EQ(log.events, row.expected_events) << row.description;
    }
}

TEST_F(PasswordRounds, WithoutOnEndAnUndecodedEntryIsNoCrcFailure) {
    // Refused for its password, the entry was never decoded: no CRC report,
    // and nothing else, as for any list that does not fit.
    Shell("zip -q -0 plain.zip 010.rtf", dir_.Path());
    unzip::TUnZIP good;
    ASSERT_EQ(Extract(good, dir_ / "plain.zip", "010.rtf"), "{\\rtf1 page}");
    unzip::TUnZIP c;
    c.SetPasswords({"wrong"});
    EventLog log;
    // With no OnEnd attached, a verdict on the CRC could reach the log only as an error, so an
    // empty error list shows that none was given.
    log.Attach(c);
    EXPECT_EQ(Extract(c, dir_ / "010.cd", "010.rtf"), "");
    EXPECT_TRUE(log.errors.empty());
}

TEST(ZipWalkBadInput, EveryPrefixOfAnEncryptedArchive) {
    // Nothing crashes, hangs or reads past a buffer (the sanitizer build
    // checks the last), and no prefix yields more than the entry.
    REQUIRE_COMMAND("zip");
    TempDir dir;
    const std::string content = zip_test::RandomBytes(300, 9);
    WriteFile(dir / "010.rtf", content);
    // The second entry puts more records behind the first one, so the prefixes also end inside a
    // later local header and at several places in the directory.
    WriteFile(dir / "011.rtf", "x");
    Shell("zip -q -0 -P pw t.zip 010.rtf 011.rtf", dir.Path());
    const std::string whole = test_support::ReadFile(dir / "t.zip");
    // Both ends are included: 0 gives an empty file, and the full length gives the intact archive.
    // That last round must deliver everything, so a reader that always returned nothing would not
    // pass.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        WriteFile(dir / "p.zip", whole.substr(0, n));
        unzip::TUnZIP c;
        c.SetPasswords({"pw"});
        const std::string out = Extract(c, dir / "p.zip", "010.rtf");
        if (n == whole.size())
            EXPECT_TRUE(zip_test::SameBytes(out, content));
        else
            EXPECT_TRUE(out.empty() || content.compare(0, out.size(), out) == 0) << n;
    }
}

TEST(ZipWalkBadInput, HostileFixturesEndCleanly) {
    // Third-party hostile archives (../shared/fixtures/malformed, with the
    // legacy and kind samples): every one is detected and walked for its
    // first entry and by a wildcard, within the page viewer's stream limit.
    REQUIRE_FIXTURES();
    // 64 * 2^20 = 67108864 bytes. An entry that claims or unpacks to more is refused by the stream
    // and cannot fill the memory of the test.
    constexpr std::size_t kLimit = 64u << 20;
    int walked = 0;
    for (const char* folder : {"malformed", "zip-legacy", "kinds"}) {
        for (const auto& file : fs::recursive_directory_iterator(test_support::FixturesDir() / folder)) {
            if (!file.is_regular_file()) continue;
            for (const char* spec : {"", "*.*"}) {
                unzip::TUnZIP c;
                c.SetPasswords({"crypt", "foo", "1234", "sample"});
                EventLog log;
                log.Attach(c);
                std::string out;
                try {
                    out = Extract(c, file.path(), spec, kLimit);
                } catch (const platform::EInOutError&) {
                    // Leaves the round before the counter, so walked counts only the walks that
                    // ran to their end.
                    continue;  // detection's read failures reach the caller by design
                }
                EXPECT_LE(out.size(), kLimit) << file.path();
                const bool activated = std::count(log.events.begin(), log.events.end(), "OnActivate") == 1;
                const bool deactivated = std::count(log.events.begin(), log.events.end(), "OnDeactivate") == 1;
                // Checked in this direction only: OnDeactivate may come alone when the directory
                // is not found, but an archive that was activated must also be closed, and exactly
                // once.
                if (activated) {
                    EXPECT_TRUE(deactivated) << file.path();
                }
                ++walked;
            }
        }
    }
    // Guards against a loop that checked nothing, because the folders were empty or because every
    // file ended in an exception.
    EXPECT_GT(walked, 0);
}

TEST(ZipWalkBadInput, HostileFixturesWithDefiniteOutcomes) {
    REQUIRE_FIXTURES();
    const fs::path dir = test_support::FixturesDir() / "malformed" / "libzip";
    struct Row {
        const char* file;
        const char* spec;
        std::vector<std::string> passwords;
        std::vector<std::int32_t> codes;
        std::string expected;  // "*" : any output
    };
    // Where a CRC failure is expected the output is left open, since such an entry may still
    // deliver bytes. The other rows pin both the codes and the output.
    const Row rows[] = {
        {"encrypt.zip", "encrypted", {"notfoo", "foo"}, {}, "foo\n"},
        {"encrypt.zip", "plain", {}, {}, "foo\n"},
        {"incons-data.zip", "a", {}, {unzip::kMsgCrcFailed}, "*"},
        {"broken.zip", "storedcrcerror", {}, {unzip::kMsgCrcFailed}, "*"},
        {"incons-eocd-magic-bad.zip", "*", {}, {unzip::kMsgBadFileHeader}, ""},
        // The damaged local header is the file's first bytes, so detection
        // already finds no archive.
        {"incons-local-magic-bad.zip", "*", {}, {unzip::kMsgUnsupportedArcType}, ""},
        {"bogus.zip", "*", {}, {unzip::kMsgUnsupportedArcType}, ""},
    };
    for (const Row& row : rows) {
        unzip::TUnZIP c;
        c.SetPasswords(row.passwords);
        EventLog log;
        log.Attach(c);
        const std::string out = Extract(c, dir / row.file, row.spec);
        std::vector<std::int32_t> codes;
        for (const auto& e : log.errors) codes.push_back(e.ECode);
        EXPECT_EQ(codes, row.codes) << row.file;
        if (row.expected != "*") {
            EXPECT_EQ(out, row.expected) << row.file;
        }
    }
    // The stored good entry of broken.zip next to the damaged ones.
    unzip::TUnZIP c;
    EventLog log;
    log.Attach(c, true);
    const std::string ok = Extract(c, dir / "broken.zip", "storedok");
    EXPECT_EQ(ok.size(), 10240u);
    // The CRC-32 is worked out here from the returned bytes, so the check does not lean on the
    // reader's own verdict.
    EXPECT_EQ(zip_test::Crc32Of(ok), 0xB71A694Cu);
    EXPECT_TRUE(log.errors.empty());
}

TEST(ZipWalkMethods, CompressedMethodsNeverPassSilently) {
    // Until a decoder exists its method fails with an OnError report; once it
    // exists, its output must be exact. Either way never a quiet wrong result.
    REQUIRE_COMMAND("zip");
    TempDir dir;
    std::string text;
    // The lines repeat after 97 rounds, so the text shrinks well and zip -9 compresses it. Data
    // that did not shrink would be stored, and the test would not reach a compressed method.
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 97) + " of the page\n";
    WriteFile(dir / "t.txt", text);
    Shell("zip -q -9 d.zip t.txt && zip -q -9 -P pw e.zip t.txt", dir.Path());
    for (const char* archive : {"d.zip", "e.zip"}) {
        unzip::TUnZIP c;
        c.SetPasswords({"pw"});
        EventLog log;
        log.Attach(c);
        const std::string out = Extract(c, dir / archive, "t.txt");
        // Each outcome excludes the other: silence requires the exact text, and a report requires
        // that the text did not come out whole. An empty stream satisfies the second case. e.zip
        // asks the same with decryption ahead of the decoder.
        if (log.errors.empty())
            EXPECT_TRUE(zip_test::SameBytes(out, text)) << archive;
        else
            EXPECT_FALSE(out == text) << archive;
    }
}

}  // namespace

// A wrong password passes the one-byte header check about once in 256; the
// entry then deciphers into noise. Every listed password that passes is
// decoded in turn until one gives a sound entry.
class PasswordsThatPassTheCheck : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
        std::string page = "{\\rtf1\\ansi ";
        for (int i = 0; page.size() < 40000; ++i) page += "\\par word " + std::to_string(i * 7919 % 1000) + " ";
        page += "}";
        page_ = page;
        WriteFile(dir_ / "010.rtf", page_);
        Shell(std::string("zip -q ") + GetParam() + " -P right 010.cd 010.rtf", dir_.Path());
        archive_ = test_support::ReadFile(dir_ / "010.cd");
        // Candidates made until enough of each kind are found.
        for (int i = 0; passing_.size() < 3 || failing_.size() < 2; ++i) {
            const std::string candidate = "w" + std::to_string(i);
            (zip_test::HeaderCheckPasses(archive_, 0, candidate) ? passing_ : failing_).push_back(candidate);
        }
    }
    struct Outcome {
        std::string out;
        std::vector<std::string> events;
        std::vector<std::string> list_after;
    };
    Outcome Run(const std::vector<std::string>& list, const std::vector<std::string>& answers = {},
                bool handler = false, const std::string& prefill = "", std::size_t position = 0) {
        unzip::TUnZIP c;
        c.SetPasswords(list);
        EventLog log;
        log.Attach(c, /*with_on_end=*/true);
        std::size_t round = 0;
        if (handler)
            c.SetOnGetPassword([&](unzip::TZipCommon&, const std::string&, std::string& password, bool& again) {
                log.events.push_back("OnGetPassword " + password);
                const std::string answer = round < answers.size() ? answers[round] : "";
                ++round;
                if (answer.empty())
                    again = false;
                else
                    password = answer;
            });
        c.SetArchiveFile((dir_ / "010.cd").string());
        platform::MemoryStream stream;
        stream.Write(prefill.data(), prefill.size());
        stream.SetPosition(position);
        c.ExtractToStream("010.rtf", &stream);
        return {std::string(stream.View()), log.events, c.Passwords()};
    }
    TempDir dir_;
    std::string page_, archive_;
    std::vector<std::string> passing_, failing_;  // wrong passwords that pass or fail the check
};

TEST_P(PasswordsThatPassTheCheck, TheRightOneAfterThemStillOpensTheEntry) {
    const Outcome alone = Run({"right"});
    ASSERT_EQ(alone.out, page_);
    const std::vector<std::vector<std::string>> lists = {
        {passing_[0], "right"},
        {passing_[0], failing_[0], passing_[1], passing_[2], "right", passing_[1]},
        {failing_[0], passing_[2], failing_[1], "right"},
    };
    for (const auto& list : lists) {
        const Outcome o = Run(list);
        EXPECT_TRUE(zip_test::SameBytes(o.out, page_)) << list.size();
        // The failed attempts fire nothing: the events are those of the right
        // password alone.
        EXPECT_EQ(o.events, alone.events) << list.size();
        EXPECT_EQ(o.list_after, list);
    }
}

TEST_P(PasswordsThatPassTheCheck, TheStreamIsPutBackBeforeEachAttempt) {
    // Appended after what the stream held, and written over it from an
    // earlier position: the bytes the failed attempt wrote leave no trace.
    const std::string prefill = "0123456789";
    for (const std::size_t position : {std::size_t{10}, std::size_t{4}, std::size_t{0}}) {
        const Outcome o = Run({passing_[0], passing_[1], "right"}, {}, false, prefill, position);
        std::string expected = prefill.substr(0, position) + page_;
        EXPECT_TRUE(zip_test::SameBytes(o.out, expected)) << position;
    }
}

TEST_P(PasswordsThatPassTheCheck, WithoutTheRightOneTheLastThatPassesIsTheOutcome) {
    // The list's last password that passes is decoded as an ordinary attempt:
    // everything it reports and writes is what that password alone gives.
    const Outcome alone = Run({passing_[1]});
    EXPECT_NE(alone.out, page_);
    EXPECT_NE(std::find(alone.events.begin(), alone.events.end(), "OnEnd 010.rtf fail"), alone.events.end());
    const Outcome o = Run({passing_[0], failing_[0], passing_[2], passing_[1], failing_[1]});
    EXPECT_EQ(o.out, alone.out);
    EXPECT_EQ(o.events, alone.events);
}

TEST_P(PasswordsThatPassTheCheck, AHandlersPasswordThatFailsIsAFailedRound) {
    {
        // The list's passing password fails; the handler's first answer passes
        // the check and fails too (a failed round), its second is right.
        const Outcome o = Run({passing_[0]}, {passing_[1], "right"}, true);
        EXPECT_TRUE(zip_test::SameBytes(o.out, page_));
        const Outcome alone = Run({}, {"right"}, true);
        std::vector<std::string> expected = {"OnActivate", "OnBegin 010.rtf 1", "OnGetPassword " + passing_[0],
                                             "OnError 010.rtf 26517", "OnGetPassword "};
        // From the right answer on: what a handler giving it at once fires.
        expected.insert(expected.end(), alone.events.begin() + 3, alone.events.end());
        EXPECT_EQ(o.events, expected);
        EXPECT_EQ(o.list_after, (std::vector<std::string>{"right", passing_[0]}));
    }
    {
        // Three answers that pass the check and fail: nothing is written.
        const Outcome o = Run({}, {passing_[0], passing_[1], passing_[2]}, true);
        EXPECT_EQ(o.out, "");
        const std::vector<std::string> expected = {
            "OnActivate",      "OnBegin 010.rtf 1",     "OnGetPassword ",        "OnError 010.rtf 26517",
            "OnGetPassword ",  "OnError 010.rtf 26517", "OnGetPassword ",        "OnError 010.rtf 26517",
            "OnError 010.rtf 26522", "OnEnd 010.rtf fail", "OnElapsedTime",      "OnDeactivate"};
        EXPECT_EQ(o.events, expected);
        EXPECT_TRUE(o.list_after.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, PasswordsThatPassTheCheck, ::testing::Values("-0", "-9"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] == '0' ? "Stored" : "Deflated");
                         });
