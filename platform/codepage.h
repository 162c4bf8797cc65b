// Code pages 1251 (Windows Cyrillic) and 866 (DOS Cyrillic): every text of the
// dictionary is 1251 bytes; names stored in ZIP archives are 866 ("OEM") bytes.
// Conversion to Unicode happens only at the edges (Qt display, tool output).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unicode scalar of a 1251 byte. Bytes below 128 are ASCII; the one byte 1251
// leaves undefined (0x98) maps to the C1 control of the same number, as Windows
// does, so that every byte survives a round trip.
char32_t Cp1251ToUnicode(unsigned char byte);
char32_t Cp866ToUnicode(unsigned char byte);

// The 1251 / 866 byte of a Unicode scalar, or nothing when the code page lacks it.
std::optional<unsigned char> UnicodeToCp1251(char32_t scalar);
std::optional<unsigned char> UnicodeToCp866(char32_t scalar);

// 1251 bytes to UTF-8 (always succeeds).
std::string Cp1251ToUtf8(std::string_view bytes);
// UTF-8 to Unicode scalars; nothing when the bytes are not valid UTF-8
// (truncated or overlong forms, surrogates, values past U+10FFFF).
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);
// UTF-8 to 1251 bytes; nothing when the text is not valid UTF-8 or holds a
// character that code page 1251 cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Upper-casing of a query by the 1251 rules: a-z to A-Z, 224-255 to 192-223,
// 184 to 168, and every other lower-case letter of the code page to its
// upper-case form; every other byte stays.
unsigned char UpperCase1251(unsigned char byte);
std::string UpperCase1251(std::string_view bytes);

// 866 bytes to 1251 bytes (Windows' OEM-to-ANSI). Characters 1251 lacks (the
// box-drawing and shading signs) become their nearest ASCII look-alike.
std::string Cp866ToCp1251(std::string_view bytes);

// Appends the UTF-8 form of one scalar (invalid scalars become U+FFFD).
void AppendUtf8(std::string& out, char32_t scalar);

}  // namespace platform
