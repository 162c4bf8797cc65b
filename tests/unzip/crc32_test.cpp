// The CRC-32 of the ZIP format: its table, its check value and the block form
// against the byte steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/unzip/zip_test_archives.h"
#include "unzip/crc32.h"

namespace {

TEST(Crc32, TableIsTheReflectedPolynomialRemainder) {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        EXPECT_EQ(unzip::Crc32Table[n], c) << n;
    }
}

TEST(Crc32, CheckValueAndEmptyInput) {
    const std::string text = "123456789";
    std::uint32_t crc = 0xFFFFFFFF;
    unzip::UpdateCrc32(reinterpret_cast<const std::uint8_t*>(text.data()), 9, crc);
    EXPECT_EQ(~crc, 0xCBF43926u);
    const std::uint32_t before = crc;
    unzip::UpdateCrc32(reinterpret_cast<const std::uint8_t*>(text.data()), 0, crc);
    unzip::UpdateCrc32(reinterpret_cast<const std::uint8_t*>(text.data()), -5, crc);
    EXPECT_EQ(crc, before);
}

TEST(Crc32, BlockFormAgreesWithTheByteStepsAtEveryLengthAndOffset) {
    const std::string data = zip_test::RandomBytes(200, 4);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::int32_t length = 0; length <= 100; ++length) {
            std::uint32_t bytewise = 0x1234567u + static_cast<std::uint32_t>(length);
            std::uint32_t block = bytewise;
            const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + offset;
            for (std::int32_t i = 0; i < length; ++i) bytewise = unzip::Crc32Byte(p[i], bytewise);
            unzip::UpdateCrc32(p, length, block);
            EXPECT_EQ(block, bytewise) << offset << " " << length;
        }
    }
}

}  // namespace
