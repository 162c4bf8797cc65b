// Text conversions of the compiler: dictionary sources are UTF-8, everything
// the data folder holds is code page 1251 bytes (RTF escapes aside).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mkdata {

// UTF-8 to scalars; nothing when the bytes are not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);

// The 1251 byte of a scalar, or nothing. A table lookup: the compiler converts
// every character of the dictionary, so the linear search of the platform's
// reverse table would dominate its run time.
std::optional<unsigned char> ToCp1251(char32_t scalar);

// One ASCII character that stands in for a scalar code page 1251 lacks: the
// phonetic signs of the transcriptions and accented Latin letters by their
// look-alike, anything else by "?".
char AsciiFallback(char32_t scalar);

// Scalars to 1251, characters the code page lacks by their ASCII fallback.
std::string ToCp1251Lossy(std::u32string_view text);

// Cyrillic letters of the Russian alphabet (А..я, Ё, ё).
bool IsRussianLetter(char32_t c);
bool IsLatinLetter(char32_t c);

}  // namespace mkdata
