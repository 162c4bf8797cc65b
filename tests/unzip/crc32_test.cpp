// The CRC-32 of the ZIP format: its table, its check value and the block form
// against the byte steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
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

// The form chosen at run time (carry-less multiplication where the processor
// has it, in 512-bit registers where it has those) against the portable form:
// every length up to a few folds of 256 bytes at every alignment, where the
// register folding, the lane folding, the 16-byte steps and the byte tail
// meet, then whole windows.
TEST(Crc32, RunTimeFormAgreesWithThePortableForm) {
    std::cout << "CRC-32 form in use: " << unzip::Crc32FormName() << "\n";
#if defined(__x86_64__)
    if (__builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("pclmul")) {
        EXPECT_STREQ(unzip::Crc32FormName(), "vpclmul");
    } else if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) {
        EXPECT_STREQ(unzip::Crc32FormName(), "clmul");
    }
#endif
    const std::string data = zip_test::RandomBytes(40000, 12);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::int32_t length = 0; length <= 1100; ++length) {
            std::uint32_t chosen = 0xFFFFFFFFu ^ static_cast<std::uint32_t>(length * 2654435761u);
            std::uint32_t portable = chosen;
            unzip::UpdateCrc32(bytes + offset, length, chosen);
            unzip::UpdateCrc32Portable(bytes + offset, length, portable);
            ASSERT_EQ(chosen, portable) << offset << " " << length;
        }
    }
    for (const std::int32_t length : {32768, 32767, 32769 - 16, 39999}) {
        std::uint32_t chosen = 0xFFFFFFFF, portable = 0xFFFFFFFF;
        unzip::UpdateCrc32(bytes + 1, length, chosen);
        unzip::UpdateCrc32Portable(bytes + 1, length, portable);
        EXPECT_EQ(chosen, portable) << length;
    }
    // All zeros and all ones, where a wrong fold constant cannot hide behind
    // random data cancelling out.
    for (const char fill : {'\0', '\xFF'}) {
        const std::string same(1000, fill);
        std::uint32_t chosen = 0xFFFFFFFF, portable = 0xFFFFFFFF;
        unzip::UpdateCrc32(reinterpret_cast<const std::uint8_t*>(same.data()), 1000, chosen);
        unzip::UpdateCrc32Portable(reinterpret_cast<const std::uint8_t*>(same.data()), 1000, portable);
        EXPECT_EQ(chosen, portable) << static_cast<int>(fill);
    }
}

}  // namespace
