// Unshrink: compression method 1 ("shrunk") of ZIP, dynamic LZW.
//
// Format (PKWARE application note), codes least significant bit first:
//   - codes start 9 bits wide; 0 to 255 are bytes, 257 to 8191 strings of
//     the table, 256 is the control code;
//   - 256 followed by 1 widens the codes by one bit; 256 followed by 2 frees
//     every string code that no other string extends (a partial clear);
//   - each code after the first defines a new string: the previous code's
//     string plus the first byte of this code's string. A code that is not
//     defined names the string being defined (the previous string plus its
//     own first byte).
// New codes come from a free list, lowest first, so after a partial clear the
// lowest freed code is given out first.
//
// The code table, the code sets (the free list among them) and the stack are
// reader-wide, in AwkGlobals:
// UnshrinkSetup allocates them for one entry and the dispatcher frees them
// with FreeUnshrinkTables.
#pragma once

#include <cstdint>

namespace unzip {

class TZipCommon;

inline constexpr std::uint16_t kShrinkTableSize = 8192;  // codes 0 to 8191
inline constexpr std::uint16_t kShrinkControlCode = 256;
inline constexpr std::uint16_t kShrinkFirstFreeCode = 257;
inline constexpr std::uint16_t kShrinkStackSize = 8192;
inline constexpr std::uint8_t kShrinkInitialCodeSize = 9;
// Widest code accepted. Shrunk data never widens past 13 bits, and any code
// above 8191 is refused whatever its width; the bound keeps a run of
// widenings within what ReadBits can gather and keeps the byte-wide code size
// from wrapping to a zero-bit read, which would take no input and never end.
inline constexpr std::uint8_t kShrinkMaxCodeSize = 16;

// Allocates and initialises the code table, free list and stack; false when
// an allocation failed.
bool UnshrinkSetup(TZipCommon& component);
// Decodes the whole entry; problems are reported (25109, 25121, 25297), not raised.
void Unshrink(TZipCommon& component);
// Releases what UnshrinkSetup allocated (safe to call after a partial set-up).
void FreeUnshrinkTables();

// Decoding copies a string from where the output already holds it, when it
// can be sure that is the string the parent links spell; otherwise it walks
// the links. False makes it always walk them: the tests and the fuzz target
// compare the two.
void SetUnshrinkStringCopies(bool enabled);

// A partial clear frees every childless code; done plainly it looks at every
// entry. By default it looks only at the codes given out since their last
// clear that are childless, from the sets it keeps (AwkGbls.h), which is the
// same result at a cost proportional to the codes really freed. True makes
// it look at every entry: the tests and the fuzz target compare the two.
void SetUnshrinkClearScans(bool enabled);

// The code UnshrinkAddEntry gives out next, -1 when the table is full.
std::int32_t UnshrinkNextFreeCode();
// Defines the next free code as parent's string plus c (nothing when full);
// returns that code, or -1 when the table is full.
std::int32_t UnshrinkAddEntry(std::int32_t parent, std::uint8_t c);
// Frees every code from 257 up that no entry names as its parent.
void UnshrinkPartialClear();

}  // namespace unzip
