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

// --- output -----------------------------------------------------------------

// Hands count bytes to the write routine; true when all were written.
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
