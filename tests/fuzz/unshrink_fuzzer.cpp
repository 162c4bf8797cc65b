// Shrunk data (method 1) of any kind: the whole input is the entry's data.
// Unshrink ends with the data (every code takes at least 9 bits) or when the
// stream limit refuses its output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/legacy_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    legacy_fuzz::Extract(1, 0, static_cast<std::uint32_t>(size), std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
