// Inflate: entries of compression method 8, whose data is a Deflate stream
// (RFC 1951). Input comes through ReadCompressedByte (entry_io.h). Output is
// decoded in windows of 32768 bytes with the 32768 bytes before each as the
// history copies reach into: in the entry's workspace
// (AwkGlobals.InflateSpace->Window) at first, then, once the caller's stream
// can take them in place, in the stream itself after its last byte. Each full
// window is written (through the write routine, or, in the stream, by taking
// the bytes already there) and folded into RunningCrc. When Inflate ends, the
// bytes of the blocks that ended but are not yet written go to
// AwkGlobals.OutputWindow, from which DecodeEntry's final flush writes them.
//
// What a caller can observe is fixed byte for byte: the bytes written, the
// progress reports with their percentages and their order among the writes,
// the errors reported or raised, and Cancel. The decoder reads ahead of the
// byte-at-a-time reading only where no observer can tell (see Inflat.cpp).
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"

namespace unzip {

class TZipCommon;

// Decodes the entry's whole Deflate stream. Raised errors end it quietly
// (their OnError has fired); other exceptions pass on to DecodeEntry.
void Inflate(TZipCommon& component);

// One block: its header, then InflateStored, InflateFixed or InflateDynamic.
// Returns false when a bit request failed (the data ran out; 25109 has been
// reported), which ends Inflate.
bool InflateBlock(TZipCommon& component, bool& last);
bool InflateStored(TZipCommon& component);
bool InflateFixed(TZipCommon& component);
bool InflateDynamic(TZipCommon& component);

// Decodes the codes of one block up to its end-of-block code with literal
// table tl (first-level width bl) and distance table td (width bd). Returns
// false after the end-of-block code, true when it stopped early.
bool InflateCodes(TZipCommon& component, const HuffmanEntry* tl, const HuffmanEntry* td, std::int32_t bl,
                  std::int32_t bd);

// Releases every table recorded in AwkGlobals.HuffmanTableList, empties it
// and forgets the fixed tables.
void FreeHuffmanTables();

// The decoder has two ways through the same steps: the careful one, which
// takes each byte when the byte-at-a-time decoder would, and the fast loop
// and bulk stored copy, used where that makes no difference an observer could
// see. Tests and benchmarks switch the fast ways off to compare the two; the
// default is on.
void SetInflateFastPath(bool enabled);
bool InflateFastPath();

}  // namespace unzip
