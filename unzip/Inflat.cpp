// Inflate.
//
// Format notes (RFC 1951). A stream is a sequence of blocks, each starting
// with a 1-bit last-block flag and a 2-bit type: 0 stored (byte-aligned 16-bit
// length, its complement, the bytes), 1 fixed Huffman codes, 2 dynamic codes
// (HLIT 5 bits + 257, HDIST 5 bits + 1, HCLEN 4 bits + 4, then 3-bit lengths
// of the code-length code in CodeLengthOrder, then the literal/length and
// distance code lengths in that code, with repeat codes 16, 17 and 18), 3
// invalid. Bits are taken from the least significant end of each byte;
// Huffman codes are sent most significant bit first, so the tables are
// indexed by bit-reversed codes. A length/distance pair copies up to 258
// bytes from up to 32768 bytes back.
//
// When bytes are read, and so when progress is reported, is part of the
// observable behaviour: ReadCompressedByte reports progress whenever the
// bytes left reach a multiple of ProgressStep, and the OnProgress handler or a
// window message run there may set Cancel. The careful way through this file
// therefore takes a byte exactly when the byte-at-a-time decoder takes it:
// when a bit request needs more bits than are held. The fast ways take bytes
// straight from InputBuffer, ahead of need, but only bytes whose reading
// reports nothing (those before the next multiple of ProgressStep) and only
// while Cancel is clear. Such reads have no observer, and since the byte that
// reports is always taken by the careful way, it is taken at the same step of
// the decoding and with the same bits held as the byte-at-a-time decoder, so
// the reports keep their order among the window writes, and a Cancel set by a
// report stops both at the same point. The fast loop decodes with tables of
// its own, built from the same code lengths with wider first levels; any code
// they mark invalid is taken again by the careful way, with the careful
// tables. Where the byte-at-a-time decoder holds fewer bits than the fast
// ways have gathered and the difference could show (the bad complement of a
// stored block, which sets Cancel), the extra whole bytes are given back.
//
// WindowPos, which DecodeEntry's final flush writes from, is stored at the
// end of each block and set to 0 by every full-window write; a block that
// stops early therefore leaves the bytes of the blocks that ended (not yet
// written) and nothing stale.
//
// One change to the table look-ups of the byte-at-a-time design: a look-up
// through a sub-table link, a distance look-up and a code-length look-up
// index their table with the bits held, missing high bits read as zero, and
// fail only when the slot found needs more bits than the data holds. Asking
// for the table's whole index width first made valid streams fail at their
// last codes when a short end-of-block code followed.
#include "unzip/Inflat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "unzip/AwkMain.h"
#include "unzip/crc32.h"
#include "unzip/entry_io.h"
#include "unzip/err_msgs.h"
#include "unzip/inflate_tables.h"

namespace unzip {
namespace {

static_assert(sizeof(InflateWorkspace::LiteralTable) / 4 == kFastLiteralSlots);
static_assert(sizeof(InflateWorkspace::DistanceTable) / 4 == kFastDistanceSlots);
static_assert(sizeof(InflateWorkspace::FixedLiteralTable) / 4 == kFastFixedLiteralSlots);
static_assert(sizeof(InflateWorkspace::FixedDistanceTable) / 4 == kFastFixedDistanceSlots);

// Positions from InflateBase (AwkGbls.h): the window being filled is
// [BlockWindowStart, Full()); when the block's position reaches Full() it is
// written.
constexpr std::uint32_t kFirst = kInflateHistory;
// The room a window takes in the caller's stream: its 32768 bytes and what
// the fast loop may store past them.
constexpr std::int32_t kStreamWindowRoom = kWindowSize + static_cast<std::int32_t>(kInflateSlack);

bool fast_path_enabled = true;

// The table of a code with no symbols at all: every look-up is invalid.
const HuffmanEntry kNoCodeTable[1] = {HuffmanEntry{kInvalidOp, 0, 0, nullptr}};

// The decode state is reader-wide (AwkGbls.h): the bit buffer, the block's
// window position, the fixed tables, the workspace.
TAwkGlobals& G = AwkGlobals;

std::uint8_t* Window() { return G.InflateBase; }
inline std::uint32_t Full() { return G.BlockWindowStart + kWindowSize; }

// ---------------------------------------------------------------------------
// Bit requests of the careful way.

// At least n bits, reading byte by byte; when the data ends first, 25109 is
// reported and false returned.
bool Ensure(TZipCommon& c, unsigned n) {
    while (G.BitCount < n) {
        const std::int32_t v = ReadCompressedByte(c);
        if (v < 0) {
            ReportEntryError(c, kMsgBadBlock);
            return false;
        }
        G.BitBuffer |= static_cast<std::uint64_t>(v) << G.BitCount;
        G.BitCount += 8;
    }
    return true;
}

// Up to n bits, reading byte by byte while the data lasts; reports nothing.
void Gather(TZipCommon& c, unsigned n) {
    while (G.BitCount < n) {
        const std::int32_t v = ReadCompressedByte(c);
        if (v < 0) return;
        G.BitBuffer |= static_cast<std::uint64_t>(v) << G.BitCount;
        G.BitCount += 8;
    }
}

inline void Drop(unsigned n) {
    G.BitBuffer >>= n;
    G.BitCount -= n;
}

// Follows t (a slot found with the bits held) through its links to the slot of
// the code. False when the code needs more bits than the data holds (25109
// reported) or is invalid (Op 99, nothing reported).
bool Resolve(TZipCommon& c, const HuffmanEntry*& t) {
    for (;;) {
        if (t->Bits > G.BitCount) {
            ReportEntryError(c, kMsgBadBlock);
            return false;
        }
        const unsigned op = t->Op;
        if (op == kInvalidOp) return false;
        if (op <= kLiteralOp) return true;
        Drop(t->Bits);
        const unsigned e = op - 16;
        Gather(c, e);
        t = t->Next + (G.BitBuffer & BitMask[e]);
    }
}

// ---------------------------------------------------------------------------
// Output.

// Where the windows lie. Each entry starts in the workspace (InflateSpace->
// Window, zeros for history). Once a full window has been written and the
// caller's stream ends with it, later windows are decoded in the stream
// itself (entry_io.h, StreamRoom), right after its last byte, the 32768
// bytes before it being the history; writing a window is then only the
// write's verdict, with no copy. Near the stream's limit, where a write may
// be refused, decoding goes back to the workspace, so that such a write is
// refused as it always was.

// Places the next window after the stream's end, the overflow bytes (what the
// fast loop decoded past the window just written) at its start, copied from
// overflow_from unless they lie there already (nullptr). False when the
// stream cannot take a window in place.
bool PlaceWindowInStream(const std::uint8_t* overflow_from, std::uint32_t overflow) {
    std::uint8_t* const room = StreamRoom(kStreamWindowRoom);
    if (room == nullptr) return false;
    if (overflow_from != nullptr) std::memcpy(room, overflow_from, overflow);
    G.InflateBase = room - kFirst;
    G.InflateInStream = true;
    G.BlockWindowStart = kFirst;
    G.BlockWindowPos = kFirst + overflow;
    return true;
}

// Writes the full window [BlockWindowStart, Full()), folds it into
// RunningCrc and starts the next window after it (in the stream where it can
// take it; in the workspace moving the history down when the array has no
// room for another). False when the write was refused; the window is then
// left as it was.
bool WriteFullWindow() {
    std::uint8_t* const full = Window() + G.BlockWindowStart;
    const std::uint32_t overflow = G.BlockWindowPos - Full();
    if (G.InflateInStream) {
        // The room was there for the whole window: the write takes it.
        StreamWritten(kWindowSize);
        UpdateCrc32(full, kWindowSize, G.RunningCrc);
        if (!PlaceWindowInStream(nullptr, overflow)) {
            // Back to the workspace, the window just written as history (the
            // stream's buffer is unchanged when it cannot give room).
            std::memcpy(G.InflateSpace->Window, full, kWindowSize + overflow);
            G.InflateBase = G.InflateSpace->Window;
            G.InflateInStream = false;
            G.BlockWindowStart = kFirst;
            G.BlockWindowPos = kFirst + overflow;
        }
        G.WindowPos = 0;
        return true;
    }
    if (!WriteOutputBlock(full, kWindowSize)) return false;
    UpdateCrc32(full, kWindowSize, G.RunningCrc);
    if (!PlaceWindowInStream(full + kWindowSize, overflow)) {
        std::uint8_t* const window = Window();
        G.BlockWindowStart += kWindowSize;
        if (G.BlockWindowStart + kWindowSize > kInflateWindowEnd) {
            // No room for the next window: the last 32768 bytes, and what the
            // fast loop decoded past them, move down to be its history.
            const std::uint32_t history = G.BlockWindowStart - kInflateHistory;
            std::memmove(window, window + history, G.BlockWindowPos - history);
            G.BlockWindowPos -= history;
            G.BlockWindowStart = kFirst;
        }
    }
    G.WindowPos = 0;
    return true;
}

// The flush of the codes: on a refusal 25136 is reported and the window's
// bytes not yet written are dropped (WindowPos := 0).
bool FlushCodes(TZipCommon& c) {
    if (WriteFullWindow()) return true;
    ReportEntryError(c, kMsgWriteError);
    G.WindowPos = 0;
    G.BlockWindowPos = G.BlockWindowStart;
    return false;
}

// Copies n bytes from distance back to the block's position as a
// byte-by-byte forward copy would (a source that overlaps its own output
// repeats the pattern), writing the window each time it fills. False when
// that write failed.
bool CopyMatch(TZipCommon& c, std::uint32_t distance, std::uint32_t n) {
    while (n > 0) {
        // A window write may place the next window elsewhere.
        std::uint8_t* const window = Window();
        std::uint32_t w = G.BlockWindowPos;
        const std::uint32_t m = std::min(n, Full() - w);
        const std::uint8_t* from = window + w - distance;
        std::uint8_t* out = window + w;
        if (distance >= m) {
            std::memmove(out, from, m);
        } else {
            for (std::uint32_t i = 0; i < m; ++i) out[i] = from[i];
        }
        G.BlockWindowPos = w + m;
        n -= m;
        if (G.BlockWindowPos == Full() && !FlushCodes(c)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The fast loop.

// The bytes the fast ways may take ahead of need (entry_io.h); none while
// they are switched off.
std::int32_t SilentBytes(const TZipCommon& c) { return fast_path_enabled ? SilentInputBytes(c) : 0; }

inline std::uint64_t Load64(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }
}

inline std::uint64_t LowBits(std::uint64_t b, unsigned n) { return b & ((std::uint64_t{1} << n) - 1); }
inline unsigned Take(std::uint32_t entry) { return entry & 0xFF; }
inline unsigned CodeLength(std::uint32_t entry) { return (entry >> 8) & 0xF; }

// The slot of the code at the low end of b: a first-level look-up, and a
// sub-table look-up when the code is longer. Takes no bits.
inline std::uint32_t Look(const std::uint32_t* table, unsigned bits, std::uint64_t b) {
    std::uint32_t e = table[b & ((1u << bits) - 1)];
    if (e & kFastSubTable) e = table[(e >> 16) + ((b >> bits) & ((1u << CodeLength(e)) - 1))];
    return e;
}

// Margins of the fast loop. A pass decodes at most three literals, or at most
// three literals and one length/distance pair (the third in the length's
// slot, inflate_tables.h), or at most two literals and the end of the block.
//  - Bits. The loop holds at least 56 bits at the start of each pass and
//    after each refill. A code is looked up, and a literal, a length or a
//    distance taken, with at least 56 - 15 = 41 bits held; each literal, the
//    length with its extra bits, and the distance with its extra bits take
//    at most 15, 15 + 5 and 15 + 13 bits (a length led by a literal: the
//    two codes within the first level's 12 bits, then at most 5 extra), and
//    each is followed by a refill. So no look-up or extraction runs short of
//    bits.
//  - Input. A refill loads 8 bytes at the read position and advances it by
//    at most 7; a pass refills at most four times (after two literals, after
//    the length and after the distance). With 32 silent bytes left at its
//    start, every load lies within them (the last ends 3 * 7 + 8 bytes on).
//  - Output. A pass stores at most 3 + 258 bytes and starts only below the
//    end of the window being filled, and a copy writes its first 32 bytes
//    whatever its length and then whole 8- or 16-byte words, so up to 29
//    bytes past its end: all within the slack past the window being filled
//    (kInflateSlack, in the workspace and in the stream's room alike). A pass
//    that reaches the window's end ends the loop, and the window is written
//    before anything else happens: the bytes past its end and the bits taken
//    for them were read silently, so the write keeps its place among the
//    reads.
constexpr std::ptrdiff_t kFastInput = 32;
static_assert(kInflateSlack >= 3 + 258 + 29);

enum class Stop {
    kCareful,     // the careful way must take the next code
    kEndOfBlock,  // the end-of-block code was taken
    kWindowFull,  // the window is full: written, the loop may go on
};

// Decodes codes while the margins hold. Leaves the bit buffer and the block's
// window position in AwkGlobals and counts the bytes it took. The body is
// compiled twice, for processors with BMI2 (flag-free shifts, bzhi) and
// without; FastCodes picks one at run time.
[[gnu::always_inline]] inline Stop FastCodesBody(TZipCommon& c, const std::uint32_t* tl, const std::uint32_t* td) {
    const std::int32_t silent = SilentBytes(c);
    if (silent < kFastInput || G.BlockWindowPos >= Full()) return Stop::kCareful;
    const std::uint8_t* const start = G.InputBuffer.get() + G.InputPos;
    const std::uint8_t* in = start;
    const std::uint8_t* const in_last = start + silent - kFastInput;
    std::uint8_t* const window = Window();
    std::uint8_t* out = window + G.BlockWindowPos;
    std::uint8_t* const out_full = window + Full();
    std::uint64_t b = G.BitBuffer;
    unsigned k = G.BitCount;
    Stop stop = Stop::kCareful;

    // Bits above k are stream bits too (a load covers bytes not yet
    // counted) or zero, so or-ing the same bytes in again leaves them right.
#define DICT_REFILL()                   \
    do {                                \
        b |= Load64(in) << k;           \
        in += (63 - k) >> 3;            \
        k |= 56;                        \
    } while (0)
#define DICT_TAKE(n)                    \
    do {                                \
        const unsigned taken_ = (n);    \
        b >>= taken_;                   \
        k -= taken_;                    \
    } while (0)

    DICT_REFILL();
    std::uint32_t e = Look(tl, kFastLiteralBits, b);
    while (in <= in_last && out < out_full) {
        // Each literal's next code is looked up with the bits held, and the
        // refill follows while that slot loads: it adds bits above them only.
        if (e & kFastLiteral) {
            DICT_TAKE(Take(e));
            *out++ = static_cast<std::uint8_t>(e >> 16);
            e = Look(tl, kFastLiteralBits, b);
            DICT_REFILL();
            if (e & kFastLiteral) {
                DICT_TAKE(Take(e));
                *out++ = static_cast<std::uint8_t>(e >> 16);
                e = Look(tl, kFastLiteralBits, b);
                DICT_REFILL();
                if (e & kFastLiteral) {
                    DICT_TAKE(Take(e));
                    *out++ = static_cast<std::uint8_t>(e >> 16);
                    e = Look(tl, kFastLiteralBits, b);
                    DICT_REFILL();
                    continue;
                }
            }
        }
        if (e & (kFastEndOfBlock | kFastInvalid)) {
            if (e & kFastEndOfBlock) {
                DICT_TAKE(Take(e));
                stop = Stop::kEndOfBlock;
            }
            break;  // an invalid code is taken again by the careful way
        }
        // A length (perhaps led by a literal), and the distance code after
        // it, looked up before either is taken, so that an invalid distance
        // leaves them all to the careful way.
        const unsigned length_bits = e & 0x3F;
        const std::uint32_t n =
            ((e >> 16) & 0xFF) + 3 + static_cast<std::uint32_t>(LowBits(b, length_bits) >> CodeLength(e));
        const std::uint32_t d_entry = Look(td, kFastDistanceBits, b >> length_bits);
        if (d_entry & kFastInvalid) break;
        // The leading literal is stored whether there is one or not: without
        // one, the copy stores over it.
        *out = static_cast<std::uint8_t>(e >> 24);
        out += (e & kFastLeadingLiteral) >> 7;
        DICT_TAKE(length_bits);
        // Refilled while the distance slot loads: the bits it adds lie above
        // those the distance takes.
        DICT_REFILL();
        const unsigned distance_bits = Take(d_entry);
        const std::uint32_t distance =
            (d_entry >> 16) + static_cast<std::uint32_t>(LowBits(b, distance_bits) >> CodeLength(d_entry));
        DICT_TAKE(distance_bits);
        // The next code is looked up before the copy, so that its load does
        // not wait for the copy's stores, and before the refill.
        e = Look(tl, kFastLiteralBits, b);
        DICT_REFILL();

        // Distances reach at most 32768 back, and out is at least kFirst.
        const std::uint8_t* from = out - distance;
        std::uint8_t* const end = out + n;
        // Most matches are short: the first 32 bytes are copied whatever the
        // length, with no branch on it, and only longer ones loop.
        if (distance >= 16) {
            std::memcpy(out, from, 16);
            std::memcpy(out + 16, from + 16, 16);
            if (n > 32) {
                out += 32;
                from += 32;
                do {
                    std::memcpy(out, from, 16);
                    out += 16;
                    from += 16;
                } while (out < end);
            }
        } else if (distance >= 8) {
            std::memcpy(out, from, 8);
            std::memcpy(out + 8, from + 8, 8);
            std::memcpy(out + 16, from + 16, 8);
            std::memcpy(out + 24, from + 24, 8);
            if (n > 32) {
                out += 32;
                from += 32;
                do {
                    std::memcpy(out, from, 8);
                    out += 8;
                    from += 8;
                } while (out < end);
            }
        } else if (distance == 1) {
            const std::uint64_t pattern = 0x0101010101010101ull * *from;
            std::memcpy(out, &pattern, 8);
            std::memcpy(out + 8, &pattern, 8);
            std::memcpy(out + 16, &pattern, 8);
            std::memcpy(out + 24, &pattern, 8);
            if (n > 32) {
                out += 32;
                do {
                    std::memcpy(out, &pattern, 8);
                    out += 8;
                } while (out < end);
            }
        } else {
            // 2 to 7 back: the distance bytes before out repeat. They are
            // widened once, in a register, to a word of the pattern, which is
            // stored at steps of the largest multiple of the distance that
            // fits in a word (so every store starts at the pattern's first
            // byte). No load waits on the stores before it.
            static constexpr std::uint8_t kPatternStep[8] = {0, 0, 8, 6, 8, 5, 6, 7};
            std::uint64_t word = LowBits(Load64(from), 8 * distance);
            word |= word << (8 * distance);
            if (distance < 4) word |= word << (16 * distance);
            const unsigned step = kPatternStep[distance];
            do {
                std::memcpy(out, &word, 8);
                out += step;
            } while (out < end);
        }
        out = end;
    }
#undef DICT_REFILL
#undef DICT_TAKE

    if (stop == Stop::kCareful && out >= out_full) stop = Stop::kWindowFull;
    TakeInputBytes(c, static_cast<std::int32_t>(in - start));
    G.BitBuffer = LowBits(b, k);  // k <= 63
    G.BitCount = k;
    G.BlockWindowPos = static_cast<std::uint32_t>(out - window);
    return stop;
}

Stop FastCodesPlain(TZipCommon& c, const std::uint32_t* tl, const std::uint32_t* td) {
    return FastCodesBody(c, tl, td);
}

#if defined(__x86_64__)
[[gnu::target("bmi2")]] Stop FastCodesBmi2(TZipCommon& c, const std::uint32_t* tl, const std::uint32_t* td) {
    return FastCodesBody(c, tl, td);
}
const bool kHaveBmi2 = __builtin_cpu_supports("bmi2");
#endif

Stop FastCodes(TZipCommon& c, const std::uint32_t* tl, const std::uint32_t* td) {
#if defined(__x86_64__)
    if (kHaveBmi2) return FastCodesBmi2(c, tl, td);
#endif
    return FastCodesPlain(c, tl, td);
}

// ---------------------------------------------------------------------------
// The careful way.

enum class Step { kNext, kEndOfBlock, kFailed };

// One code the careful way, with the bit requests of the byte-at-a-time
// decoder (and the look-ups described at the top of the file).
Step CarefulCode(TZipCommon& c, const HuffmanEntry* tl, const HuffmanEntry* td, unsigned bl, unsigned bd) {
    if (!Ensure(c, bl)) return Step::kFailed;
    const HuffmanEntry* t = tl + (G.BitBuffer & BitMask[bl]);
    if (!Resolve(c, t)) return Step::kFailed;
    Drop(t->Bits);
    unsigned e = t->Op;
    if (e == kLiteralOp) {
        Window()[G.BlockWindowPos++] = static_cast<std::uint8_t>(t->Value);
        if (G.BlockWindowPos == Full() && !FlushCodes(c)) return Step::kFailed;
        return Step::kNext;
    }
    if (e == kEndOfBlockOp) return Step::kEndOfBlock;
    if (!Ensure(c, e)) return Step::kFailed;
    const std::uint32_t n = t->Value + static_cast<std::uint32_t>(G.BitBuffer & BitMask[e]);
    Drop(e);
    Gather(c, bd);
    t = td + (G.BitBuffer & BitMask[bd]);
    if (!Resolve(c, t)) return Step::kFailed;
    Drop(t->Bits);
    e = t->Op;
    if (!Ensure(c, e)) return Step::kFailed;
    // The distance as the 16-bit arithmetic of the window position gives it:
    // 1 to 32768 (a distance of 32768 copies each byte from a full window back).
    const std::uint32_t sum = t->Value + static_cast<std::uint32_t>(G.BitBuffer & BitMask[e]);
    const std::uint32_t distance = ((sum - 1) & (kInflateHistory - 1)) + 1;
    Drop(e);
    return CopyMatch(c, distance, n) ? Step::kNext : Step::kFailed;
}

// The block has ended normally: its bytes are the window's to write.
void EndBlock() { G.WindowPos = static_cast<std::int32_t>(G.BlockWindowPos - G.BlockWindowStart); }

// The careful tables of a block: given, or (a dynamic block) built from the
// block's code lengths when the careful way first takes a code, since the fast
// loop takes nearly all of them. The lengths were judged when the block began
// (CheckCodeLengths), so the build only makes the tables.
struct CarefulTables {
    const HuffmanEntry* literal = nullptr;
    const HuffmanEntry* distance = nullptr;
    std::int32_t literal_bits = 0;
    std::int32_t distance_bits = 0;
    const std::uint16_t* lengths = nullptr;  // not yet built while set
    std::uint32_t literal_count = 0;
    std::uint32_t distance_count = 0;
};

void BuildCarefulTables(TZipCommon& component, CarefulTables& tables) {
    if (tables.lengths == nullptr) return;
    HuffmanEntry* literal = nullptr;
    std::int32_t bl = 9;
    BuildHuffmanTable(component, tables.lengths, tables.literal_count, 257, LengthBase, LengthExtraBits, literal, bl);
    HuffmanEntry* distance = nullptr;
    std::int32_t bd = 6;
    BuildHuffmanTable(component, tables.lengths + tables.literal_count, tables.distance_count, 0, DistanceBase,
                      DistanceExtraBits, distance, bd);
    tables = CarefulTables{literal, distance, bl, bd};
}

// Is the input buffer short of what the fast loop needs while the archive
// holds more of the entry's data?
bool InputRunsShort(const TZipCommon& c) {
    const std::int32_t held = AwkGlobals.InputCount - static_cast<std::int32_t>(AwkGlobals.InputPos);
    return held < kFastInput && c.CompressedLeft > held;
}

// InflateCodes with the careful tables and the fast loop's (none when the
// fast way is off).
bool DecodeCodes(TZipCommon& component, CarefulTables& careful, const std::uint32_t* fast_literal,
                 const std::uint32_t* fast_distance) {
    for (;;) {
        if (fast_literal != nullptr) {
            // The fast loop goes on across the end of a refill: the rest of
            // the entry's data is read after the bytes still held.
            if (InputRunsShort(component)) TopUpInput(component);
            const Stop stop = FastCodes(component, fast_literal, fast_distance);
            if (G.BlockWindowPos >= Full() && !FlushCodes(component)) return true;
            if (stop == Stop::kEndOfBlock) {
                EndBlock();
                return false;
            }
            if (stop == Stop::kWindowFull) continue;
            // Stopped at the end of the input in hand: on with the next.
            if (InputRunsShort(component) && TopUpInput(component)) continue;
        }
        BuildCarefulTables(component, careful);
        // A code with no symbols has no table; every look-up in it is invalid.
        const HuffmanEntry* tl = careful.literal != nullptr ? careful.literal : kNoCodeTable;
        const HuffmanEntry* td = careful.distance != nullptr ? careful.distance : kNoCodeTable;
        const unsigned lit_bits = careful.literal != nullptr ? static_cast<unsigned>(careful.literal_bits) : 0;
        const unsigned dist_bits = careful.distance != nullptr ? static_cast<unsigned>(careful.distance_bits) : 0;
        switch (CarefulCode(component, tl, td, lit_bits, dist_bits)) {
            case Step::kNext:
                break;
            case Step::kEndOfBlock:
                EndBlock();
                return false;
            case Step::kFailed:
                return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Stored blocks.

// Gives back the whole bytes held beyond what the byte-at-a-time decoder has
// read, when it holds none: they go back to InputBuffer and CompressedLeft.
void GiveBackHeldBytes(TZipCommon& c) {
    const unsigned bytes = G.BitCount / 8;
    if (bytes == 0) return;
    if (AwkGlobals.InputPos >= bytes) {
        AwkGlobals.InputPos = static_cast<std::uint16_t>(AwkGlobals.InputPos - bytes);
        c.CompressedLeft += static_cast<std::int32_t>(bytes);
    }
    G.BitBuffer = 0;
    G.BitCount = 0;
}

// The codes of a block stopped early: the block raises code, unless a write
// was refused (25136 reported), which ends the entry with that report alone.
[[noreturn]] void CodesStopped(TZipCommon& c, std::int32_t code) {
    if (G.OutputRefused) throw E_RAISE(MessageText(kMsgWriteError));
    RaiseEntryError(c, code);
}

// A stored block's window is full: written, or 25136 raised.
void FlushStored(TZipCommon& c) {
    if (!WriteFullWindow()) RaiseEntryError(c, kMsgWriteError);
}

// The bit requests of a dynamic block's header. The careful way makes them
// as Ensure and Gather do. With kHeaderInput silent bytes in hand, more than
// the longest header can take, the header is read from a bit buffer of its
// own instead, refilled from InputBuffer like the fast loop's: such reads
// have no observer, and the byte that reports is never among them. Commit
// hands the bits held and the bytes taken back to AwkGlobals; it is made
// before anything can observe them (an error raised, the codes decoded).
//
// The longest header: 14 bits of counts, 19 code-length lengths of 3 bits,
// and at most 286 + 30 code lengths of at most 7 bits each (a repeat code
// takes at most 14 bits for at least 3 lengths), 2283 bits. The bytes taken
// are those bits, less the bits held at the start, plus the bits held at the
// end (at most 63): at most 293. A refill loads the 8 bytes at the read
// position, so every load ends within 301 bytes of the start.
constexpr std::int32_t kHeaderInput = 320;

class HeaderBits {
public:
    explicit HeaderBits(TZipCommon& c) : c_(c) {
        if (SilentBytes(c) < kHeaderInput) return;
        fast_ = true;
        start_ = in_ = G.InputBuffer.get() + G.InputPos;
        b_ = G.BitBuffer;
        k_ = G.BitCount;
    }
    // At least n bits (n <= 16); false when the data ends first (25109 reported).
    bool Ensure(unsigned n) {
        if (!fast_) return unzip::Ensure(c_, n);
        if (k_ < n) Refill();
        return true;
    }
    // Up to n bits while the data lasts; reports nothing.
    void Gather(unsigned n) {
        if (!fast_) return unzip::Gather(c_, n);
        if (k_ < n) Refill();
    }
    std::uint64_t Bits() const { return fast_ ? b_ : G.BitBuffer; }
    unsigned Count() const { return fast_ ? k_ : G.BitCount; }
    void Drop(unsigned n) {
        if (!fast_) return unzip::Drop(n);
        b_ >>= n;
        k_ -= n;
    }
    void Commit() {
        if (!fast_) return;
        fast_ = false;
        TakeInputBytes(c_, static_cast<std::int32_t>(in_ - start_));
        G.BitBuffer = LowBits(b_, k_);  // k_ <= 63
        G.BitCount = k_;
    }
    bool Fast() const { return fast_; }
    // In fast mode: the code lengths through a complete code-length code
    // (slots of BuildFastTable, index width bits), the same steps as the loop
    // of InflateDynamic with no end of the data to meet. False when a repeat
    // runs past total, after its bits are taken.
    bool CodeLengths(const std::uint32_t* slots, unsigned bits, std::uint16_t* lengths, std::uint32_t total) {
        std::uint32_t i = 0;
        std::uint16_t previous = 0;
        while (i < total) {
            if (k_ < 14) Refill();  // a code and its extra bits take at most 7 + 7
            const std::uint32_t slot = slots[b_ & ((1u << bits) - 1)];
            Drop(slot & 0xFF);
            const auto value = static_cast<std::uint16_t>(slot >> 16);
            if (value < 16) {
                lengths[i++] = value;
                previous = value;
                continue;
            }
            std::uint32_t repeat;
            std::uint16_t fill = 0;
            if (value == 16) {
                repeat = 3 + static_cast<std::uint32_t>(b_ & 3);
                Drop(2);
                fill = previous;
            } else if (value == 17) {
                repeat = 3 + static_cast<std::uint32_t>(b_ & 7);
                Drop(3);
                previous = 0;
            } else {
                repeat = 11 + static_cast<std::uint32_t>(b_ & 0x7F);
                Drop(7);
                previous = 0;
            }
            if (i + repeat > total) return false;
            while (repeat-- > 0) lengths[i++] = fill;
        }
        return true;
    }
    [[noreturn]] void Raise(std::int32_t code) {
        Commit();
        RaiseEntryError(c_, code);
    }

private:
    void Refill() {
        b_ |= Load64(in_) << k_;
        in_ += (63 - k_) >> 3;
        k_ |= 56;
    }

    TZipCommon& c_;
    bool fast_ = false;
    const std::uint8_t* start_ = nullptr;
    const std::uint8_t* in_ = nullptr;
    std::uint64_t b_ = 0;
    unsigned k_ = 0;
};

// Releases the workspace when Inflate ends, however it ends, after moving
// the bytes not yet written to the start of OutputWindow, where the final
// flush of DecodeEntry writes them from.
struct WorkspaceRelease {
    ~WorkspaceRelease() {
        if (G.InflateBase != nullptr && G.OutputWindow && G.WindowPos > 0)
            std::memcpy(G.OutputWindow.get(), G.InflateBase + G.BlockWindowStart,
                        static_cast<std::size_t>(G.WindowPos));
        G.InflateBase = nullptr;
        G.InflateInStream = false;
        G.InflateSpace.reset();
    }
};

}  // namespace

void SetInflateFastPath(bool enabled) { fast_path_enabled = enabled; }
bool InflateFastPath() { return fast_path_enabled; }

void FreeHuffmanTables() {
    if (AwkGlobals.HuffmanTableList) AwkGlobals.HuffmanTableList->clear();
    AwkGlobals.FixedLiteralTable = nullptr;
    AwkGlobals.FixedDistanceTable = nullptr;
    if (AwkGlobals.InflateSpace) AwkGlobals.InflateSpace->FixedBuilt = false;
}

bool InflateCodes(TZipCommon& component, const HuffmanEntry* tl, const HuffmanEntry* td, std::int32_t bl,
                  std::int32_t bd) {
    CarefulTables careful{tl, td, bl, bd};
    return DecodeCodes(component, careful, nullptr, nullptr);
}

bool InflateStored(TZipCommon& component) {
    Drop(G.BitCount % 8);
    if (!Ensure(component, 16)) return false;
    const std::uint32_t length = static_cast<std::uint32_t>(G.BitBuffer & 0xFFFF);
    Drop(16);
    if (!Ensure(component, 16)) return false;
    if (length != (~G.BitBuffer & 0xFFFF)) {
        // The byte-at-a-time decoder holds exactly these 16 bits here.
        Drop(16);
        GiveBackHeldBytes(component);
        AwkGlobals.WindowPos = 0;
        G.BlockWindowPos = G.BlockWindowStart;
        ReportEntryError(component, kMsgBadBlock);
        component.SetCancel(true);
    } else {
        Drop(16);
    }

    std::uint32_t left = length;
    while (left > 0) {
        // A window write may place the next window elsewhere.
        std::uint8_t* const window = Window();
        if (G.BitCount >= 8) {
            window[G.BlockWindowPos++] = static_cast<std::uint8_t>(G.BitBuffer);
            if (G.BlockWindowPos == Full()) FlushStored(component);
            Drop(8);
            --left;
            continue;
        }
        // The bit buffer is empty here (stored data is byte-aligned).
        const std::int32_t silent = SilentBytes(component);
        if (silent > 0) {
            const std::uint32_t chunk = std::min({left, static_cast<std::uint32_t>(silent), Full() - G.BlockWindowPos});
            std::memcpy(window + G.BlockWindowPos, AwkGlobals.InputBuffer.get() + AwkGlobals.InputPos, chunk);
            TakeInputBytes(component, static_cast<std::int32_t>(chunk));
            left -= chunk;
            G.BlockWindowPos += chunk;
            if (G.BlockWindowPos == Full()) FlushStored(component);
            continue;
        }
        if (!Ensure(component, 8)) return false;
        window[G.BlockWindowPos++] = static_cast<std::uint8_t>(G.BitBuffer);
        if (G.BlockWindowPos == Full()) FlushStored(component);
        Drop(8);
        --left;
    }
    EndBlock();
    return true;
}

bool InflateFixed(TZipCommon& component) {
    auto& g = AwkGlobals;
    std::uint16_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::uint16_t distance_lengths[30];
    std::fill(distance_lengths, distance_lengths + 30, 5);
    if (g.FixedLiteralTable == nullptr) {
        std::int32_t width = 7;
        HuffmanEntry* literal = nullptr;
        if (BuildHuffmanTable(component, lengths, 288, 257, LengthBase, LengthExtraBits, literal, width) != 0) {
            g.FixedLiteralTable = nullptr;
            RaiseEntryError(component, kMsgIncompleteCodeSet);
        }
        g.FixedLiteralTable = literal;
        g.FixedLiteralWidth = width;
        width = 5;
        HuffmanEntry* distance = nullptr;
        if (BuildHuffmanTable(component, distance_lengths, 30, 0, DistanceBase, DistanceExtraBits, distance, width) == 2)
            RaiseEntryError(component, kMsgIncompleteCodeSet);
        g.FixedDistanceTable = distance;
        g.FixedDistanceWidth = width;
    }
    const std::uint32_t* fast_literal = nullptr;
    const std::uint32_t* fast_distance = nullptr;
    if (fast_path_enabled) {
        InflateWorkspace& space = *g.InflateSpace;
        if (!space.FixedBuilt) {
            BuildFastTable(lengths, 288, 257, LengthBase, LengthExtraBits, kFastLiteralBits, space.FixedLiteralTable,
                           kFastFixedLiteralSlots);
            BuildFastTable(distance_lengths, 30, 0, DistanceBase, DistanceExtraBits, kFastDistanceBits,
                           space.FixedDistanceTable, kFastFixedDistanceSlots);
            space.FixedBuilt = true;
        }
        fast_literal = space.FixedLiteralTable;
        fast_distance = space.FixedDistanceTable;
    }
    CarefulTables careful{g.FixedLiteralTable, g.FixedDistanceTable, g.FixedLiteralWidth, g.FixedDistanceWidth};
    if (DecodeCodes(component, careful, fast_literal, fast_distance)) CodesStopped(component, kMsgBadBlock);
    return true;
}

bool InflateDynamic(TZipCommon& component) {
    HeaderBits h(component);
    if (!h.Ensure(5)) return false;
    const std::uint32_t nl = 257 + static_cast<std::uint32_t>(h.Bits() & 0x1F);
    h.Drop(5);
    if (!h.Ensure(5)) return false;
    const std::uint32_t nd = 1 + static_cast<std::uint32_t>(h.Bits() & 0x1F);
    h.Drop(5);
    if (!h.Ensure(4)) return false;
    const std::uint32_t nb = 4 + static_cast<std::uint32_t>(h.Bits() & 0x0F);
    h.Drop(4);

    std::uint16_t lengths[320] = {};
    for (std::uint32_t j = 0; j < nb; ++j) {
        if (!h.Ensure(3)) return false;
        lengths[CodeLengthOrder[j]] = static_cast<std::uint16_t>(h.Bits() & 7);
        h.Drop(3);
    }
    for (std::uint32_t j = nb; j < 19; ++j) lengths[CodeLengthOrder[j]] = 0;

    // A complete code-length code (the usual one) is one level of at most 7
    // index bits, built here on the stack; the other codes BuildHuffmanTable
    // accepts (one code of length 1, or none) keep its table and its
    // invalid slots.
    if (CheckCodeLengths(lengths, 19) != 0) h.Raise(kMsgIncompleteCodeSet);
    HuffmanEntry local[1u << 7];
    const HuffmanEntry* code_lengths = nullptr;
    unsigned cl_bits = 0;
    std::uint32_t used = 0;
    unsigned longest = 0;
    for (std::uint32_t v = 0; v < 19; ++v) {
        if (lengths[v] != 0) ++used;
        longest = std::max<unsigned>(longest, lengths[v]);
    }
    const std::uint32_t total = nl + nd;
    bool decoded = false;
    if (used >= 2) {
        std::uint32_t slots[1u << 7];
        BuildFastTable(lengths, 19, 19, nullptr, nullptr, longest, slots, std::size(slots));
        if (h.Fast()) {
            if (!h.CodeLengths(slots, longest, lengths, total)) h.Raise(kMsgIncompleteCodeSet);
            decoded = true;
        }
        for (std::uint32_t j = 0; !decoded && j < (1u << longest); ++j)
            local[j] = HuffmanEntry{kLiteralOp, static_cast<std::uint8_t>(slots[j] & 0xFF),
                                    static_cast<std::uint16_t>(slots[j] >> 16), nullptr};
        code_lengths = local;
        cl_bits = longest;
    } else {
        // The table may be allocated: an allocation failure raises with the
        // bits and bytes of the header counted.
        h.Commit();
        std::int32_t width = 7;
        HuffmanEntry* table = nullptr;
        BuildHuffmanTable(component, lengths, 19, 19, nullptr, nullptr, table, width);
        code_lengths = table != nullptr ? table : kNoCodeTable;
        cl_bits = static_cast<unsigned>(width);
    }

    std::uint32_t i = decoded ? total : 0;
    std::uint16_t previous = 0;
    while (i < total) {
        h.Gather(cl_bits);
        const HuffmanEntry* t = code_lengths + (h.Bits() & BitMask[cl_bits]);
        if (t->Bits > h.Count()) {
            h.Commit();
            ReportEntryError(component, kMsgBadBlock);
            return false;
        }
        // The unused half of a one-code code-length code holds no length.
        if (t->Op == kInvalidOp) h.Raise(kMsgIncompleteCodeSet);
        h.Drop(t->Bits);
        const std::uint16_t value = t->Value;
        if (value < 16) {
            lengths[i++] = value;
            previous = value;
            continue;
        }
        std::uint32_t repeat;
        std::uint16_t fill;
        if (value == 16) {
            if (!h.Ensure(2)) return false;
            repeat = 3 + static_cast<std::uint32_t>(h.Bits() & 3);
            h.Drop(2);
            fill = previous;
        } else if (value == 17) {
            if (!h.Ensure(3)) return false;
            repeat = 3 + static_cast<std::uint32_t>(h.Bits() & 7);
            h.Drop(3);
            fill = 0;
            previous = 0;
        } else {
            if (!h.Ensure(7)) return false;
            repeat = 11 + static_cast<std::uint32_t>(h.Bits() & 0x7F);
            h.Drop(7);
            fill = 0;
            previous = 0;
        }
        if (i + repeat > total) h.Raise(kMsgIncompleteCodeSet);
        while (repeat-- > 0) lengths[i++] = fill;
    }
    h.Commit();
    FreeHuffmanTables();

    // Judged now, built when the careful way needs them.
    if (CheckCodeLengths(lengths, nl) != 0) RaiseEntryError(component, kMsgIncompleteCodeSet);
    if (CheckCodeLengths(lengths + nl, nd) != 0) RaiseEntryError(component, kMsgIncompleteCodeSet);
    CarefulTables careful;
    careful.lengths = lengths;
    careful.literal_count = nl;
    careful.distance_count = nd;
    const std::uint32_t* fast_literal = nullptr;
    const std::uint32_t* fast_distance = nullptr;
    if (fast_path_enabled) {
        InflateWorkspace& space = *AwkGlobals.InflateSpace;
        BuildFastTable(lengths, nl, 257, LengthBase, LengthExtraBits, kFastLiteralBits, space.LiteralTable,
                       kFastLiteralSlots);
        BuildFastTable(lengths + nl, nd, 0, DistanceBase, DistanceExtraBits, kFastDistanceBits, space.DistanceTable,
                       kFastDistanceSlots);
        fast_literal = space.LiteralTable;
        fast_distance = space.DistanceTable;
    }
    if (DecodeCodes(component, careful, fast_literal, fast_distance)) CodesStopped(component, kMsgIncompleteCodeSet);
    FreeHuffmanTables();
    return true;
}

bool InflateBlock(TZipCommon& component, bool& last) {
    if (!Ensure(component, 1)) return false;
    last = (G.BitBuffer & 1) != 0;
    Drop(1);
    if (!Ensure(component, 2)) return false;
    const unsigned type = static_cast<unsigned>(G.BitBuffer & 3);
    Drop(2);
    switch (type) {
        case 0:
            return InflateStored(component);
        case 1:
            return InflateFixed(component);
        case 2:
            return InflateDynamic(component);
        default:
            RaiseEntryError(component, kMsgBadBlock);
    }
}

void Inflate(TZipCommon& component) {
    auto& g = AwkGlobals;
    g.FixedLiteralTable = nullptr;
    g.FixedDistanceTable = nullptr;
    g.WindowPos = 0;
    g.BitBuffer = 0;
    g.BitCount = 0;
    WorkspaceRelease release;
    g.BlockWindowStart = kFirst;
    g.BlockWindowPos = kFirst;
    try {
        g.InflateSpace.reset(new (std::nothrow) InflateWorkspace);
        if (!g.InflateSpace) RaiseEntryError(component, kMsgOutOfMemory);
        g.InflateBase = g.InflateSpace->Window;
        g.InflateInStream = false;
        std::memset(g.InflateSpace->Window, 0, kInflateHistory);
        bool last = false;
        while (InflateBlock(component, last) && !last && !component.Cancel) {
        }
        FreeHuffmanTables();
        if (!component.Cancel) ReportEntryProgress(100);
    } catch (const E_RAISE&) {
        // Its OnError has fired; DecodeEntry releases the tables.
    }
}

}  // namespace unzip
