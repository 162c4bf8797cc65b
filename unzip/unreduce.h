// Unreduce: compression methods 2 to 5 ("reduced" with factor 1 to 4) of ZIP.
//
// Format (PKWARE application note), values least significant bit first:
//   - 256 follower sets, for the preceding byte 255 down to 0: a 6-bit count
//     and that many 8-bit followers;
//   - then one symbol per byte of an intermediate stream: when the set of the
//     previous byte is empty, 8 raw bits; otherwise a flag bit, 1 for 8 raw
//     bits, 0 for an index of FollowerBits(count) bits into the set;
//   - the intermediate stream is a run-length/back-reference layer with the
//     escape byte 144: 144 0 is a literal 144; 144 V [extra] D copies
//     (V & mask) + 3 bytes (+ extra when V & mask equals the mask) from
//     (V >> (8 - factor)) * 256 + D + 1 bytes back in a 4096-byte window,
//     where mask is the low 8 - factor bits.
//
// Decoding ends when the entry's uncompressed size is reached, so every
// symbol of a complete entry is decoded, or after the step in which the data
// ran out.
//
// The follower sets and the window are reader-wide, in AwkGlobals:
// UnreduceSetup allocates them for one entry and the dispatcher frees them
// with FreeUnreduceTables.
#pragma once

#include <cstdint>

namespace unzip {

class TZipCommon;

inline constexpr int kFollowerSetCount = 256;
inline constexpr std::uint16_t kFollowerSetMax = 32;  // the 6-bit count allows up to 63
inline constexpr std::uint8_t kReduceEscape = 144;    // 0x90
inline constexpr std::uint16_t kUnreduceWindow = 4096;

// SlideSize := 4096; ReduceFactor := method - 1; allocates the follower sets
// (all empty) and the window; false when an allocation failed.
bool UnreduceSetup(TZipCommon& component);
// Decodes the whole entry; reports nothing of its own.
void Unreduce(TZipCommon& component);
// Releases what UnreduceSetup allocated (safe to call after a partial set-up).
void FreeUnreduceTables();

// Takes one byte of the intermediate stream through the escape layer.
void UnreduceExpand(TZipCommon& component, std::uint8_t c);
// Bits of an index into a set of n followers: those of n - 1, at least 1;
// 6 above 32.
std::uint8_t FollowerBits(std::uint16_t n);

}  // namespace unzip
