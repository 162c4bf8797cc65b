/*
 * Checks the conversions between code pages 1251 and 866, Unicode and UTF-8, and the 1251
 * upper-casing. One test compares the committed tables with the generator's output; the others pin
 * known characters, round trips over all 256 byte values and refused input.
 */
#include "platform/codepage.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

using platform::Cp1251ToUnicode;
using platform::UpperCase1251;

TEST(Codepage, CommittedTablesMatchThePythonCodecs) {
    REQUIRE_COMMAND("python3");
    // The script's standard output must equal the committed file byte for byte, so a hand edit of
    // the tables fails here.
    const auto generated = test_support::Run({"python3", (test_support::SourceDir() / "tools/gen_codepages.py").string()});
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    EXPECT_EQ(generated.out, test_support::ReadFile(test_support::SourceDir() / "platform/codepage_tables.inc"));
}

TEST(Codepage, Cp1251KnownLetters) {
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'\u0410');  // А
    EXPECT_EQ(Cp1251ToUnicode(0xFF), U'\u044F');  // я
    EXPECT_EQ(Cp1251ToUnicode(0xA8), U'\u0401');  // Ё
    EXPECT_EQ(Cp1251ToUnicode(0xB8), U'\u0451');  // ё
    EXPECT_EQ(Cp1251ToUnicode(0xB9), U'\u2116');  // №
    EXPECT_EQ(Cp1251ToUnicode(0x88), U'\u20AC');  // €
    EXPECT_EQ(Cp1251ToUnicode(0x98), char32_t{0x98});  // undefined: kept as its C1 control
    EXPECT_EQ(Cp1251ToUnicode('a'), U'a');
}

TEST(Codepage, EveryByteRoundTripsThroughUnicode) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        // A round trip needs each byte to map to a code point of its own; that is why 0x98,
        // undefined in 1251, still has to map to something.
        EXPECT_EQ(platform::UnicodeToCp1251(Cp1251ToUnicode(b)), b) << byte;
        EXPECT_EQ(platform::UnicodeToCp866(platform::Cp866ToUnicode(b)), b) << byte;
    }
}

TEST(Codepage, Utf8Conversions) {
    EXPECT_EQ(platform::Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, world"), "Привет, world");
    // The literal is split before the 5 because a hex escape takes every hex digit that follows,
    // and "\xB95" would be one escape too large for a char.
    EXPECT_EQ(platform::Utf8ToCp1251("Ёлка №5"), std::string("\xA8\xEB\xEA\xE0 \xB9" "5"));
    EXPECT_FALSE(platform::Utf8ToCp1251("日本"));        // not in 1251
    EXPECT_FALSE(platform::Utf8ToCp1251("\xC3"));        // truncated sequence
    EXPECT_FALSE(platform::Utf8ToCp1251("\xC0\xAF"));    // overlong "/"
    EXPECT_FALSE(platform::Utf8ToCp1251("\xED\xA0\x80"));  // surrogate
    // Empty input is a success with an empty result, unlike the refusals above.
    EXPECT_EQ(platform::Utf8ToCp1251(""), std::string());
}

TEST(Codepage, UpperCaseFollows1251Rules) {
    struct Case {
        unsigned char in, out;
    };
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'0', '0'}, {'+', '+'},
        {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8},  // а->А, я->Я, ё->Ё
        {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
        {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF},
        {0xB5, 0xB5},  // micro sign: its upper-case form is not in 1251
        {0xC0, 0xC0}, {0xA8, 0xA8}, {0xB9, 0xB9}, {0x98, 0x98},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperCase1251(c.in), c.out) << int(c.in);
    // Every byte outside the lower-case letters stays as it is.
    int changed = 0;
    for (int byte = 0; byte < 256; ++byte)
        if (UpperCase1251(static_cast<unsigned char>(byte)) != byte) ++changed;
    // The terms are a-z, а-я, ё, and the 14 other pairs listed in the cases from 0x90 to 0xBF; a
    // mapping added to the table by mistake changes the sum.
    EXPECT_EQ(changed, 26 + 32 + 1 + 14);
    EXPECT_EQ(UpperCase1251(std::string_view("ice-cream \xEC\xEE\xF0\xE5")), "ICE-CREAM \xCC\xCE\xD0\xC5");
}

TEST(Codepage, Cp866ToCp1251) {
    // "Привет" in 866, then ё and Ё, then box-drawing signs that 1251 lacks.
    EXPECT_EQ(platform::Cp866ToCp1251("\x8F\xE0\xA8\xA2\xA5\xE2"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(platform::Cp866ToCp1251("\xF1\xF0"), "\xB8\xA8");
    // Line-drawing signs fall back to ASCII look-alikes: horizontal to '-', vertical to '|',
    // corner to '+'.
    EXPECT_EQ(platform::Cp866ToCp1251("\xC4\xB3\xDA"), "-|+");
    EXPECT_EQ(platform::Cp866ToCp1251("DIR/FILE.TXT"), "DIR/FILE.TXT");
}

}  // namespace
