// The decoding pipeline and the entry's input and output: DecodeEntry's set-up
// and dispatch, the stored copy, progress, the byte source, the bit reader and
// the output window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/crypt.h"
#include "unzip/err_msgs.h"
#include "unzip/entry_io.h"
#include "unzip/pipeline.h"

namespace {

using unzip::AwkGlobals;

// Halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 5/200 is
// 2.5 and gives 2, 7/200 is 3.5 and gives 4. A count above the total is held at 100, and a zero or
// negative total gives 0 instead of a division. The last row overflows 32 bits if the count is
// multiplied by 100 in that width.
TEST(ComputePercent, RoundsHalvesToEvenAndClamps) {
    struct Row {
        std::int32_t done, total;
        int expected;
    };
    const Row rows[] = {{1, 8, 12},  {3, 8, 38}, {9, 8, 100}, {5, 0, 0},   {5, -3, 0},       {1, 2, 50},
                        {1, 3, 33},  {2, 3, 67}, {1, 40, 2},  {0, 10, 0},  {1000, 1000, 100}, {5, 200, 2},
                        {7, 200, 4}, {2147483647, 2147483647, 100}};
    for (const Row& row : rows) {
        unzip::ComputePercent(row.done, row.total);
        EXPECT_EQ(AwkGlobals.ProgressPercent, row.expected) << row.done << "/" << row.total;
    }
}

// A component whose archive handle reads a file of given bytes as the
// current entry's compressed data; writes and progress reports are recorded.
class PipelineFixture : public ::testing::Test {
protected:
    // Only the inputs of the decode are prepared here. CompressedLeft, ProgressStep and the
    // buffers are set later, by DecodeEntry or an EntryDecodeScope, so a test may still change
    // CentralRecord between Open and that point. A test that calls Open again closes the handle
    // first, because the same data.bin is rewritten.
    void Open(const std::string& data, std::uint16_t method = 0, std::uint8_t percent = 10) {
        test_support::WriteFile(dir_ / "data.bin", data);
        c_.ArchiveHandle.Open((dir_ / "data.bin").string());
        c_.CentralRecord.CompressedSize = static_cast<std::uint32_t>(data.size());
        c_.CentralRecord.Method = method;
        c_.ProgressStepPercent = percent;
        c_.OutputName = "\\out\\entry.rtf";
        AwkGlobals.ActiveComponent = &c_;
        AwkGlobals.OutputStream = &stream_;
        AwkGlobals.ProgressRoutine = [this](std::uint8_t p) { progress_.push_back(p); };
        // The count is both input and output: it arrives as the number of bytes to write and
        // becomes -1 when the write is refused. It is recorded before the refusal, so writes_ also
        // holds attempts that failed.
        AwkGlobals.WriteRoutine = [this](const std::uint8_t* buffer, std::int32_t& count) {
            writes_.push_back(count);
            if (refuse_writes_) {
                count = -1;
                return false;
            }
            stream_.Write(buffer, static_cast<std::size_t>(count));
            return true;
        };
        c_.SetOnError([this](unzip::TZipCommon&, const std::string& FN, const std::string&, const std::string&,
                             std::int32_t code) { errors_.push_back(FN + " " + std::to_string(code)); });
    }
    // AwkGlobals outlives the fixture, while the two routines capture this and the pointers lead
    // to members. Left in place, they would dangle in the next test.
    void TearDown() override {
        AwkGlobals.ActiveComponent = nullptr;
        AwkGlobals.OutputStream = nullptr;
        AwkGlobals.ProgressRoutine = nullptr;
        AwkGlobals.WriteRoutine = nullptr;
    }

    // Members are destroyed in reverse order, so c_ and its archive handle go before the directory
    // that holds data.bin.
    test_support::TempDir dir_;
    unzip::TUnZIP c_;
    platform::MemoryStream stream_;
    std::vector<int> progress_;
    std::vector<std::int32_t> writes_;
    std::vector<std::string> errors_;
    bool refuse_writes_ = false;
};

// The 70000 bytes split into two full blocks of 32768 and a rest of 4464. The step is 10 percent
// of the size, 7000, yet the stored copy reports just once, with 100 at the end.
TEST_F(PipelineFixture, StoredCopyWritesWholeRefillsAndReportsOnce) {
    const std::string data = zip_test::RandomBytes(70000, 5);
    Open(data);
    unzip::DecodeEntry(c_, false);
    EXPECT_EQ(c_.ProgressStep, 7000);
    EXPECT_EQ(writes_, (std::vector<std::int32_t>{32768, 32768, 4464}));
    EXPECT_EQ(progress_, (std::vector<int>{100}));
    EXPECT_TRUE(zip_test::SameBytes(std::string(stream_.View()), data));
    // RunningCrc holds the register before the final inversion, so it is complemented before it is
    // compared with a finished CRC-32.
    EXPECT_EQ(~AwkGlobals.RunningCrc, zip_test::Crc32Of(data));
    EXPECT_FALSE(AwkGlobals.InputBuffer) << "buffers are released";
    EXPECT_FALSE(AwkGlobals.OutputWindow);
}

TEST_F(PipelineFixture, EncryptedStoredEntryAfterTheHeaderCheck) {
    // Info-ZIP zip -0 -P makes the entry; its data is the 12-byte header and
    // 1000 enciphered bytes. The check leaves the keys where the data begins.
    REQUIRE_COMMAND("zip");
    const std::string plain = zip_test::RandomBytes(1000, 6);
    test_support::WriteFile(dir_ / "e.bin", plain);
    test_support::Shell("zip -q -0 -P pass e.zip e.bin", dir_.Path());
    const std::string archive = test_support::ReadFile(dir_ / "e.zip");
    const auto local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(archive.data()));
    // The data starts after the fixed header, the name and the extra field, and the last two vary
    // in length, so the offset has to come from the header itself.
    const std::size_t data_at = unzip::LocalRecord::kSize + local.NameLength + local.ExtraLength;
    ASSERT_EQ(local.CompressedSize, 1012u);
    Open(archive.substr(data_at, 1012));
    std::uint8_t work[24];
    // The header is read into the upper half of the 24-byte buffer, while the check receives the
    // buffer's start. The read also moves the handle to the first enciphered data byte, where
    // DecodeEntry continues.
    ASSERT_EQ(c_.ArchiveHandle.Read(work + 12, 12), 12u);
    ASSERT_TRUE(unzip::CheckEncryptionHeader(work, 12, local.Flags, local.Crc32, local.Time(), "pass"));
    unzip::DecodeEntry(c_, true);
    // With the encrypted argument true, the 12 header bytes are taken off the size before the step
    // is formed: 1012 becomes 1000, and 10 percent of that is 100.
    EXPECT_EQ(c_.CentralRecord.CompressedSize, 1000u);
    EXPECT_EQ(c_.ProgressStep, 100);
    EXPECT_TRUE(zip_test::SameBytes(std::string(stream_.View()), plain));
    EXPECT_EQ(~AwkGlobals.RunningCrc, local.Crc32);
    EXPECT_EQ(progress_, (std::vector<int>{100}));
}

TEST_F(PipelineFixture, ReadCompressedByteReportsAtEachStepAndAfterTheEnd) {
    const std::string data = zip_test::RandomBytes(1000, 7);
    Open(data, 8);
    unzip::EntryDecodeScope scope(c_, false);
    EXPECT_EQ(c_.ProgressStep, 100);
    std::string read;
    for (;;) {
        const std::int32_t b = unzip::ReadCompressedByte(c_);
        if (b < 0) break;
        read.push_back(static_cast<char>(b));
    }
    EXPECT_TRUE(zip_test::SameBytes(read, data));
    // A report is made before a read whenever the bytes left are a multiple of 100: 1000 left
    // gives 0, 900 gives 10, and 100 gives 90. The final 100 comes from the call that finds
    // nothing left and returns -1.
    EXPECT_EQ(progress_, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(unzip::ReadCompressedByte(c_), -1);
    EXPECT_EQ(progress_.back(), 100);
    EXPECT_EQ(progress_.size(), 12u) << "every call once nothing is left reports 100";
}

TEST_F(PipelineFixture, ProgressRuleHoldsWhenADecoderHandsBytesBack) {
    // A decoder that read ahead may return unread bytes to InputBuffer and
    // CompressedLeft; the reports must still follow "left mod step = 0"
    // before each read.
    const std::string data = zip_test::RandomBytes(50, 9);
    Open(data, 8);
    unzip::EntryDecodeScope scope(c_, false);
    ASSERT_EQ(c_.ProgressStep, 5);
    std::vector<int> expected;
    auto read = [&] {
        // The expectation is formed before the call because the read itself lowers CompressedLeft.
        // Each of the 50 bytes is worth 2 percent, hence the factor.
        if (c_.CompressedLeft % 5 == 0) expected.push_back(static_cast<int>(std::nearbyint((50.0 - c_.CompressedLeft) * 2)));
        return unzip::ReadCompressedByte(c_);
    };
    for (int i = 0; i < 12; ++i) read();
    // Twelve reads leave 38 bytes, with reports at 50, 45 and 40 left. Handing back 8 makes it 46,
    // so four bytes remain consumed and the rest starts at offset 4. The counts 45 and 40 are then
    // passed again, and 10 and 20 are reported a second time. Position and count must move
    // together, or the reader would lose its place.
    AwkGlobals.InputPos = static_cast<std::uint16_t>(AwkGlobals.InputPos - 8);
    c_.CompressedLeft += 8;
    std::string rest;
    for (int b = read(); b >= 0; b = read()) rest.push_back(static_cast<char>(b));
    EXPECT_EQ(rest, data.substr(4));
    EXPECT_EQ(progress_, expected);
}

TEST_F(PipelineFixture, ProgressStepIsFormedIn64Bits) {
    Open("", 8, 25);
    // 25 x 200,000,000 does not fit in 32 bits.
    c_.CentralRecord.CompressedSize = 200000000;
    unzip::EntryDecodeScope scope(c_, false);
    EXPECT_EQ(c_.ProgressStep, 50000000);
}

TEST_F(PipelineFixture, EmptyCompressedDataEndsAtOnce) {
    Open("", 8);
    unzip::EntryDecodeScope scope(c_, false);
    // A step of 0 cannot be used as a divisor, so the end of the data has to be recognised without
    // taking a remainder by it.
    EXPECT_EQ(c_.ProgressStep, 0);
    EXPECT_EQ(unzip::ReadCompressedByte(c_), -1);
    EXPECT_EQ(unzip::ReadBits(c_, 1), -1);
}

TEST_F(PipelineFixture, CancelEndsTheData) {
    Open("abcdef", 8);
    unzip::EntryDecodeScope scope(c_, false);
    EXPECT_EQ(unzip::ReadCompressedByte(c_), 'a');
    // Five bytes are still unread at this point. The next read drops them by setting
    // CompressedLeft to 0, so a decoder sees cancelling as an ordinary end of data.
    c_.Cancel = true;
    EXPECT_EQ(unzip::ReadCompressedByte(c_), -1);
    EXPECT_EQ(c_.CompressedLeft, 0);
    c_.Cancel = false;
}

TEST_F(PipelineFixture, ShortArchiveIsTheEndOfTheData) {
    Open("abc", 8);
    c_.CentralRecord.CompressedSize = 100;  // more than the file holds
    unzip::EntryDecodeScope scope(c_, false);
    EXPECT_EQ(unzip::ReadCompressedByte(c_), 'a');
    EXPECT_EQ(unzip::ReadCompressedByte(c_), 'b');
    EXPECT_EQ(unzip::ReadCompressedByte(c_), 'c');
    EXPECT_EQ(unzip::ReadCompressedByte(c_), -1);
    // Just the sign is fixed here: once the file runs out, the count must no longer promise data,
    // although the record claimed 97 bytes more.
    EXPECT_LE(c_.CompressedLeft, 0);
    EXPECT_EQ(unzip::ReadCompressedByte(c_), -1);
}

TEST_F(PipelineFixture, ReadBitsTakesLowBitsFirstAndFetchesEagerly) {
    Open(std::string("\xB5\x01", 2), 6);
    unzip::EntryDecodeScope scope(c_, false);
    // 0xB5 is 10110101 in binary, and its low three bits, 101, give 5. The five bits left, 10110,
    // are 22. The next request adds the low two bits of 0x01 above them, worth 32, which makes 54.
    EXPECT_EQ(unzip::ReadBits(c_, 3), 5);
    EXPECT_EQ(c_.CompressedLeft, 1) << "the second byte is not fetched yet";
    EXPECT_EQ(unzip::ReadBits(c_, 7), 54);
    EXPECT_EQ(c_.CompressedLeft, 0) << "using up the first byte fetched the second";
}

TEST_F(PipelineFixture, ReadBitsAtTheEnd) {
    struct Row {
        std::string data;
        std::vector<std::uint8_t> requests;
        std::vector<std::int32_t> results;
    };
    // A request for zero bits succeeds even without data. In the last row, 12 bits take 0x01 and
    // the low half of 0x02, giving 0x201. Four bits then remain, and a request for five returns
    // -1, not a partial value.
    const Row rows[] = {
        {"\x9C", {8, 1, 1}, {0x9C, -1, -1}},
        {"", {1}, {-1}},
        {"", {0, 1}, {0, -1}},
        {std::string("\xFF\xFF\x0F", 3), {16, 4, 4, 1}, {0xFFFF, 0xF, 0, -1}},
        {std::string("\x01\x02", 2), {12, 5}, {0x201, -1}},
    };
    for (const Row& row : rows) {
        // In the first round the handle has not been opened yet, so Close must accept that state
        // too.
        c_.ArchiveHandle.Close();
        Open(row.data, 1);
        unzip::EntryDecodeScope scope(c_, false);
        std::vector<std::int32_t> got;
        for (const auto n : row.requests) got.push_back(unzip::ReadBits(c_, n));
        EXPECT_EQ(got, row.results) << row.data.size() << " bytes";
    }
}

TEST_F(PipelineFixture, PutOutputByteFlushesAFullWindow) {
    Open("", 1);
    unzip::EntryDecodeScope scope(c_, false);
    std::string expected;
    // This is one byte more than the window holds, so a full window is written out and the last
    // byte lands at position 0. OutputCount goes on counting across the flush, while WindowPos
    // starts again.
    for (int i = 0; i < 32769; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 7);
        unzip::PutOutputByte(c_, b);
        expected.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(writes_, (std::vector<std::int32_t>{32768}));
    EXPECT_EQ(AwkGlobals.WindowPos, 1);
    EXPECT_EQ(AwkGlobals.OutputWindow[0], static_cast<std::uint8_t>(32768 * 7));
    EXPECT_EQ(AwkGlobals.OutputCount, 32769);
    unzip::FlushOutputWindow(c_);
    EXPECT_EQ(writes_, (std::vector<std::int32_t>{32768, 1}));
    EXPECT_TRUE(zip_test::SameBytes(std::string(stream_.View()), expected));
    EXPECT_EQ(~AwkGlobals.RunningCrc, zip_test::Crc32Of(expected));
}

TEST_F(PipelineFixture, RefusedFlushRaises25136AndKeepsTheWindow) {
    Open("", 1);
    unzip::EntryDecodeScope scope(c_, false);
    for (int i = 0; i < 10; ++i) unzip::PutOutputByte(c_, 'x');
    refuse_writes_ = true;
    EXPECT_THROW(unzip::FlushOutputWindow(c_), unzip::E_RAISE);
    EXPECT_EQ(errors_, (std::vector<std::string>{"\\out\\entry.rtf 25136"})) << "RaiseError keeps the full FN";
    // The position and the CRC advance only after a successful write, so a refused flush leaves
    // the ten bytes pending and the CRC at its initial value.
    EXPECT_EQ(AwkGlobals.WindowPos, 10);
    EXPECT_EQ(AwkGlobals.RunningCrc, 0xFFFFFFFFu);
}

TEST_F(PipelineFixture, UnsupportedMethodsWriteNothing) {
    for (const std::uint16_t method : {7, 9, 12, 99, 65535}) {
        c_.ArchiveHandle.Close();
        errors_.clear();
        Open("some compressed bytes", method);
        unzip::DecodeEntry(c_, false);
        EXPECT_EQ(errors_, (std::vector<std::string>{"\\out\\entry.rtf 25301"})) << method;
        // The stream is not cleared between rounds, so this covers the earlier methods as well.
        EXPECT_EQ(stream_.Size(), 0u);
        EXPECT_EQ(AwkGlobals.RunningCrc, 0xFFFFFFFFu);
    }
}

TEST_F(PipelineFixture, StoredCopyRefusedWriteIsDiscardedInside) {
    Open(zip_test::RandomBytes(100, 8));
    refuse_writes_ = true;
    // The same refusal makes FlushOutputWindow throw, but here the exception does not leave
    // DecodeEntry. A caller learns of the failure through OnError and the unchanged CRC.
    EXPECT_NO_THROW(unzip::DecodeEntry(c_, false));
    EXPECT_EQ(errors_, (std::vector<std::string>{"\\out\\entry.rtf 25136"}));
    EXPECT_EQ(AwkGlobals.RunningCrc, 0xFFFFFFFFu);
}

TEST_F(PipelineFixture, WriteOutputTurnsTheStreamLimitIntoFalse) {
    // The component's own write routine, over a stream that refuses to grow.
    unzip::TUnZIP c;
    platform::MemoryStream small(4);
    AwkGlobals.OutputStream = &small;
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::int32_t count = 3;
    EXPECT_TRUE(c.WriteOutput(bytes, count));
    EXPECT_EQ(count, 3);
    // With 3 bytes stored and a limit of 4, five more do not fit. The write is refused whole, so
    // the size stays 3 and is not filled up to 4.
    count = 5;
    EXPECT_FALSE(c.WriteOutput(bytes, count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(small.Size(), 3u);
    // The pointer is cleared here because small is destroyed at the end of the test body, before
    // TearDown runs.
    AwkGlobals.OutputStream = nullptr;
}

}  // namespace
