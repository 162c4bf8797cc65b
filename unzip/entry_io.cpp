#include "unzip/entry_io.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/memory_stream.h"
#include "unzip/UnZIP.h"

#include "unzip/crc32.h"
#include "unzip/crypt.h"
#include "unzip/err_msgs.h"

namespace unzip {

namespace {

TAwkGlobals& G = AwkGlobals;

std::int32_t CompressedSize(const TZipCommon& component) {
    return static_cast<std::int32_t>(component.CentralRecord.CompressedSize);
}

// The progress rule of ReadCompressedByte: a report whenever the bytes left
// are a multiple of ProgressStep. A step of 0 (an empty entry of a method
// other than stored) makes no report.
bool ProgressDue(std::int32_t left, std::int32_t step) { return step != 0 && left % step == 0; }

// The next value of CompressedLeft at or below left at which the progress
// rule can hold: the largest multiple of the step not above left. Once
// nothing is left (or for a step that is not positive) every call takes the
// careful way.
std::int32_t NextProgressCheck(std::int32_t left, std::int32_t step) {
    if (left <= 0 || step <= 0) return INT32_MAX;
    return left - left % step;
}

}  // namespace

namespace {

// Reads up to want bytes of the archive into destination; 0 when the read fails.
std::int32_t ReadArchive(TZipCommon& component, std::uint8_t* destination, std::int32_t want) {
    std::size_t got = 0;
    if (want > 0) {
        try {
            got = component.ArchiveHandle.Read(destination, static_cast<std::size_t>(want));
        } catch (const std::exception&) {
            got = 0;  // a failed read is taken as the end of the data
        }
    }
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(got, static_cast<std::size_t>(want)));
    if (G.DecryptInput) DecryptBuffer(destination, count);
    return count;
}

}  // namespace

std::int32_t RefillInputInto(TZipCommon& component, std::uint8_t* destination) {
    const std::int32_t want = std::clamp(component.CompressedLeft, 0, kWindowSize);
    G.InputCount = G.InputEnded ? 0 : ReadArchive(component, destination, want);
    G.InputPos = 0;
    return G.InputCount;
}

void RefillInput(TZipCommon& component) { RefillInputInto(component, G.InputBuffer.get()); }

bool TopUpInput(TZipCommon& component) {
    if (!G.InputBuffer) return false;
    const std::int32_t held = std::max<std::int32_t>(0, G.InputCount - static_cast<std::int32_t>(G.InputPos));
    // CompressedLeft counts the held bytes too; the rest is still in the archive.
    const std::int32_t unread = component.CompressedLeft - held;
    if (unread <= 0 || held >= kWindowSize) return false;
    std::memmove(G.InputBuffer.get(), G.InputBuffer.get() + G.InputPos, static_cast<std::size_t>(held));
    G.InputPos = 0;
    G.InputCount = held;
    if (G.InputEnded) return false;
    const std::int32_t got = ReadArchive(component, G.InputBuffer.get() + held, std::min(unread, kWindowSize - held));
    G.InputCount = held + got;
    // A read that yields nothing ends the data after the bytes held, as the
    // refill after them would have found.
    if (got == 0) G.InputEnded = true;
    return got > 0;
}

std::uint8_t* StreamRoom(std::int32_t count) {
    if (G.OutputStream == nullptr || count < 0 || G.WriteRoutine.target<TStreamWriteRoutine>() == nullptr)
        return nullptr;
    return G.OutputStream->Room(static_cast<std::size_t>(count));
}

void StreamWritten(std::int32_t count) { G.OutputStream->WrittenInPlace(static_cast<std::size_t>(count)); }

std::int32_t ReadInputByte(TZipCommon& component) {
    if (!G.InputBuffer) return -1;
    if (G.InputPos >= G.InputCount) RefillInput(component);
    if (G.InputCount <= 0) {
        component.CompressedLeft = 0;
        G.InputPos = 0;
        return -1;
    }
    return G.InputBuffer[G.InputPos++];
}

std::int32_t ReadCompressedByteCareful(TZipCommon& component) {
    std::int32_t& left = component.CompressedLeft;
    // The progress rule, tested before the byte is taken, on every call.
    if (ProgressDue(left, component.ProgressStep)) {
        const std::int32_t size = CompressedSize(component);
        ComputePercent(size - left, size);
        ReportEntryProgress(G.ProgressPercent);
    }
    if (component.Cancel) left = 0;
    if (left < 1) {
        G.InputCount = 0;
        G.ProgressCheckLeft = INT32_MAX;
        return -1;
    }
    const std::int32_t b = ReadInputByte(component);
    --left;  // after the end of the data ReadInputByte has set it to 0, so -1
    G.ProgressCheckLeft = NextProgressCheck(left, component.ProgressStep);
    return b;
}

std::int32_t SilentInputBytes(const TZipCommon& component) {
    if (component.Cancel || component.ProgressStep <= 0 || component.CompressedLeft <= 0) return 0;
    const std::int32_t before_report = component.CompressedLeft % component.ProgressStep;
    const std::int32_t buffered = G.InputCount - static_cast<std::int32_t>(G.InputPos);
    return std::max<std::int32_t>(0, std::min(before_report, buffered));
}

std::int32_t ReadBits(TZipCommon& component, std::uint8_t n) {
    if (G.NeedFirstByte) {
        const std::int32_t c = ReadCompressedByte(component);
        G.LastByteRead = c;
        if (c == -1) return n > 0 ? -1 : 0;
        G.BitByte = static_cast<std::uint8_t>(c);
        G.BitsLeft = 8;
        G.NeedFirstByte = false;
    }
    std::int32_t remaining = n;
    std::uint32_t value = 0;
    while (remaining > 0 && G.LastByteRead != -1) {
        const std::int32_t take = std::min<std::int32_t>(remaining, G.BitsLeft);
        const std::uint32_t bits = G.BitByte & ((1u << take) - 1u);
        const std::int32_t shift = n - remaining;
        // A value wider than 32 bits keeps its low 32 bits.
        if (shift < 32) value |= bits << shift;
        G.BitByte = static_cast<std::uint8_t>(take >= 8 ? 0 : G.BitByte >> take);
        remaining -= take;
        G.BitsLeft = static_cast<std::uint8_t>(G.BitsLeft - take);
        if (G.BitsLeft == 0) {
            const std::int32_t c = ReadCompressedByte(component);
            G.LastByteRead = c;
            if (c == -1) break;
            G.BitByte = static_cast<std::uint8_t>(c);
            G.BitsLeft = 8;
        }
    }
    return remaining == 0 ? static_cast<std::int32_t>(value) : -1;
}

bool WriteOutputBlock(const std::uint8_t* buffer, std::int32_t count) {
    if (!G.WriteRoutine) return false;
    std::int32_t written = count;
    if (G.WriteRoutine(buffer, written)) return true;
    G.OutputRefused = true;
    return false;
}

void PutOutputByte(TZipCommon& component, std::uint8_t b) {
    if (!G.OutputWindow) return;
    G.OutputWindow[G.WindowPos] = b;
    ++G.WindowPos;
    ++G.OutputCount;
    if (G.WindowPos >= kWindowSize) FlushOutputWindow(component);
}

void FlushOutputWindow(TZipCommon& component) {
    if (G.WindowPos <= 0 || !G.OutputWindow) return;
    const std::int32_t count = std::min(G.WindowPos, kWindowSize);
    if (!WriteOutputBlock(G.OutputWindow.get(), count)) RaiseEntryError(component, kMsgWriteError);
    UpdateCrc32(G.OutputWindow.get(), count, G.RunningCrc);
    G.WindowPos = 0;
}

void ComputePercent(std::int32_t done, std::int32_t total) {
    if (total < 1) {
        G.ProgressPercent = 0;
        return;
    }
    // std::nearbyint rounds halves to the even neighbour in the default
    // rounding mode (12.5 -> 12, 37.5 -> 38).
    double value = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    value = std::clamp(value, 0.0, 100.0);
    G.ProgressPercent = static_cast<std::uint8_t>(value);
}

void ReportEntryProgress(std::uint8_t percent) {
    if (G.ProgressRoutine) G.ProgressRoutine(percent);
}

void RaiseEntryError(TZipCommon& component, std::int32_t ECode) {
    RaiseError(component, component.OutputName, ECode);
}

void ReportEntryError(TZipCommon& component, std::int32_t ECode) {
    ReportError(component, component.OutputName, ECode);
}

}  // namespace unzip
