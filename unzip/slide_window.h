// The history window shared by explode and unreduce: every byte they output
// is also kept here, so that a match can copy from the bytes before it.
//
// The state (SlideWindow, SlideSize, SlidePos, and unreduce's escape-layer
// state, which a reset starts afresh) is reader-wide, in AwkGlobals: the
// set-up step of the decoder allocates the window and the dispatcher's
// release step frees it, whatever the decoder's outcome.
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"
#include "unzip/entry_io.h"

namespace unzip {

class TZipCommon;

// The window is always this large; explode uses its first 4096 or 8192 bytes
// (flag bit 1), unreduce its first 4096. SlideSize is a power of two.
inline constexpr std::uint16_t kSlideWindowBytes = 8192;

// Allocates the window (its contents are set by ResetSlideWindow); false when
// the memory cannot be had.
bool AllocateSlideWindow();
void ReleaseSlideWindow();

// Zeroes the SlideSize bytes in use, so that a copy from before the entry's
// first byte reads zeros; SlidePos := 0; UnreduceState := 0.
void ResetSlideWindow();

// Outputs b as PutOutputByte does and keeps it in the window.
inline void PutSlideByte(TZipCommon& component, std::uint8_t b) {
    PutOutputByteFast(component, b);
    TAwkGlobals& g = AwkGlobals;
    g.SlideWindow[g.SlidePos] = b;
    g.SlidePos = static_cast<std::uint16_t>((g.SlidePos + 1) & (g.SlideSize - 1));
}

// Copies length bytes from index source of the window to its end, byte by
// byte (so an overlapping source repeats what the copy has just written), as
// that many PutSlideByte calls of the bytes read would.
void CopySlideBytes(TZipCommon& component, std::int32_t source, std::int32_t length);

// As count calls of PutSlideByte(b) would (none when count <= 0).
void FillSlideBytes(TZipCommon& component, std::uint8_t b, std::int32_t count);

}  // namespace unzip
