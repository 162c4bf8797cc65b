// Imploded data (method 6) of any kind. Input: one byte whose bits 1 and 2
// are the general-purpose flag (8K window, literal tree), two bytes of
// uncompressed size (little-endian), then the entry's data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/legacy_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto flags = static_cast<std::uint16_t>(data[0] & 0x06);
    const auto uncompressed = static_cast<std::uint32_t>(data[1] | (data[2] << 8));
    legacy_fuzz::Extract(6, flags, uncompressed, std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
    return 0;
}
