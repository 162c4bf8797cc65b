// Reader-wide state of the archive reader: one instance, AwkGlobals, for the
// whole process, shared by every component. Only one extraction runs at a
// time (the page viewer guards against re-entry while it extracts), so the
// decoders may keep their working state here without locks.
//
// Lifetime rules:
//  - ActiveComponent, OutputStream and the two routine references are set by
//    the component (ExtractToStream, the walk, the TUnBase constructor) and
//    cleared by its destructor when they still point at it.
//  - The decode state is set up by DecodeEntry for one entry and released
//    before it returns; only RunningCrc is meant to be read afterwards.
//  - The cipher keys are started by each header check and run on through the
//    entry's data.
//
// This struct is the one home of every piece of decode state: the entry's
// input and output (entry_io.h), and the tables and registers of each decoder
// (Inflat.h, explode.h, slide_window.h, unshrink.h, unreduce.h), in the
// sections below. The decoders' files hold no state of their own, only the
// switches that let tests turn a fast way off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class MemoryStream;
}

namespace unzip {

class TAwkMain;

// Size of every refill of the input buffer and of the output window in use.
inline constexpr std::int32_t kWindowSize = 32768;
// Allocated size of both buffers: two bytes of slack past the window.
inline constexpr std::int32_t kBufferSize = 32770;

// Writes count bytes of buffer at the position of the output stream; sets
// count to the number written and returns true when all of them were.
using TWriteRoutine = std::function<bool(const std::uint8_t* buffer, std::int32_t& count)>;
// Reports a percentage 0..100 of the entry being decoded.
using TProgressRoutine = std::function<void(std::uint8_t percent)>;

// One slot of an inflate decoding table (see Inflat.h).
struct HuffmanEntry {
    std::uint8_t Op = 99;         // 0..13 extra bits; 15 end of block; 16 literal; 17..32 link; 99 invalid
    std::uint8_t Bits = 0;        // input bits this slot accounts for
    std::uint16_t Value = 0;      // literal byte, symbol, or base length / distance
    HuffmanEntry* Next = nullptr; // sub-table of a link slot
};

// Inflate's working memory for one entry.
//
// Window is linear, not circular: the 32768-byte window being filled starts
// at BlockWindowStart, with at least the 32768 bytes before it below, so a
// copy's source (at most 32768 bytes back) always lies in the array and no
// copy wraps. Each full window is written and the next begins right after it;
// when no room is left for another, the last 32768 bytes move down to the
// bottom to be the next one's history (once every kInflateSpans windows). The
// history starts as zeros, as a fresh circular window would be, for distances
// that reach before the entry's first byte. The slack past the last window
// takes what the fast loop's last pass may decode beyond it, and the whole
// words its copies may write past a copy's end.
inline constexpr std::uint32_t kInflateHistory = 32768;
inline constexpr std::uint32_t kInflateSpans = 8;
inline constexpr std::uint32_t kInflateWindowEnd = kInflateHistory * (1 + kInflateSpans);
inline constexpr std::uint32_t kInflateSlack = 320;
struct InflateWorkspace {
    std::uint8_t Window[kInflateWindowEnd + kInflateSlack];
    // The fast loop's tables (inflate_tables.h): those of the current dynamic
    // block, and those of the fixed codes, built once while the fixed careful
    // tables live.
    std::uint32_t LiteralTable[6400];
    std::uint32_t DistanceTable[4352];
    std::uint32_t FixedLiteralTable[4096];
    std::uint32_t FixedDistanceTable[256];
    bool FixedBuilt = false;
};

// One decoding table allocated for the current entry, with its slot count.
struct HuffmanBlock {
    std::unique_ptr<HuffmanEntry[]> Table;
    std::size_t Size = 0;
};

// A node of an explode Shannon-Fano tree: child link 0 is followed on a 0 bit,
// link 1 on a 1 bit; -1 is an empty link; a value not above the tree's symbol
// limit is a leaf.
struct ShannonFanoNode {
    std::int32_t Link[2] = {-1, -1};
};

struct CodeLengthEntry {
    std::uint8_t BitLength = 0;  // 1..16
    std::uint8_t Symbol = 0;
    std::uint16_t Code = 0;      // the code in its low BitLength bits
};

struct ShrinkEntry {
    std::int32_t Parent = -1;        // code of the string without its last character; -1 none
    std::uint8_t LastCharacter = 0;
    std::uint16_t ChildCount = 0;    // table entries whose parent is this code
};

// Sets of shrink codes, one bit per code.
struct ShrinkCodeSets {
    static constexpr int kWords = 8192 / 64;
    std::uint64_t Free[kWords];
    std::uint64_t Childless[kWords];
    std::uint64_t InUse[kWords];
    std::uint64_t InUseWords[kWords / 64];  // bit w: word w of InUse is not empty
    int ChildlessCount = 0;                 // codes in Childless
    int FreeCursor = 0;                     // no free code lies in a word below this one
};

// Where the output holds a shrink code's string: from the absolute output
// position Start, Length bytes; Length 0 when not known.
struct ShrinkSpan {
    std::int32_t Start = 0;
    std::uint16_t Length = 0;
};

struct FollowerSet {
    std::uint16_t Count = 0;         // at most 32
    std::uint8_t Followers[32] = {};
};

struct TAwkGlobals {
    // --- the extraction under way -----------------------------------------
    TAwkMain* ActiveComponent = nullptr;          // the component that last entered ExtractToStream
    platform::MemoryStream* OutputStream = nullptr;  // the caller's stream of that extraction
    TWriteRoutine WriteRoutine;                   // bound to WriteOutput of the last TUnBase constructed
    const void* WriteRoutineOwner = nullptr;      // the object WriteRoutine is bound to
    TProgressRoutine ProgressRoutine;             // bound by each walk to its component's ReportProgress
    const void* ProgressRoutineOwner = nullptr;
    std::uint32_t RunningCrc = 0xFFFFFFFF;        // CRC-32 register over the bytes written (not complemented)
    std::int32_t SfxBaseOffset = 0;               // offset of a ZIP inside an executable (detection)

    // --- traditional encryption keys (crypt.h) -----------------------------
    std::uint32_t Key0 = 0x12345678;
    std::uint32_t Key1 = 0x23456789;
    std::uint32_t Key2 = 0x34567890;

    // --- the entry's input and output (entry_io.h) ---------------------------
    std::unique_ptr<std::uint8_t[]> InputBuffer;  // kBufferSize bytes; a refill fills at most kWindowSize
    std::uint16_t InputPos = 0;                   // next unread byte of InputBuffer
    std::int32_t InputCount = 0;                  // valid bytes in InputBuffer; 0 when empty
    bool DecryptInput = false;                    // every refill is decrypted in place
    // A write of the entry was refused (the caller's stream is at its size
    // bound): 25136 has been made known once, and the entry ends there; no
    // later report (a code error of the cut block, a second flush, the CRC
    // check) is made as if the data were damaged. Set up by DecodeEntry,
    // read by the walk after it.
    bool OutputRefused = false;
    bool InputEnded = false;                      // a read ahead found the data's end: refills read nothing
    std::unique_ptr<std::uint8_t[]> OutputWindow; // kBufferSize bytes; first kWindowSize in use
    std::int32_t WindowPos = 0;                   // bytes not yet written = next store position
    std::int32_t OutputCount = 0;                 // bytes stored through PutOutputByte for this entry
    std::uint8_t BitByte = 0;                     // untaken bits of the byte ReadBits fetched last
    std::uint8_t BitsLeft = 0;                    // number of those bits
    bool NeedFirstByte = true;                    // ReadBits has fetched nothing for this entry
    std::int32_t LastByteRead = 0;                // what ReadBits last got; -1 once the data ended
    std::uint8_t ProgressPercent = 0;             // last value of ComputePercent
    // ReadCompressedByte evaluates its progress rule (CompressedLeft a
    // multiple of ProgressStep) only once CompressedLeft has come down to this
    // value, the next multiple below; this keeps a division out of every byte.
    std::int32_t ProgressCheckLeft = 0;
    // Decoding tables of the entry; created empty by DecodeEntry, filled and
    // released by inflate (FreeHuffmanTables), disposed of by DecodeEntry.
    std::unique_ptr<std::vector<HuffmanBlock>> HuffmanTableList;

    // --- inflate (Inflat.h) -------------------------------------------------
    // The bit buffer: the next bit of the stream is bit 0, the bits above
    // BitCount are zero. 64 bits wide, as the fast loop gathers up to 63.
    std::uint64_t BitBuffer = 0;
    std::uint32_t BitCount = 0;
    // Where the block being decoded stores its next byte: an index from
    // InflateBase, from BlockWindowStart (nothing pending) to
    // BlockWindowStart + 32768 (a full window, written at once). WindowPos,
    // which the final flush writes from, takes the difference only
    // when a block ends normally (and becomes 0 at each full-window write), so
    // a block that stops early leaves the bytes of the blocks that ended.
    std::uint32_t BlockWindowPos = 0;
    // Where the window being filled begins, from InflateBase.
    std::uint32_t BlockWindowStart = 0;
    // What the positions above count from: InflateSpace->Window, or, with
    // InflateInStream, a point in the caller's stream 32768 bytes before its
    // end, where inflate decodes its windows in place once the stream can
    // take them there (Inflat.cpp).
    std::uint8_t* InflateBase = nullptr;
    bool InflateInStream = false;
    // The careful tables of the fixed codes with the first-level widths their
    // build returned; none until the first fixed block of the entry.
    HuffmanEntry* FixedLiteralTable = nullptr;
    std::int32_t FixedLiteralWidth = 0;
    HuffmanEntry* FixedDistanceTable = nullptr;
    std::int32_t FixedDistanceWidth = 0;
    // The window and the fast loop's tables, allocated by Inflate for the
    // entry and released when it ends.
    std::unique_ptr<InflateWorkspace> InflateSpace;

    // --- explode (explode.h) and the history window unreduce shares ---------
    std::uint8_t ExplodeTreeCount = 0;            // 3 with a literal tree, else 2
    std::uint8_t MinMatchLength = 0;
    std::uint16_t SlideSize = 0;                  // 4096 or 8192
    std::unique_ptr<std::uint8_t[]> SlideWindow;  // 8192 bytes
    std::uint16_t SlidePos = 0;
    std::unique_ptr<ShannonFanoNode[]> LiteralTree;   // 512 nodes
    std::unique_ptr<ShannonFanoNode[]> LengthTree;    // 128 nodes
    std::unique_ptr<ShannonFanoNode[]> DistanceTree;  // 128 nodes
    std::unique_ptr<CodeLengthEntry[]> CodeLengthTable;  // 256 entries
    // What the next 8 bits do in each tree (explode.cpp): 256 slots for the
    // literal, length and distance trees in turn; built once the trees are.
    std::unique_ptr<std::uint32_t[]> ExplodeLookup;
    bool ExplodeLookupReady = false;

    // --- unshrink (unshrink.h) ----------------------------------------------
    std::unique_ptr<ShrinkEntry[]> ShrinkTable;   // 8192 entries
    // The codes to give out, as sets of 8192 bits (bit n of word n / 64 is
    // code n): the free list, given out lowest first (a partial clear makes
    // it the ascending list of the childless codes, and codes are only taken
    // from its front until the next), so a set is the list; the codes 257 and
    // up that no entry names as parent; and those given out since they were
    // last cleared. With the last two a partial clear visits only the codes
    // it really frees (unshrink.cpp).
    std::unique_ptr<ShrinkCodeSets> ShrinkSets;
    std::uint16_t ShrinkFreeNext = 257;           // 8192 - the codes free; 8192: the table is full
    std::unique_ptr<std::uint16_t[]> ShrinkStack; // 8192 entries
    std::uint16_t ShrinkStackCount = 0;
    // Where the output holds each code's string (see unshrink.cpp); 8192 spans.
    std::unique_ptr<ShrinkSpan[]> ShrinkSpans;

    // --- unreduce (unreduce.h) ----------------------------------------------
    std::uint8_t ReduceFactor = 0;                // method - 1
    std::unique_ptr<FollowerSet[]> FollowerSets;  // 256 sets
    std::uint8_t UnreduceState = 0;               // 0..3
    std::uint8_t UnreduceLengthByte = 0;          // V
    std::uint16_t UnreduceLength = 0;             // N
};

// The one instance of the process.
extern TAwkGlobals AwkGlobals;

}  // namespace unzip
