// The decoding pipeline: DecodeEntry sets up the reader-wide decode state for
// one entry, dispatches on its compression method and leaves in RunningCrc
// the CRC-32 register over every byte written. Here too is the machinery all
// decoders share: the counted, decrypted byte source, the two bit readers, the
// output window and its flush, the CRC-32 and the progress percentage.
//
// Every decoder reads its input only through ReadCompressedByte (inflate via
// EnsureBits, the others via ReadBits) and writes only through the output
// window (PutOutputByte / FlushOutputWindow, or inflate's own stores into
// AwkGlobals.OutputWindow followed by the same flush steps).
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"

namespace unzip {

class TZipCommon;

// Decodes the current entry: ArchiveHandle is positioned at its first byte of
// compressed data (after the encryption header, whose check has run) and
// CentralRecord holds its method, sizes and CRC. For an encrypted entry the
// compressed size of CentralRecord is lowered by 12 first. Every exception of
// the decoder is absorbed; only a failing final flush (25136) leaves.
void DecodeEntry(TZipCommon& component, bool encrypted);

// The decode state of one entry, as DecodeEntry sets it up before it
// dispatches: both buffers and an empty HuffmanTableList allocated, RunningCrc
// all ones, the counters at 0, the compressed size of CentralRecord lowered by
// 12 for an encrypted entry, CompressedLeft and ProgressStep set. Released
// when the scope ends. DecodeEntry uses it; decoder tests use it to drive a
// decoder or the shared machinery directly.
class EntryDecodeScope {
public:
    EntryDecodeScope(TZipCommon& component, bool encrypted);
    ~EntryDecodeScope();
    EntryDecodeScope(const EntryDecodeScope&) = delete;
    EntryDecodeScope& operator=(const EntryDecodeScope&) = delete;
};

// The next byte of InputBuffer, refilling it (at most the lesser of
// CompressedLeft and 32768 bytes, decrypted in place when the entry is
// encrypted) when it is used up; -1 when the archive yields no more bytes.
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

// Reports 25109 "Bad block" for EnsureBits.
void ReportBitsExhausted(TZipCommon& component);

// Inflate's bit reader. EnsureBits gathers at least n (at most 16) bits into
// buffer; when the data ends first it reports 25109 and returns false.
inline bool EnsureBits(TZipCommon& component, std::uint16_t n, std::uint32_t& buffer, std::uint16_t& count) {
    while (count < n) {
        const std::int32_t b = ReadCompressedByte(component);
        if (b == -1) {
            ReportBitsExhausted(component);
            return false;
        }
        buffer |= static_cast<std::uint32_t>(b) << count;
        count = static_cast<std::uint16_t>(count + 8);
    }
    return true;
}
inline void DropBits(std::uint16_t n, std::uint32_t& buffer, std::uint16_t& count) {
    buffer >>= n;
    count = static_cast<std::uint16_t>(count - n);
}

// The next n bits (least significant first) as an unsigned value, or -1 when
// the data ended before n bits could be gathered. Fetches the next byte as
// soon as the last bit of the current one is taken.
std::int32_t ReadBits(TZipCommon& component, std::uint8_t n);

// Stores b at WindowPos, counts it in OutputCount, and flushes a full window.
void PutOutputByte(TZipCommon& component, std::uint8_t b);
// Writes the WindowPos bytes of OutputWindow through the write routine (raising
// 25136 with OutputName when it refuses them, leaving WindowPos and RunningCrc
// as they were), folds them into RunningCrc and sets WindowPos to 0. The
// window's contents stay in place.
void FlushOutputWindow(TZipCommon& component);

// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320.
extern const std::uint32_t Crc32Table[256];
inline std::uint32_t Crc32Byte(std::uint8_t b, std::uint32_t crc) {
    return Crc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}
// Applies Crc32Byte to length bytes in order; length <= 0 changes nothing.
void UpdateCrc32(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc);

// ProgressPercent := done * 100 / total rounded to nearest, halves to even,
// at most 100; 0 when total < 1.
void ComputePercent(std::int32_t done, std::int32_t total);

// The identifiers the decoders raise or report carry OutputName as FN.
[[noreturn]] void RaiseEntryError(TZipCommon& component, std::int32_t ECode);
void ReportEntryError(TZipCommon& component, std::int32_t ECode);

}  // namespace unzip
