// The input and output of the entry being decoded, shared by every decoder:
//
//   input   RefillInput and ReadInputByte fill InputBuffer from ArchiveHandle
//           in blocks of at most 32768 bytes, deciphered in place when the
//           entry is encrypted; ReadCompressedByte is the counted byte source
//           (CompressedLeft, progress reports, Cancel) every decoder reads.
//   bits    ReadBits, the bit reader of explode, unshrink and unreduce: least
//           significant bit first, the next byte fetched as soon as the last
//           bit of the current one is taken. Inflate asks for bits only when
//           it holds too few, so it keeps a bit buffer of its own (Inflat.cpp)
//           over the same byte source.
//   output  OutputWindow with PutOutputByte and FlushOutputWindow, which hands
//           each block to the write routine and folds it into RunningCrc.
//   signals ComputePercent and ReportEntryProgress; RaiseEntryError and
//           ReportEntryError, which name the entry being decoded.
//
// The state all of this works on is reader-wide, in AwkGlobals (AwkGbls.h),
// set up for each entry by DecodeEntry (pipeline.h).
//
// The inline forms (ReadCompressedByte, ReadBitsFast, PutOutputByteFast,
// OutputRoom/CommitOutput) handle only the common case, in which they change
// the state exactly as the full routine would, and hand every other case to
// it, so each routine stays the one definition of its behaviour.
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"

namespace unzip {

// --- input ------------------------------------------------------------------

// Reads the next block of the entry's data into InputBuffer: the lesser of
// CompressedLeft and 32768 bytes, 0 when the read fails; InputPos := 0.
// Deciphers it in place when DecryptInput is set.
void RefillInput(TZipCommon& component);
// The same block read into destination (count bytes of room, at least the
// lesser of CompressedLeft and 32768) instead of InputBuffer; returns the
// bytes read, InputCount and InputPos as after RefillInput.
std::int32_t RefillInputInto(TZipCommon& component, std::uint8_t* destination);
// Moves the bytes of InputBuffer not yet taken to its start and reads the
// entry's data that follows them after them, up to 32768 bytes in all, as
// the refills would read it when these bytes are used up: the same bytes in
// the same order, only read sooner (a read that fails then fails at the
// next refill as well). Lets a decoder that takes bytes ahead of need go on
// past the end of a refill.
// True when it read bytes.
bool TopUpInput(TZipCommon& component);

// The next byte of InputBuffer, refilling it when it is used up; -1 when the
// archive yields no more bytes.
std::int32_t ReadInputByte(TZipCommon& component);

// The whole procedure of ReadCompressedByte below: the progress test, Cancel,
// the end of the data, a refill when InputBuffer is used up.
std::int32_t ReadCompressedByteCareful(TZipCommon& component);

// The next compressed byte of the entry, already decrypted, 0..255, or -1 once
// the entry's data has ended (or Cancel is set). Reports progress whenever the
// bytes left reach a multiple of ProgressStep.
//
// Fast path, inline for the decoders' inner loops. ProgressCheckLeft is the
// multiple of ProgressStep below CompressedLeft at which the next report is
// due; while CompressedLeft lies strictly above it and at most one step above
// (it may also have been raised by a decoder handing bytes back), no report
// can be due and CompressedLeft >= 1. With Cancel clear and a byte left in
// InputBuffer the careful procedure would then do exactly this.
inline std::int32_t ReadCompressedByte(TZipCommon& component) {
    TAwkGlobals& g = AwkGlobals;
    const std::uint32_t above = static_cast<std::uint32_t>(component.CompressedLeft) -
                                static_cast<std::uint32_t>(g.ProgressCheckLeft) - 1u;
    if (component.ProgressStep > 0 && above < static_cast<std::uint32_t>(component.ProgressStep) &&
        !component.Cancel && g.InputPos < g.InputCount) {
        --component.CompressedLeft;
        return g.InputBuffer[g.InputPos++];
    }
    return ReadCompressedByteCareful(component);
}

// How many bytes a decoder may take straight from InputBuffer, ahead of
// need, without any call of ReadCompressedByte being missed by an observer:
// none while Cancel is set, and never the byte whose reading reports
// progress (the one read when CompressedLeft is a multiple of ProgressStep).
std::int32_t SilentInputBytes(const TZipCommon& component);
// Counts count bytes taken straight from InputBuffer as read.
inline void TakeInputBytes(TZipCommon& component, std::int32_t count) {
    AwkGlobals.InputPos = static_cast<std::uint16_t>(AwkGlobals.InputPos + count);
    component.CompressedLeft -= count;
}

// --- bits -------------------------------------------------------------------

// The next n bits (least significant first) as an unsigned value, or -1 when
// the data ended before n bits could be gathered. Fetches the next byte as
// soon as the last bit of the current one is taken.
std::int32_t ReadBits(TZipCommon& component, std::uint8_t n);

// Bit requests that need no observer: PeekBits tells whether the next n bits
// (n <= 16) can be taken without any call of ReadCompressedByte that an
// observer could see (entry_io.h above: SilentInputBytes), that is, with the
// entry's first byte fetched, the data not ended, and every byte that taking
// them fetches (including the byte fetched when the last bit of one is taken)
// already in InputBuffer and before the next progress report; if so it gives
// them, least significant first. SkipBits(m), for m no more than a successful
// peek's n, then changes the state exactly as ReadBits(m) would.
inline bool PeekBits(const TZipCommon& component, unsigned n, std::uint32_t& bits) {
    const TAwkGlobals& g = AwkGlobals;
    if (g.NeedFirstByte || g.LastByteRead == -1) return false;
    // Here 1 <= BitsLeft <= 8. Taking n bits fetches the bytes up to the one
    // after the last bit taken.
    const unsigned left = g.BitsLeft;
    if (n < left) {
        bits = g.BitByte & ((1u << n) - 1u);
        return true;
    }
    const std::int32_t fetches = static_cast<std::int32_t>((n - left) / 8 + 1);
    const std::int32_t above_check = component.CompressedLeft - g.ProgressCheckLeft;
    if (component.ProgressStep <= 0 || component.Cancel || above_check < fetches ||
        above_check > component.ProgressStep || g.InputPos + fetches > g.InputCount)
        return false;
    const std::uint8_t* next = g.InputBuffer.get() + g.InputPos;
    std::uint32_t value = g.BitByte | static_cast<std::uint32_t>(next[0]) << left;
    if (fetches > 1) value |= static_cast<std::uint32_t>(next[1]) << (left + 8);
    if (fetches > 2) value |= static_cast<std::uint32_t>(next[2]) << (left + 16);
    bits = n >= 32 ? value : value & ((1u << n) - 1u);
    return true;
}

inline void SkipBits(TZipCommon& component, unsigned m) {
    TAwkGlobals& g = AwkGlobals;
    const unsigned left = g.BitsLeft;
    if (m < left) {
        g.BitByte = static_cast<std::uint8_t>(g.BitByte >> m);
        g.BitsLeft = static_cast<std::uint8_t>(left - m);
        return;
    }
    const unsigned past = m - left;  // bits taken from the bytes after the current one
    const std::int32_t fetches = static_cast<std::int32_t>(past / 8 + 1);
    const std::uint8_t byte = g.InputBuffer[g.InputPos + fetches - 1];
    g.InputPos = static_cast<std::uint16_t>(g.InputPos + fetches);
    component.CompressedLeft -= fetches;
    g.LastByteRead = byte;
    g.BitByte = static_cast<std::uint8_t>(byte >> (past % 8));
    g.BitsLeft = static_cast<std::uint8_t>(8 - past % 8);
}

// ReadBits(component, n) for n <= 16: the peek and skip above where they
// apply, ReadBits itself elsewhere.
inline std::int32_t ReadBitsFast(TZipCommon& component, std::uint8_t n) {
    std::uint32_t bits;
    if (PeekBits(component, n, bits)) {
        SkipBits(component, n);
        return static_cast<std::int32_t>(bits);
    }
    return ReadBits(component, n);
}

// --- output -----------------------------------------------------------------

// Hands count bytes to the write routine; true when all were written, else
// OutputRefused is set.
bool WriteOutputBlock(const std::uint8_t* buffer, std::int32_t count);

// Stores b at WindowPos, counts it in OutputCount, and flushes a full window.
void PutOutputByte(TZipCommon& component, std::uint8_t b);
// Writes the WindowPos bytes of OutputWindow through the write routine (raising
// 25136 with OutputName when it refuses them, leaving WindowPos and RunningCrc
// as they were), folds them into RunningCrc and sets WindowPos to 0. The
// window's contents stay in place.
void FlushOutputWindow(TZipCommon& component);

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

// Output straight into the caller's stream. Where the write routine is the
// component's own (TStreamWriteRoutine, UnZIP.h) and the caller's stream is
// at its end, StreamRoom gives count writable bytes there, in which a decoder
// may produce bytes that a write would have copied to the same place; none
// otherwise, or when count more bytes would pass the stream's limit (a write
// there must fail as it always has). The stream does not change until
// StreamWritten(n), n no more than the room's count, which then is that write
// and has its verdict (the room being there, it cannot be refused). A later
// StreamRoom may move the room; the bytes produced in it move along. Nothing
// but the reader writes the stream while ExtractToStream runs.
std::uint8_t* StreamRoom(std::int32_t count);
void StreamWritten(std::int32_t count);

// --- progress and errors ----------------------------------------------------

// ProgressPercent := done * 100 / total rounded to nearest, halves to even,
// at most 100; 0 when total < 1.
void ComputePercent(std::int32_t done, std::int32_t total);
// Hands percent to the progress routine (OnProgress, then waiting messages).
void ReportEntryProgress(std::uint8_t percent);

// The identifiers the decoders raise or report carry OutputName as FN.
[[noreturn]] void RaiseEntryError(TZipCommon& component, std::int32_t ECode);
void ReportEntryError(TZipCommon& component, std::int32_t ECode);

}  // namespace unzip
