// Text conversions of the compiler: dictionary sources are UTF-8, everything
// the data folder holds is code page 1251 bytes (RTF escapes aside).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mkdata {

// One ASCII character that stands in for a scalar code page 1251 lacks: the
// phonetic signs of the transcriptions and accented Latin letters by their
// look-alike, anything else by "?".
char AsciiFallback(char32_t scalar);

// Scalars to 1251, characters the code page lacks by their ASCII fallback.
std::string ToCp1251Lossy(std::u32string_view text);

// Cyrillic letters of the Russian alphabet (А..я, Ё, ё).
bool IsRussianLetter(char32_t c);
bool IsLatinLetter(char32_t c);

// A lower-case Russian word (code page 1251) without its reflexive ending
// "ся" or "сь", when it has one; otherwise the word as it is.
std::string WithoutReflexiveEnding(std::string lower);

}  // namespace mkdata
