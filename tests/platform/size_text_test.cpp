/*
 * Runs a table of texts through platform::ParseSize, which must accept plain decimal digits alone
 * and give no value for anything else.
 */
#include "platform/size_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ParseSize, DecimalDigitsOnly) {
    struct Case {
        std::string text;
        std::optional<std::size_t> expected;
    };
    // The 20-digit row would still fit in 64 bits (maximum 18446744073709551615), so it pins a
    // limit on length, not on overflow.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"1048576", 1048576},
        {"0012", 12},                                    // leading zeros are digits
        {"9999999999999999999", 9999999999999999999ull},  // 19 digits, the longest
        {"", std::nullopt},
        {"10000000000000000000", std::nullopt},  // 20 digits
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1k", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    // The quotes make the empty and space-padded texts visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(platform::ParseSize(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
