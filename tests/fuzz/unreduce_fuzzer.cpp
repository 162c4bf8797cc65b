// Reduced data (methods 2 to 5) of any kind. Input: one byte whose low two
// bits are the factor less one, two bytes of uncompressed size
// (little-endian), then the entry's data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/legacy_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto method = static_cast<std::uint16_t>(2 + (data[0] & 0x03));
    const auto uncompressed = static_cast<std::uint32_t>(data[1] | (data[2] << 8));
    legacy_fuzz::Extract(method, 0, uncompressed, std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
    return 0;
}
