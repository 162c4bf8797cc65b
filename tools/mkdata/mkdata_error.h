// The one failure of the data compiler: a text that names the file (and line)
// at fault. main() prints it and exits non-zero; nothing half-built is left.
#pragma once

#include <stdexcept>
#include <string>

namespace mkdata {

class MkdataError : public std::runtime_error {
public:
    explicit MkdataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace mkdata
