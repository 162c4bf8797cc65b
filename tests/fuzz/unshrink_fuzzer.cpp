// Shrunk data (method 1) of any kind: the whole input is the entry's data.
// Unshrink ends with the data (every code takes at least 9 bits) or when the
// stream limit refuses its output. Decoding with string copies from the
// output must give exactly what walking the parent links gives, and partial
// clears from the code sets what clears that look at every entry give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/legacy_fuzz_entry.h"
#include "unzip/unshrink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto size32 = static_cast<std::uint32_t>(size);
    unzip::SetUnshrinkStringCopies(true);
    const auto copied = legacy_fuzz::Extract(1, 0, size32, bytes);
    unzip::SetUnshrinkStringCopies(false);
    const auto walked = legacy_fuzz::Extract(1, 0, size32, bytes);
    unzip::SetUnshrinkClearScans(true);
    const auto scanned = legacy_fuzz::Extract(1, 0, size32, bytes);
    unzip::SetUnshrinkClearScans(false);
    unzip::SetUnshrinkStringCopies(true);
    if (!(copied == walked) || !(scanned == walked)) std::abort();
    return 0;
}
