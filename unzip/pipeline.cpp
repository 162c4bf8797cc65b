#include "unzip/pipeline.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/memory_stream.h"
#include "unzip/AwkMain.h"
#include "unzip/Inflat.h"
#include "unzip/crypt.h"
#include "unzip/entry_io.h"
#include "unzip/err_msgs.h"
#include "unzip/explode.h"
#include "unzip/stored.h"
#include "unzip/unreduce.h"
#include "unzip/unshrink.h"

namespace unzip {

namespace {

TAwkGlobals& G = AwkGlobals;

// Compression methods (PKWARE names).
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodShrunk = 1;
constexpr std::uint16_t kMethodReducedFirst = 2;  // factor 1
constexpr std::uint16_t kMethodReducedLast = 5;   // factor 4
constexpr std::uint16_t kMethodImploded = 6;
constexpr std::uint16_t kMethodDeflated = 8;

std::int32_t CompressedSize(const TZipCommon& component) {
    return static_cast<std::int32_t>(component.CentralRecord.CompressedSize);
}

// Runs a decoder between its set-up and the release of its tables; the
// release runs whatever the decoder's outcome.
template <typename Setup, typename Decode, typename Release>
void RunDecoder(TZipCommon& component, Setup setup, Decode decode, Release release) {
    struct Guard {
        Release release;
        ~Guard() { release(); }
    } guard{release};
    if (setup(component)) decode(component);
}

void Dispatch(TZipCommon& component) {
    const std::uint16_t method = component.CentralRecord.Method;
    if (method == kMethodStored) {
        CopyStored(component);
    } else if (method == kMethodShrunk) {
        RunDecoder(component, UnshrinkSetup, Unshrink, FreeUnshrinkTables);
    } else if (method >= kMethodReducedFirst && method <= kMethodReducedLast) {
        RunDecoder(component, UnreduceSetup, Unreduce, FreeUnreduceTables);
    } else if (method == kMethodImploded) {
        RunDecoder(component, ExplodeSetup, Explode, FreeExplodeTables);
    } else if (method == kMethodDeflated) {
        Inflate(component);
    } else {
        RaiseEntryError(component, kMsgUnsupportedMethod);
    }
}

}  // namespace

EntryDecodeScope::EntryDecodeScope(TZipCommon& component, bool encrypted) {
    G.DecryptInput = encrypted;
    G.InputBuffer = std::make_unique<std::uint8_t[]>(kBufferSize);
    G.OutputWindow = std::make_unique<std::uint8_t[]>(kBufferSize);
    G.HuffmanTableList = std::make_unique<std::vector<HuffmanBlock>>();
    G.RunningCrc = 0xFFFFFFFF;
    G.NeedFirstByte = true;
    G.InputPos = 0;
    G.InputCount = 0;
    G.InputEnded = false;
    G.OutputRefused = false;
    G.OutputCount = 0;
    G.WindowPos = 0;
    // The walk has read and checked the encryption header already.
    if (encrypted) component.CentralRecord.CompressedSize -= kEncryptionHeaderSize;
    component.CompressedLeft = CompressedSize(component);
    // Formed in 64 bits: percent x size overflows 32 bits above about 85 MB
    // at a 25 % step.
    const std::int64_t step =
        static_cast<std::int64_t>(component.ProgressStepPercent) * component.CompressedLeft / 100;
    component.ProgressStep = step >= INT32_MIN && step <= INT32_MAX ? static_cast<std::int32_t>(step) : 0;
    if (component.ProgressStep == 0) component.ProgressStep = component.CompressedLeft;
    G.ProgressCheckLeft = component.CompressedLeft;
}

EntryDecodeScope::~EntryDecodeScope() {
    // No byte source or window is left pointing at released buffers.
    G.InputPos = 0;
    G.InputCount = 0;
    G.WindowPos = 0;
    FreeHuffmanTables();
    G.HuffmanTableList.reset();
    G.InputBuffer.reset();
    G.OutputWindow.reset();
}

namespace {

// Makes room in the caller's stream for the entry's claimed size, so that it
// grows once instead of doubling (and touching new memory) its way up. The
// size comes from the archive, so the room is never more than the stream may
// hold nor more than kReserveAtMost; what is written is not changed.
constexpr std::size_t kReserveAtMost = std::size_t{64} << 20;

void ReserveOutput(const TZipCommon& component) {
    platform::MemoryStream* stream = G.OutputStream;
    if (stream == nullptr) return;
    const std::size_t claimed = std::min<std::size_t>(component.CentralRecord.UncompressedSize, kReserveAtMost);
    stream->Reserve(stream->Position() + claimed);
}

}  // namespace

void DecodeEntry(TZipCommon& component, bool encrypted) {
    // The buffers are released whatever happens, also when the final flush
    // raises. An allocation failure leaves here, before anything is decoded.
    EntryDecodeScope scope(component, encrypted);
    ReserveOutput(component);
    try {
        Dispatch(component);
    } catch (...) {
        // The decoder's failure has been made known through OnError where its
        // site says so; the walk learns the rest from Cancel and the CRC.
    }
    // Writes what the decoder left in the window; a refusal here leaves
    // DecodeEntry (after the releases of the scope). After a refused write
    // the bytes are not offered again: the stream is at its bound, and 25136
    // has been reported once.
    if (!G.OutputRefused) FlushOutputWindow(component);
}

}  // namespace unzip
