// The CRC-32 of the ZIP format (reflected polynomial 0xEDB88320) over whole
// output windows, sixteen bytes per step ("slicing by 16"). It gives the same
// register as applying Crc32Byte to every byte in order; inflate folds each
// window it writes into RunningCrc with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unzip {

// crc is the running register (not complemented), as RunningCrc.
void UpdateCrc32Sliced(const std::uint8_t* buffer, std::size_t length, std::uint32_t& crc);

}  // namespace unzip
