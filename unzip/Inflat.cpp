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

#include "unzip/AwkMain.h"
#include "unzip/err_msgs.h"
#include "unzip/inflate_tables.h"
#include "unzip/crc32.h"
#include "unzip/entry_io.h"

namespace unzip {
namespace {

constexpr std::uint32_t kWindow = static_cast<std::uint32_t>(kWindowSize);

// The fast loop refills with one unaligned 8-byte load and then holds at least
// 56 bits. One length/distance pair needs at most 15 + 5 + 15 + 13 = 48 bits,
// so a whole pair decodes without a bit request.
constexpr unsigned kRefillBits = 56;
constexpr std::ptrdiff_t kRefillBytes = 8;

bool fast_path_enabled = true;

// The table of a code with no symbols at all: every look-up is invalid.
const HuffmanEntry kNoCodeTable[1] = {HuffmanEntry{kInvalidOp, 0, 0, nullptr}};

// Tables the fast loop decodes with: the same codes, wider first levels and
// no end-of-block boundary, so that fewer codes need a sub-table. The fixed
// pair lives as long as the fixed tables (until FreeHuffmanTables).
constexpr std::int32_t kFastLiteralWidth = 10;
constexpr std::int32_t kFastDistanceWidth = 8;
constexpr std::uint32_t kNoBoundary = 16;

struct FastTables {
    const HuffmanEntry* literal = nullptr;
    const HuffmanEntry* distance = nullptr;
    std::int32_t literal_width = 0;
    std::int32_t distance_width = 0;
};

// The decode state is reader-wide (AwkGbls.h): the bit buffer, the block's
// window position, the fixed tables.
TAwkGlobals& G = AwkGlobals;

void ForgetFixedFastTables() {
    G.FixedFastLiteralTable = nullptr;
    G.FixedFastDistanceTable = nullptr;
    G.FixedFastLiteralWidth = 0;
    G.FixedFastDistanceWidth = 0;
}

std::uint8_t* Window() { return AwkGlobals.OutputWindow.get(); }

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

// Writes the full window and folds it into RunningCrc. On a refusal 25136 is
// reported and WindowPos set to 0 (the bytes not yet written are dropped).
bool FlushFullWindow(TZipCommon& c) {
    auto& g = AwkGlobals;
    if (!WriteOutputBlock(Window(), kWindowSize)) {
        ReportEntryError(c, kMsgWriteError);
        g.WindowPos = 0;
        return false;
    }
    UpdateCrc32(Window(), kWindow, g.RunningCrc);
    G.BlockWindowPos = 0;
    g.WindowPos = 0;
    return true;
}

// Copies m bytes from window position src to position w as a byte-by-byte
// forward copy would: a source that overlaps its own output repeats the
// pattern. Neither range crosses the end of the window.
inline void CopyPiece(std::uint8_t* window, std::uint32_t w, std::uint32_t src, std::uint32_t m) {
    std::uint8_t* out = window + w;
    const std::uint8_t* from = window + src;
    if (src == w) return;  // a distance of 32768: each byte is copied onto itself
    if (src < w && w - src < 8) {
        // A source close behind: the copy repeats a short pattern.
        if (w - src == 1) {
            std::memset(out, *from, m);
        } else {
            while (m-- > 0) *out++ = *from++;
        }
        return;
    }
    if (src > w && src - w < 8) {
        // The source lies just ahead, in bytes of the previous window cycle;
        // a forward copy reads each byte before it could overwrite it.
        std::memmove(out, from, m);
        return;
    }
    // Source and destination at least 8 bytes apart, either way: eight bytes
    // at a time, each read made before any write that could reach it, so
    // the chunks see what single bytes would. The last chunk ends exactly at
    // the end of the piece, rewriting some bytes with the values they already
    // hold. Nothing is written past the piece: the window bytes there are
    // still history.
    if (m >= 8) {
        std::uint32_t done = 0;
        while (m - done > 8) {
            std::memcpy(out + done, from + done, 8);
            done += 8;
        }
        std::memcpy(out + m - 8, from + m - 8, 8);
    } else if (m >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + m - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + m - 4, &tail, 4);
    } else {
        while (m-- > 0) *out++ = *from++;
    }
}

// Copies n bytes from window position src in pieces that never cross the end
// of the window on either side, writing the window when the destination
// reaches its end. False when that write failed.
bool CopyMatch(TZipCommon& c, std::uint32_t src, std::uint32_t n) {
    std::uint8_t* window = Window();
    do {
        src &= kWindow - 1;
        std::uint32_t m = kWindow - std::max(src, G.BlockWindowPos);
        if (m > n) m = n;
        n -= m;
        CopyPiece(window, G.BlockWindowPos, src, m);
        G.BlockWindowPos += m;
        src += m;
        if (G.BlockWindowPos == kWindow && !FlushFullWindow(c)) return false;
    } while (n > 0);
    return true;
}

// ---------------------------------------------------------------------------
// Bulk input of the fast ways.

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

// ---------------------------------------------------------------------------
// The codes of a block.

enum class Stop {
    kCareful,     // the careful way must take the next code
    kEndOfBlock,  // the end-of-block code was taken
    kFlush,       // a literal filled the window, which must be written
    kCopy,        // a pair must be copied with CopyMatch (it reaches the window's end)
};

struct PendingCopy {
    std::uint32_t src = 0;
    std::uint32_t n = 0;
};

// Decodes codes while at least 8 silent bytes are buffered. Leaves the bit
// buffer and block window position in AwkGlobals and counts the bytes it took.
Stop FastCodes(TZipCommon& c, const HuffmanEntry* tl, const HuffmanEntry* td, unsigned bl, unsigned bd,
               PendingCopy& pending) {
    const std::int32_t silent = SilentBytes(c);
    if (silent < kRefillBytes) return Stop::kCareful;
    const std::uint8_t* const start = AwkGlobals.InputBuffer.get() + AwkGlobals.InputPos;
    const std::uint8_t* in = start;
    const std::uint8_t* const in_end = start + silent;
    std::uint8_t* const window = Window();
    std::uint64_t b = G.BitBuffer;
    unsigned k = G.BitCount;
    std::uint32_t w = G.BlockWindowPos;
    const std::uint64_t ml = BitMask[bl];
    const std::uint64_t md = BitMask[bd];
    Stop stop = Stop::kCareful;

    while (in_end - in >= kRefillBytes) {
        // Bits above k are stream bits too (the load covers bytes not yet
        // counted), so or-ing the same bytes in again leaves them unchanged.
        b |= Load64(in) << k;
        in += (63 - k) >> 3;
        k |= kRefillBits;
        const std::uint64_t b_start = b;
        const unsigned k_start = k;

        const HuffmanEntry* t = tl + (b & ml);
        unsigned e = t->Op;
        // Literals: up to three per refill, since one takes at most 15 bits
        // and the refill left at least 56.
        if (e == kLiteralOp) {
            b >>= t->Bits;
            k -= t->Bits;
            window[w++] = static_cast<std::uint8_t>(t->Value);
            if (w == kWindow) {
                stop = Stop::kFlush;
                break;
            }
            t = tl + (b & ml);
            if (t->Op != kLiteralOp) continue;
            b >>= t->Bits;
            k -= t->Bits;
            window[w++] = static_cast<std::uint8_t>(t->Value);
            if (w == kWindow) {
                stop = Stop::kFlush;
                break;
            }
            t = tl + (b & ml);
            if (t->Op != kLiteralOp) continue;
            b >>= t->Bits;
            k -= t->Bits;
            window[w++] = static_cast<std::uint8_t>(t->Value);
            if (w == kWindow) {
                stop = Stop::kFlush;
                break;
            }
            continue;
        }
        while (e > kLiteralOp) {
            if (e == kInvalidOp) goto careful;
            b >>= t->Bits;
            k -= t->Bits;
            e -= 16;
            t = t->Next + (b & BitMask[e]);
            e = t->Op;
        }
        b >>= t->Bits;
        k -= t->Bits;
        if (e == kLiteralOp) {
            window[w++] = static_cast<std::uint8_t>(t->Value);
            if (w == kWindow) {
                stop = Stop::kFlush;
                break;
            }
            continue;
        }
        if (e == kEndOfBlockOp) {
            stop = Stop::kEndOfBlock;
            break;
        }
        {
            const std::uint32_t n = t->Value + static_cast<std::uint32_t>(b & BitMask[e]);
            b >>= e;
            k -= e;
            t = td + (b & md);
            e = t->Op;
            while (e > kLiteralOp) {
                if (e == kInvalidOp) goto careful;
                b >>= t->Bits;
                k -= t->Bits;
                e -= 16;
                t = t->Next + (b & BitMask[e]);
                e = t->Op;
            }
            b >>= t->Bits;
            k -= t->Bits;
            const std::uint32_t distance = t->Value + static_cast<std::uint32_t>(b & BitMask[e]);
            b >>= e;
            k -= e;
            const std::uint32_t src = (w - distance) & (kWindow - 1);
            if (w + n >= kWindow) {
                pending.src = src;
                pending.n = n;
                stop = Stop::kCopy;
                break;
            }
            // The same pieces as CopyMatch: a source that wraps is split at
            // the end of the window; the destination does not reach it.
            if (src + n <= kWindow) {
                CopyPiece(window, w, src, n);
            } else {
                const std::uint32_t first = kWindow - src;
                CopyPiece(window, w, src, first);
                CopyPiece(window, w + first, 0, n - first);
            }
            w += n;
        }
        continue;
    careful:
        // An invalid code: the careful way takes the same code again and
        // ends the block as the byte-at-a-time decoder does.
        b = b_start;
        k = k_start;
        break;
    }

    TakeInputBytes(c, static_cast<std::int32_t>(in - start));
    G.BitBuffer = k < 64 ? b & ((std::uint64_t{1} << k) - 1) : b;
    G.BitCount = k;
    G.BlockWindowPos = w;
    return stop;
}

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
        if (G.BlockWindowPos == kWindow && !FlushFullWindow(c)) return Step::kFailed;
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
    const std::uint16_t src = static_cast<std::uint16_t>(G.BlockWindowPos - t->Value - (G.BitBuffer & BitMask[e]));
    Drop(e);
    return CopyMatch(c, src, n) ? Step::kNext : Step::kFailed;
}

// The block has ended normally: its bytes are the window's to write.
void EndBlock() { G.WindowPos = static_cast<std::int32_t>(G.BlockWindowPos); }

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

// Stores one byte of a stored block, writing the window when it is full.
inline void StoreStoredByte(TZipCommon& c, std::uint8_t byte) {
    Window()[G.BlockWindowPos++] = byte;
    if (G.BlockWindowPos == kWindow) {
        if (!WriteOutputBlock(Window(), kWindowSize)) RaiseEntryError(c, kMsgWriteError);
        UpdateCrc32(Window(), kWindow, AwkGlobals.RunningCrc);
        G.BlockWindowPos = 0;
        AwkGlobals.WindowPos = 0;
    }
}

}  // namespace

void SetInflateFastPath(bool enabled) { fast_path_enabled = enabled; }
bool InflateFastPath() { return fast_path_enabled; }

void FreeHuffmanTables() {
    if (AwkGlobals.HuffmanTableList) AwkGlobals.HuffmanTableList->clear();
    AwkGlobals.FixedLiteralTable = nullptr;
    AwkGlobals.FixedDistanceTable = nullptr;
    ForgetFixedFastTables();
}

namespace {

// Builds the fast loop's pair for lengths that have passed the checks of the
// careful tables (so the results are those of the careful builds).
FastTables BuildFastTables(TZipCommon& component, const std::uint16_t* lengths, std::uint32_t nl,
                           const std::uint16_t* distance_lengths, std::uint32_t nd) {
    FastTables fast;
    if (!fast_path_enabled) return fast;
    HuffmanEntry* table = nullptr;
    std::int32_t width = kFastLiteralWidth;
    BuildHuffmanTableEndingAt(component, lengths, nl, 257, LengthBase, LengthExtraBits, table, width, kNoBoundary);
    fast.literal = table;
    fast.literal_width = width;
    table = nullptr;
    width = kFastDistanceWidth;
    BuildHuffmanTableEndingAt(component, distance_lengths, nd, 0, DistanceBase, DistanceExtraBits, table, width,
                              kNoBoundary);
    fast.distance = table;
    fast.distance_width = width;
    return fast;
}

// InflateCodes with the careful tables (tl, td, bl, bd) and the fast loop's.
bool DecodeCodes(TZipCommon& component, const HuffmanEntry* tl, const HuffmanEntry* td, std::int32_t bl,
                 std::int32_t bd, FastTables fast) {
    // A code with no symbols has no table; every look-up in it is invalid.
    if (tl == nullptr) {
        tl = kNoCodeTable;
        bl = 0;
    }
    if (td == nullptr) {
        td = kNoCodeTable;
        bd = 0;
    }
    if (fast.literal == nullptr) {
        fast.literal = tl;
        fast.literal_width = bl;
    }
    if (fast.distance == nullptr) {
        fast.distance = td;
        fast.distance_width = bd;
    }
    const unsigned lit_bits = static_cast<unsigned>(bl);
    const unsigned dist_bits = static_cast<unsigned>(bd);
    for (;;) {
        PendingCopy pending;
        switch (FastCodes(component, fast.literal, fast.distance, static_cast<unsigned>(fast.literal_width),
                          static_cast<unsigned>(fast.distance_width), pending)) {
            case Stop::kEndOfBlock:
                EndBlock();
                return false;
            case Stop::kFlush:
                if (!FlushFullWindow(component)) return true;
                continue;
            case Stop::kCopy:
                if (!CopyMatch(component, pending.src, pending.n)) return true;
                continue;
            case Stop::kCareful:
                break;
        }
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

}  // namespace

bool InflateCodes(TZipCommon& component, const HuffmanEntry* tl, const HuffmanEntry* td, std::int32_t bl,
                  std::int32_t bd) {
    return DecodeCodes(component, tl, td, bl, bd, FastTables{});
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
        G.BlockWindowPos = 0;
        ReportEntryError(component, kMsgBadBlock);
        component.SetCancel(true);
    } else {
        Drop(16);
    }

    std::uint32_t left = length;
    while (left > 0) {
        if (G.BitCount >= 8) {
            StoreStoredByte(component, static_cast<std::uint8_t>(G.BitBuffer));
            Drop(8);
            --left;
            continue;
        }
        // The bit buffer is empty here (stored data is byte-aligned).
        const std::int32_t silent = SilentBytes(component);
        if (silent > 0) {
            const std::uint32_t chunk =
                std::min({left, static_cast<std::uint32_t>(silent), kWindow - G.BlockWindowPos});
            std::memcpy(Window() + G.BlockWindowPos, AwkGlobals.InputBuffer.get() + AwkGlobals.InputPos, chunk);
            TakeInputBytes(component, static_cast<std::int32_t>(chunk));
            left -= chunk;
            G.BlockWindowPos += chunk - 1;
            // The last byte goes through StoreStoredByte, which writes a full window.
            StoreStoredByte(component, Window()[G.BlockWindowPos]);
            continue;
        }
        if (!Ensure(component, 8)) return false;
        StoreStoredByte(component, static_cast<std::uint8_t>(G.BitBuffer));
        Drop(8);
        --left;
    }
    EndBlock();
    return true;
}

bool InflateFixed(TZipCommon& component) {
    auto& g = AwkGlobals;
    if (g.FixedLiteralTable == nullptr) {
        std::uint16_t lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        std::int32_t width = 7;
        HuffmanEntry* literal = nullptr;
        if (BuildHuffmanTable(component, lengths, 288, 257, LengthBase, LengthExtraBits, literal, width) != 0) {
            g.FixedLiteralTable = nullptr;
            RaiseEntryError(component, kMsgIncompleteCodeSet);
        }
        g.FixedLiteralTable = literal;
        g.FixedLiteralWidth = width;
        std::uint16_t distance_lengths[30];
        std::fill(distance_lengths, distance_lengths + 30, 5);
        width = 5;
        HuffmanEntry* distance = nullptr;
        if (BuildHuffmanTable(component, distance_lengths, 30, 0, DistanceBase, DistanceExtraBits, distance, width) == 2)
            RaiseEntryError(component, kMsgIncompleteCodeSet);
        g.FixedDistanceTable = distance;
        g.FixedDistanceWidth = width;
        const FastTables fast = BuildFastTables(component, lengths, 288, distance_lengths, 30);
        g.FixedFastLiteralTable = fast.literal;
        g.FixedFastLiteralWidth = fast.literal_width;
        g.FixedFastDistanceTable = fast.distance;
        g.FixedFastDistanceWidth = fast.distance_width;
    }
    if (DecodeCodes(component, g.FixedLiteralTable, g.FixedDistanceTable, g.FixedLiteralWidth, g.FixedDistanceWidth,
                    FastTables{g.FixedFastLiteralTable, g.FixedFastDistanceTable, g.FixedFastLiteralWidth,
                               g.FixedFastDistanceWidth}))
        RaiseEntryError(component, kMsgBadBlock);
    return true;
}

bool InflateDynamic(TZipCommon& component) {
    if (!Ensure(component, 5)) return false;
    const std::uint32_t nl = 257 + static_cast<std::uint32_t>(G.BitBuffer & 0x1F);
    Drop(5);
    if (!Ensure(component, 5)) return false;
    const std::uint32_t nd = 1 + static_cast<std::uint32_t>(G.BitBuffer & 0x1F);
    Drop(5);
    if (!Ensure(component, 4)) return false;
    const std::uint32_t nb = 4 + static_cast<std::uint32_t>(G.BitBuffer & 0x0F);
    Drop(4);

    std::uint16_t lengths[320] = {};
    for (std::uint32_t j = 0; j < nb; ++j) {
        if (!Ensure(component, 3)) return false;
        lengths[CodeLengthOrder[j]] = static_cast<std::uint16_t>(G.BitBuffer & 7);
        Drop(3);
    }
    for (std::uint32_t j = nb; j < 19; ++j) lengths[CodeLengthOrder[j]] = 0;

    std::int32_t width = 7;
    HuffmanEntry* table = nullptr;
    if (BuildHuffmanTable(component, lengths, 19, 19, nullptr, nullptr, table, width) != 0)
        RaiseEntryError(component, kMsgIncompleteCodeSet);
    const HuffmanEntry* code_lengths = table != nullptr ? table : kNoCodeTable;
    const unsigned cl_bits = static_cast<unsigned>(width);

    const std::uint32_t total = nl + nd;
    std::uint32_t i = 0;
    std::uint16_t previous = 0;
    while (i < total) {
        Gather(component, cl_bits);
        const HuffmanEntry* t = code_lengths + (G.BitBuffer & BitMask[cl_bits]);
        if (t->Bits > G.BitCount) {
            ReportEntryError(component, kMsgBadBlock);
            return false;
        }
        // The unused half of a one-code code-length code holds no length.
        if (t->Op == kInvalidOp) RaiseEntryError(component, kMsgIncompleteCodeSet);
        Drop(t->Bits);
        const std::uint16_t value = t->Value;
        if (value < 16) {
            lengths[i++] = value;
            previous = value;
            continue;
        }
        std::uint32_t repeat;
        std::uint16_t fill;
        if (value == 16) {
            if (!Ensure(component, 2)) return false;
            repeat = 3 + static_cast<std::uint32_t>(G.BitBuffer & 3);
            Drop(2);
            fill = previous;
        } else if (value == 17) {
            if (!Ensure(component, 3)) return false;
            repeat = 3 + static_cast<std::uint32_t>(G.BitBuffer & 7);
            Drop(3);
            fill = 0;
            previous = 0;
        } else {
            if (!Ensure(component, 7)) return false;
            repeat = 11 + static_cast<std::uint32_t>(G.BitBuffer & 0x7F);
            Drop(7);
            fill = 0;
            previous = 0;
        }
        if (i + repeat > total) RaiseEntryError(component, kMsgIncompleteCodeSet);
        while (repeat-- > 0) lengths[i++] = fill;
    }
    FreeHuffmanTables();

    HuffmanEntry* literal = nullptr;
    std::int32_t bl = 9;
    if (BuildHuffmanTable(component, lengths, nl, 257, LengthBase, LengthExtraBits, literal, bl) != 0)
        RaiseEntryError(component, kMsgIncompleteCodeSet);
    HuffmanEntry* distance = nullptr;
    std::int32_t bd = 6;
    if (BuildHuffmanTable(component, lengths + nl, nd, 0, DistanceBase, DistanceExtraBits, distance, bd) != 0)
        RaiseEntryError(component, kMsgIncompleteCodeSet);
    const FastTables fast = BuildFastTables(component, lengths, nl, lengths + nl, nd);
    if (DecodeCodes(component, literal, distance, bl, bd, fast)) RaiseEntryError(component, kMsgIncompleteCodeSet);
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
    ForgetFixedFastTables();
    g.WindowPos = 0;
    g.BitBuffer = 0;
    g.BitCount = 0;
    G.BlockWindowPos = 0;
    try {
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
