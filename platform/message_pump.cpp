/*
 * Holds one replaceable callback for the whole process and reads a monotonic clock.
 */
#include "platform/message_pump.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

std::function<void()>& Pump() {
    static std::function<void()> pump;
    return pump;
}

}  // namespace

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

void ProcessMessages() {
    // Calling an empty std::function would throw std::bad_function_call.
    if (Pump()) Pump()();
}

std::uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Unsigned subtraction of two counts stays right across one wrap: 5 - 4294967290 gives 11.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace platform
