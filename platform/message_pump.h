// Processing of waiting window messages during long work (the archive reader
// calls it at the start of each walk and at each progress report), and the
// millisecond tick counter. The application sets the pump to
// QCoreApplication::processEvents; everywhere else it does nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

void SetMessagePump(std::function<void()> pump);
void ProcessMessages();

// Milliseconds since an arbitrary start; wraps around like a 32-bit tick count.
std::uint32_t TickCount();

}  // namespace platform
