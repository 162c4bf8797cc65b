#include "platform/executable_path.h"

#include <cstdlib>
#include <memory>

namespace platform {

std::string ExecutablePath() {
    // /proc/self/exe is a link to the file the kernel started; resolving it
    // gives that file's real path whatever link the program was started by.
    // realpath allocates as much as the path needs, so a long path is whole.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath("/proc/self/exe", nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace platform
