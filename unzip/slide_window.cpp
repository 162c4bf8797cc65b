#include "unzip/slide_window.h"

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

}  // namespace unzip
