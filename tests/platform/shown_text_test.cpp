// Showing the system's bytes: UTF-8 passes, everything else is escaped.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ShownText, WellFormedUtf8PassesAndEveryOtherByteIsEscaped) {
    struct Row {
        const char* description;
        // Built as std::string so that a row can hold a zero byte. The control-byte row needs the
        // s suffix for that, since a plain literal would end at its \0.
        std::string bytes;
        std::string shown;
    };
    // Each byte of a malformed sequence is escaped by itself as \x and two uppercase hex digits:
    // E8 BE before a slash gives \xE8\xBE, and the slash stays. The literal before "b" is split
    // because a hex escape would otherwise take the b as another digit.
    const Row rows[] = {
        {"ASCII", "/home/user/data/page/010.cd", "/home/user/data/page/010.cd"},
        {"Cyrillic, Greek, Japanese, a 4-byte emoji", "\xd0\x97/\xce\x9b/\xe8\xbe\x9e/\xf0\x9f\x93\x96",
         "\xd0\x97/\xce\x9b/\xe8\xbe\x9e/\xf0\x9f\x93\x96"},
        {"bytes 0xFF 0xFE", "a\xff\xfe" "b", "a\\xFF\\xFEb"},
        {"a 1251 word (not UTF-8)", "\xc7\xe0\xe3", "\\xC7\\xE0\\xE3"},
        {"a lone continuation byte", "\x80", "\\x80"},
        {"a sequence cut short at the end", "x\xd0", "x\\xD0"},
        {"a lead followed by ASCII", "\xe8\xbe/", "\\xE8\\xBE/"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"overlong three-byte form", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"the highest scalar", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"control bytes break no line", "a\nb\tc\x7f\0d"s, "a\\x0Ab\\x09c\\x7F\\x00d"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::ShownText(row.bytes), row.shown) << row.description;
}

}  // namespace
