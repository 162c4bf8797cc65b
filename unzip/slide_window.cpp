#include "unzip/slide_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace unzip {

bool AllocateSlideWindow() {
    AwkGlobals.SlideWindow.reset(new (std::nothrow) std::uint8_t[kSlideWindowBytes]);
    return static_cast<bool>(AwkGlobals.SlideWindow);
}

void ReleaseSlideWindow() { AwkGlobals.SlideWindow.reset(); }

void ResetSlideWindow() {
    std::memset(AwkGlobals.SlideWindow.get(), 0, AwkGlobals.SlideSize);
    AwkGlobals.SlidePos = 0;
    AwkGlobals.UnreduceState = 0;
}

void CopySlideBytes(TZipCommon& component, std::int32_t source, std::int32_t length) {
    TAwkGlobals& g = AwkGlobals;
    std::uint8_t* const window = g.SlideWindow.get();
    const std::int32_t mask = g.SlideSize - 1;
    if (std::uint8_t* out = OutputRoom(length)) {
        std::int32_t pos = g.SlidePos;
        // Neither range wraps and they do not overlap: two block copies.
        if (source + length <= mask + 1 && pos + length <= mask + 1 &&
            (source + length <= pos || pos + length <= source)) {
            std::memcpy(out, window + source, static_cast<std::size_t>(length));
            std::memcpy(window + pos, window + source, static_cast<std::size_t>(length));
            g.SlidePos = static_cast<std::uint16_t>((pos + length) & mask);
            CommitOutput(length);
            return;
        }
        // Otherwise byte by byte, with the positions in locals: the byte
        // stores could alias them.
        for (std::int32_t i = 0; i < length; ++i) {
            const std::uint8_t b = window[source];
            out[i] = b;
            window[pos] = b;
            source = (source + 1) & mask;
            pos = (pos + 1) & mask;
        }
        g.SlidePos = static_cast<std::uint16_t>(pos);
        CommitOutput(length);
        return;
    }
    for (std::int32_t i = 0; i < length; ++i) {
        PutSlideByte(component, window[source]);
        source = (source + 1) & mask;
    }
}

void FillSlideBytes(TZipCommon& component, std::uint8_t b, std::int32_t count) {
    TAwkGlobals& g = AwkGlobals;
    const std::int32_t size = g.SlideSize;
    // The window ends up holding b wherever the fill passes.
    if (count >= size) {
        std::memset(g.SlideWindow.get(), b, static_cast<std::size_t>(size));
        g.SlidePos = static_cast<std::uint16_t>((g.SlidePos + static_cast<std::uint32_t>(count)) & static_cast<std::uint32_t>(size - 1));
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            g.SlideWindow[g.SlidePos] = b;
            g.SlidePos = static_cast<std::uint16_t>((g.SlidePos + 1) & (size - 1));
        }
    }
    // The output in runs up to the window's end, each full window written as
    // PutOutputByte writes it.
    while (count > 0) {
        if (!g.OutputWindow) return;
        const std::int32_t run = std::min(count, kWindowSize - g.WindowPos);
        std::memset(g.OutputWindow.get() + g.WindowPos, b, static_cast<std::size_t>(run));
        g.WindowPos += run;
        g.OutputCount += run;
        count -= run;
        if (g.WindowPos >= kWindowSize) FlushOutputWindow(component);
    }
}

}  // namespace unzip
