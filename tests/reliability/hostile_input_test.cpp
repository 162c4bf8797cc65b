// Hostile inputs found by the fuzzing campaign and by reading the file
// layer: each case failed before its fix.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "dictionary/index_tables.h"
#include "platform/byte_file.h"
#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A hex escape that decodes to CR, LF, VT or U+2029 in the body: the view
// would take it for a paragraph end, so that the model's offsets and the
// view's parted. It stands for a line break (U+2028), as \uN of the same
// character does. The first case is the campaign's reproducer, cut down.
struct ControlCase {
    const char* description;
    std::string rtf;
    std::u16string paragraph;  // the one paragraph's text
};

const ControlCase kControlCases[] = {
    {"\\'0a in code page 1251", "{\\rtf1\\ansi\\ansicpg1251 a\\'0ab}", u"a\u2028b"},
    {"\\'0d in code page 1251", "{\\rtf1\\ansi\\ansicpg1251 a\\'0db}", u"a\u2028b"},
    {"\\'0b in code page 1251", "{\\rtf1\\ansi\\ansicpg1251 a\\'0bb}", u"a\u2028b"},
    {"\\'0a in code page 864 (campaign reproducer)", "{\\rtf1\\ansi\\ansicpg864 a\\'0a21}", u"a\u202821"},
    {"\\u10 for comparison", "{\\rtf1\\uc0 a\\u10 b}", u"a\u2028b"},
    {"\\'09 stays a tab", "{\\rtf1\\ansi\\ansicpg1251 a\\'09b}", u"a\tb"},
};

TEST(HostileRtf, ControlEscapesAreLineBreaksNotParagraphEnds) {
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.description);
        const platform::RtfDocument doc = platform::ReadRtf(c.rtf);
        ASSERT_EQ(doc.paragraphs.size(), 1u);
        std::u16string text;
        for (const auto& run : doc.paragraphs[0].runs) text += run.text;
        EXPECT_EQ(text, c.paragraph);
        EXPECT_EQ(doc.PlainText(), c.paragraph);
    }
}

// Opens path in a worker and waits at most a few seconds; a FIFO that blocks
// is released by opening its writing end, so that the test itself ends.
template <typename Work>
bool EndsSoon(const fs::path& fifo, Work work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0) ::close(writer);
    return false;
}

// A FIFO in place of a data file: opening it must not wait for a writer that
// never comes, and it is refused as a file that cannot be read.
TEST(HostileFiles, FifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    test_support::TempDir dir;
    const fs::path fifo = dir / "lb.bs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    bool refused = false;
    EXPECT_TRUE(EndsSoon(fifo, [&] {
        platform::ByteFile file;
        try {
            file.Open(fifo.string());
        } catch (const platform::EInOutError&) {
            refused = true;
        }
    }));
    EXPECT_TRUE(refused);
    bool load_failed = false;
    EXPECT_TRUE(EndsSoon(fifo, [&] {
        dictionary::IndexTable table(2);
        try {
            dictionary::LoadIndexFile(fifo.string(), table, 0);
        } catch (const platform::EInOutError&) {
            load_failed = true;
        }
    }));
    EXPECT_TRUE(load_failed);
    EXPECT_TRUE(EndsSoon(fifo, [&] { EXPECT_THROW(dictionary::ReadTitle(fifo.string()), platform::EInOutError); }));
}

// A device that never runs dry (/dev/zero) named as a data file: refused at
// once instead of read until the column's 4 GiB bound.
TEST(HostileFiles, EndlessDeviceIsRefused) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    platform::ByteFile file;
    EXPECT_THROW(file.Open("/dev/zero"), platform::EInOutError);
    EXPECT_THROW(dictionary::ReadTitle("/dev/zero"), platform::EInOutError);
    EXPECT_THROW(platform::ReadWholeFile("/dev/zero"), platform::EInOutError);
}

// A term article is read whole into memory; a huge file (here sparse, 8 GiB)
// is refused at once with EFBIG instead of filling the memory.
TEST(HostileFiles, HugeFileIsRefusedBeforeItIsRead) {
    test_support::TempDir dir;
    const fs::path huge = dir / "1.txt";
    test_support::WriteFile(huge, "");
    fs::resize_file(huge, std::uintmax_t{8} << 30);
    try {
        platform::ReadWholeFile(huge.string(), std::size_t{64} << 20);
        ADD_FAILURE() << "read whole";
    } catch (const platform::EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), EFBIG);
        EXPECT_NE(std::string(error.what()).find("1.txt"), std::string::npos);
    }
    test_support::WriteFile(huge, std::string(1000, 'a'));
    EXPECT_EQ(platform::ReadWholeFile(huge.string(), 1000).size(), 1000u);
    EXPECT_THROW(platform::ReadWholeFile(huge.string(), 999), platform::EInOutError);
}

}  // namespace
