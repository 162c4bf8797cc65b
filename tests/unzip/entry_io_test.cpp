// The inline fast paths of entry_io.h against the routines they
// stand for: the same values and the same decode state after every call,
// over random data and random widths, through byte boundaries and the end
// of the data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/entry_io.h"

namespace {

using unzip::AwkGlobals;

// The decode state DecodeEntry sets up, with the entry's data already in the
// input buffer (so no refill reads the archive).
// step is the ProgressStep (0: the whole entry, the reports of a 100 % step).
void StartEntry(unzip::TZipCommon& component, const std::vector<std::uint8_t>& data, std::int32_t step = 0) {
    AwkGlobals.InputBuffer = std::make_unique<std::uint8_t[]>(unzip::kBufferSize);
    AwkGlobals.OutputWindow = std::make_unique<std::uint8_t[]>(unzip::kBufferSize);
    if (!data.empty()) std::memcpy(AwkGlobals.InputBuffer.get(), data.data(), data.size());
    AwkGlobals.InputCount = static_cast<std::int32_t>(data.size());
    AwkGlobals.InputPos = 0;
    AwkGlobals.NeedFirstByte = true;
    AwkGlobals.WindowPos = 0;
    AwkGlobals.OutputCount = 0;
    component.CompressedLeft = static_cast<std::int32_t>(data.size());
    component.ProgressStep = step > 0 ? step : component.CompressedLeft > 0 ? component.CompressedLeft : 1;
    AwkGlobals.ProgressCheckLeft = component.CompressedLeft;
}

struct BitState {
    std::int32_t value, last_byte, compressed_left;
    std::uint8_t bit_byte, bits_left;
    bool need_first;
    bool operator==(const BitState&) const = default;
};

BitState Snapshot(const unzip::TZipCommon& component, std::int32_t value) {
    return {value, AwkGlobals.LastByteRead, component.CompressedLeft, AwkGlobals.BitByte, AwkGlobals.BitsLeft,
            AwkGlobals.NeedFirstByte};
}

// The fast reader takes bytes straight from the input buffer between
// progress reports, so the progress steps decide which requests it serves:
// requests at every bit offset, across one and two byte boundaries, ending on
// one, and meeting the byte that reports and the end of the data.
TEST(EntryIo, ReadBitsFastIsReadBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::uint8_t> data(random() % 40);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> widths(60);
        for (auto& n : widths) n = static_cast<std::uint8_t>(1 + random() % 16);
        const std::int32_t steps[] = {0, 1, 2, 3, 7, 13, 1000};
        const std::int32_t step = steps[round % 7];

        std::vector<BitState> slow, fast;
        unzip::TUnZIP component;
        std::vector<int> slow_reports, fast_reports;
        unzip::AwkGlobals.ProgressRoutine = [&](std::uint8_t percent) { slow_reports.push_back(percent); };
        StartEntry(component, data, step);
        for (auto n : widths) slow.push_back(Snapshot(component, unzip::ReadBits(component, n)));
        unzip::AwkGlobals.ProgressRoutine = [&](std::uint8_t percent) { fast_reports.push_back(percent); };
        StartEntry(component, data, step);
        for (auto n : widths) {
            fast.push_back(Snapshot(component, unzip::ReadBitsFast(component, n)));
            fast_reports.push_back(-1);  // marks where each request ended
        }
        unzip::AwkGlobals.ProgressRoutine = nullptr;
        ASSERT_EQ(slow, fast) << "round " << round;
        // The same reports, each within the same request.
        std::vector<int> slow_marked;
        {
            unzip::AwkGlobals.ProgressRoutine = [&](std::uint8_t percent) { slow_marked.push_back(percent); };
            StartEntry(component, data, step);
            for (auto n : widths) {
                unzip::ReadBits(component, n);
                slow_marked.push_back(-1);
            }
            unzip::AwkGlobals.ProgressRoutine = nullptr;
        }
        ASSERT_EQ(slow_marked, fast_reports) << "round " << round;
    }
}

TEST(EntryIo, PutOutputByteFastIsPutOutputByte) {
    // Up to and past the window's end, where the flush must happen at 32768.
    unzip::TUnZIP component;  // binds the write routine, which is then replaced
    std::vector<std::uint8_t> written;
    unzip::AwkGlobals.WriteRoutine = [&](const std::uint8_t* buffer, std::int32_t& count) {
        written.insert(written.end(), buffer, buffer + count);
        return true;
    };
    StartEntry(component, {});
    for (int i = 0; i < 40000; ++i) unzip::PutOutputByteFast(component, static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(written.size(), 32768u);
    EXPECT_EQ(AwkGlobals.WindowPos, 40000 - 32768);
    EXPECT_EQ(AwkGlobals.OutputCount, 40000);
    for (std::size_t i = 0; i < written.size(); i += 997) EXPECT_EQ(written[i], static_cast<std::uint8_t>(i * 7));
    unzip::AwkGlobals.WriteRoutine = nullptr;
}

}  // namespace
