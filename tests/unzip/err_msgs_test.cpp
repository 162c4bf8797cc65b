// The message table and the two ways a failure is made known.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"

namespace {

using unzip::AwkGlobals;

// Starting from 0 and demanding a strictly greater id rejects duplicates as well as disorder.
// Looking each id up again through MessageText shows that the search reaches every row, the first
// and last included.
TEST(MessageTable, SortedUniqueAndWithinTheReaderRange) {
    // MessageText searches by halves, so the order is load-bearing.
    std::int32_t previous = 0;
    for (const auto* e = unzip::MessageTableBegin(); e != unzip::MessageTableEnd(); ++e) {
        EXPECT_GT(e->Id, previous);
        EXPECT_GE(e->Id, 25102);
        EXPECT_LE(e->Id, 26999);
        // An empty text is barred because MessageText answers "" for an id it does not know, so
        // such a row would look like a missing one.
        EXPECT_STRNE(e->Text, "") << e->Id;
        EXPECT_STREQ(unzip::MessageText(e->Id), e->Text);
        previous = e->Id;
    }
}

TEST(MessageTable, TextsTheReaderReports) {
    // The user-visible texts, spelling included ("Inconsistant" is the table's own).
    const std::pair<std::int32_t, const char*> rows[] = {
        {25108, "Bad file header"},
        {25109, "Bad block"},
        {25121, "Invalid code encountered"},
        {25136, "Error writing to file"},
        {25137, "Error closing file"},
        {25138, "Incomplete code set"},
        {25151, "File fails CRC check"},
        {25156, "is not accessible."},
        {25235, "Error opening file"},
        {25238, "Header ID error"},
        {25242, "Invalid or unsupported archive type for this operation"},
        {25243, "Invalid file name"},
        {25248, "Inconsistant local header"},
        {25253, "Out of memory"},
        {25255, "Uninitialized TMemoryStream object"},
        {25292, "Ambiguous Shannon-Fano decode tree encountered"},
        {25297, "Stack overflow"},
        {25301, "Unsupported compression method"},
        {26517, "Invalid password"},
        {26522, "Password failed"},
        {25102, "File is read-only"},
        {25154, "Invalid directory... defaulting to current"},
        {25240, "Line found before 'BEGIN'"},
        {26999, "Nothing to do"},
    };
    for (const auto& [id, text] : rows) EXPECT_STREQ(unzip::MessageText(id), text) << id;
    // 25101 and 27000 sit one step outside the range 25102 to 26999, and the answer must be an
    // empty string: EXPECT_STREQ would fail on a null pointer.
    EXPECT_STREQ(unzip::MessageText(25101), "");
    EXPECT_STREQ(unzip::MessageText(27000), "");
}

// Holds the arguments of the latest OnError call, while calls counts up over all of them.
struct Received {
    std::string FN, MsgEx, VolumeID;
    std::int32_t ECode = 0;
    int calls = 0;
};

// The handler keeps a reference to r, so r must stay alive for as long as c can report.
void Listen(unzip::TUnZIP& c, Received& r) {
    c.SetOnError([&r](unzip::TZipCommon&, const std::string& FN, const std::string& MsgEx,
                      const std::string& VolumeID, std::int32_t ECode) {
        // The right side is built in full before r is overwritten, so the old count is read first
        // and goes up by one.
        r = {FN, MsgEx, VolumeID, ECode, r.calls + 1};
    });
}

TEST(RaiseError, FiresWithTheFullNameThenRaisesTheText) {
    unzip::TUnZIP c;
    Received r;
    Listen(c, r);
    AwkGlobals.ActiveComponent = &c;
    c.Cancel = true;  // does not silence RaiseError
    try {
        unzip::RaiseError(c, "C:\\dict\\data\\page\\010.cd", "extra", "7", 25108);
        FAIL();
    } catch (const unzip::E_RAISE& e) {
        EXPECT_STREQ(e.what(), "Bad file header");
    }
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.FN, "C:\\dict\\data\\page\\010.cd");
    EXPECT_EQ(r.MsgEx, "extra");
    EXPECT_EQ(r.VolumeID, "7");
    EXPECT_EQ(r.ECode, 25108);
    c.Cancel = false;
    // The global pointer would otherwise outlive the local component it points to.
    AwkGlobals.ActiveComponent = nullptr;
}

// The handler runs inside RaiseError, before its own throw, so an exception leaving the handler is
// the one the caller sees.
TEST(RaiseError, AHandlerThatRaisesReplacesTheException) {
    unzip::TUnZIP c;
    c.SetOnError([](unzip::TZipCommon&, const std::string&, const std::string&, const std::string&, std::int32_t) {
        throw std::logic_error("from the handler");
    });
    EXPECT_THROW(unzip::RaiseError(c, "x", 25108), std::logic_error);
}

TEST(ReportError, ShortensTheNameAndStaysSilentWhileCancelled) {
    unzip::TUnZIP c;
    Received r;
    Listen(c, r);
    AwkGlobals.ActiveComponent = &c;
    unzip::ReportError(c, "C:\\out\\dir\\010.rtf", 25151);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.FN, "010.rtf");
    EXPECT_EQ(r.MsgEx, "");
    EXPECT_EQ(r.VolumeID, "0");
    EXPECT_EQ(r.ECode, 25151);
    // A colon ends the path part just as a backslash does, so "a:b.rtf" is reported as "b.rtf".
    unzip::ReportError(c, "a:b.rtf", 25151);
    EXPECT_EQ(r.FN, "b.rtf");
    c.Cancel = true;
    unzip::ReportError(c, "x", 25109);
    // Still 2 from the reports above: the cancelled one never reached the handler.
    EXPECT_EQ(r.calls, 2);
    // The flag consulted is the active component's.
    unzip::TUnZIP other;
    // c.Cancel is still true here, yet c's handler fires a third time, because the active
    // component is now other, which was not cancelled.
    AwkGlobals.ActiveComponent = &other;
    unzip::ReportError(c, "x", 25109);
    EXPECT_EQ(r.calls, 3);
    AwkGlobals.ActiveComponent = nullptr;
}

// The two parts split the path without loss: PathPart keeps its closing separator, so dir followed
// by name gives the path back, as "C:" and "010.cd" do for "C:010.cd".
TEST(PathParts, NameAndPath) {
    const struct {
        const char* path;
        const char* name;
        const char* dir;
    } rows[] = {
        {"C:\\dict\\010.cd", "010.cd", "C:\\dict\\"}, {"C:010.cd", "010.cd", "C:"}, {"010.cd", "010.cd", ""},
        {"dir\\", "", "dir\\"},                         {"", "", ""},                 {"\\x", "x", "\\"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(unzip::NamePart(row.path), row.name) << row.path;
        EXPECT_EQ(unzip::PathPart(row.path), row.dir) << row.path;
    }
}

}  // namespace
