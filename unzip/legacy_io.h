// Inline fast paths of the pipeline's ReadBits and PutOutputByte for the bit-
// and byte-at-a-time decoders (explode, unshrink, unreduce). Each handles
// only the common case, in which it changes the reader-wide decode state
// exactly as the pipeline routine would, and hands every other case (the
// first byte of the entry, a byte boundary, the end of the data, a full
// output window) to that routine, so the routines stay the one definition of
// the behaviour.
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"
#include "unzip/pipeline.h"

namespace unzip {

// ReadBits(component, n) for n <= 16 once the entry's first byte is fetched
// and while the data lasts: the untaken bits of the current byte, then whole
// or part bytes, each fetched as soon as the last bit of the one before is
// taken (even when that ends the value).
inline std::int32_t ReadBitsFast(TZipCommon& component, std::uint8_t n) {
    TAwkGlobals& g = AwkGlobals;
    if (g.NeedFirstByte || g.LastByteRead == -1) return ReadBits(component, n);
    // Here 1 <= BitsLeft <= 8: a byte whose last bit is taken is replaced at once.
    if (g.BitsLeft > n) {
        const std::int32_t value = g.BitByte & ((1u << n) - 1u);
        g.BitByte = static_cast<std::uint8_t>(g.BitByte >> n);
        g.BitsLeft = static_cast<std::uint8_t>(g.BitsLeft - n);
        return value;
    }
    std::int32_t value = g.BitByte;  // all its untaken bits: BitsLeft <= n
    std::int32_t taken = g.BitsLeft;
    for (;;) {
        const std::int32_t c = ReadCompressedByte(component);
        g.LastByteRead = c;
        if (c == -1) {
            g.BitByte = 0;
            g.BitsLeft = 0;
            return taken == n ? value : -1;
        }
        const std::int32_t rest = n - taken;
        if (rest < 8) {
            value |= (c & ((1 << rest) - 1)) << taken;
            g.BitByte = static_cast<std::uint8_t>(c >> rest);
            g.BitsLeft = static_cast<std::uint8_t>(8 - rest);
            return value;
        }
        value |= c << taken;  // the whole byte, and the next is fetched at once
        taken += 8;
    }
}

// PutOutputByte(component, b) while the store does not fill the window.
inline void PutOutputByteFast(TZipCommon& component, std::uint8_t b) {
    TAwkGlobals& g = AwkGlobals;
    if (g.WindowPos < kWindowSize - 1 && g.OutputWindow) {
        g.OutputWindow[g.WindowPos++] = b;
        ++g.OutputCount;
        return;
    }
    PutOutputByte(component, b);
}

// Room for n more bytes in the output window when storing them all leaves
// it short of full (so PutOutputByte would not flush in between); none
// otherwise. The caller stores the bytes and then calls CommitOutput(n),
// which is then what n calls of PutOutputByte would have done.
inline std::uint8_t* OutputRoom(std::int32_t n) {
    TAwkGlobals& g = AwkGlobals;
    if (!g.OutputWindow || g.WindowPos + n >= kWindowSize) return nullptr;
    return g.OutputWindow.get() + g.WindowPos;
}
inline void CommitOutput(std::int32_t n) {
    AwkGlobals.WindowPos += n;
    AwkGlobals.OutputCount += n;
}

}  // namespace unzip
