#include "unzip/unreduce.h"

#include <new>

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"
#include "unzip/entry_io.h"
#include "unzip/slide_window.h"

namespace unzip {

namespace {

// Length mask of V for factor 1 to 4: its low 8 - factor bits (127, 63, 31, 15).
constexpr std::uint8_t LengthMask(std::uint8_t factor) {
    return static_cast<std::uint8_t>(0xFF >> factor);
}

}  // namespace

std::uint8_t FollowerBits(std::uint16_t n) {
    if (n <= 2) return 1;
    if (n <= 4) return 2;
    if (n <= 8) return 3;
    if (n <= 16) return 4;
    if (n <= 32) return 5;
    return 6;
}

bool UnreduceSetup(TZipCommon& component) {
    FreeUnreduceTables();
    TAwkGlobals& g = AwkGlobals;
    g.SlideSize = kUnreduceWindow;
    g.SlidePos = 0;
    g.UnreduceState = 0;
    g.UnreduceLengthByte = 0;
    g.UnreduceLength = 0;
    // Methods 2 to 5 are the only ones dispatched here.
    g.ReduceFactor = static_cast<std::uint8_t>(component.CentralRecord.Method - 1);
    // Every set empty with zeroed slots, so that an index at or above a set's
    // count yields 0, never memory the set did not fill.
    g.FollowerSets.reset(new (std::nothrow) FollowerSet[kFollowerSetCount]());
    const bool window = AllocateSlideWindow();
    return window && g.FollowerSets;
}

void FreeUnreduceTables() {
    AwkGlobals.FollowerSets.reset();
    ReleaseSlideWindow();
}

void UnreduceExpand(TZipCommon& component, std::uint8_t c) {
    TAwkGlobals& g = AwkGlobals;
    const std::uint8_t mask = LengthMask(g.ReduceFactor);
    switch (g.UnreduceState) {
    case 0:
        if (c == kReduceEscape)
            g.UnreduceState = 1;
        else
            PutSlideByte(component, c);
        break;
    case 1:
        if (c == 0) {  // an escaped literal 144
            PutSlideByte(component, kReduceEscape);
            g.UnreduceState = 0;
        } else {
            g.UnreduceLengthByte = c;
            g.UnreduceLength = static_cast<std::uint16_t>(c & mask);
            g.UnreduceState = g.UnreduceLength == mask ? 2 : 3;
        }
        break;
    case 2:
        g.UnreduceLength = static_cast<std::uint16_t>(g.UnreduceLength + c);
        g.UnreduceState = 3;
        break;
    default: {
        // 1 to 4096 bytes back (factor 4 reaches 15 * 256 + 255 + 1): one
        // wrap brings the source into the 4096-byte window.
        const std::int32_t distance = (g.UnreduceLengthByte >> (8 - g.ReduceFactor)) * 256 + c + 1;
        std::int32_t source = g.SlidePos - distance;
        if (source < 0) source += kUnreduceWindow;
        CopySlideBytes(component, source, g.UnreduceLength + 3);
        g.UnreduceState = 0;
        break;
    }
    }
}

void Unreduce(TZipCommon& component) {
    TAwkGlobals& g = AwkGlobals;
    FollowerSet* sets = g.FollowerSets.get();
    // A -1 from ReadBits (the data has ended) is used as data: a byte is its
    // low byte, a flag bit counts as 1, an index is its low bits.
    bool data_ended = false;
    const auto bits = [&](std::uint8_t n) {
        const std::int32_t value = ReadBitsFast(component, n);
        if (value == -1) data_ended = true;
        return value;
    };

    for (int i = kFollowerSetCount - 1; i >= 0; --i) {
        const std::uint16_t count = static_cast<std::uint16_t>(bits(6) & 0xFF);
        // A count above 32 does not fit a set: the followers it announces are
        // read, to stay in step with the stream, and the first 32 are held.
        sets[i].Count = count < kFollowerSetMax ? count : kFollowerSetMax;
        for (std::uint16_t k = 0; k < count; ++k) {
            const auto follower = static_cast<std::uint8_t>(bits(8) & 0xFF);
            if (k < kFollowerSetMax) sets[i].Followers[k] = follower;
        }
    }
    ResetSlideWindow();

    // The uncompressed size (offset 24 of the central record), compared signed.
    const auto size = static_cast<std::int32_t>(component.CentralRecord.UncompressedSize);
    std::uint8_t last = 0;
    while (g.OutputCount < size && !data_ended) {
        const FollowerSet& set = sets[last];
        std::uint8_t c;
        if (set.Count == 0 || bits(1) != 0) {
            c = static_cast<std::uint8_t>(bits(8) & 0xFF);
        } else {
            const std::uint8_t width = FollowerBits(set.Count);
            // Count <= 32, so width <= 5 and the index stays within the set's 32 slots.
            const std::int32_t index = bits(width) & ((1 << width) - 1);
            c = set.Followers[index];
        }
        UnreduceExpand(component, c);
        last = c;
    }

    ReportEntryProgress(100);
}

}  // namespace unzip
