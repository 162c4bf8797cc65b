/*
 * Turns decoded Unicode text into single code page 1251 bytes and answers small questions about
 * letters and word endings. The lossy conversion asks the platform's code page first and falls
 * back to an ASCII look-alike only for a scalar it cannot map. The functions keep no state between
 * calls.
 */
#include "tools/mkdata/text.h"

#include "platform/codepage.h"


namespace mkdata {

char AsciiFallback(char32_t c) {
    switch (c) {
        case U'\u02C8': case U'\u2197': return '\'';  // primary stress
        case U'\u02CC': case U'\u2198': return ',';   // secondary stress
        case U'\u026A': return 'i';                  // ɪ
        case U'\u025C': case U'\u025B': case U'\u0259': return 'e';  // ɜ ɛ ə
        case U'\u028A': return 'u';                  // ʊ
        case U'\u0258': case U'\u0252': case U'\u0254': return 'o';  // ɘ ɒ ɔ
        case U'\u00E6': case U'\u0251': case U'\u028C': return 'a';  // æ ɑ ʌ
        case U'\u0283': return 's';                  // ʃ
        case U'\u0292': return 'z';                  // ʒ
        case U'\u014B': return 'n';                  // ŋ
        case U'\u03B8': return 't';                  // θ
        case U'\u00F0': return 'd';                  // ð
        case U'\u02D0': return ':';                  // ː
        default: break;
    }
    // Latin-1 and Latin Extended-A letters with diacritics, by their base letter.
    static constexpr std::string_view kLatin1 =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    // The table is indexed by distance from U+00C0, so its 64 characters must stay in code point
    // order: é (U+00E9) is index 41, "e".
    if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
    return '?';
}

std::string ToCp1251Lossy(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (const auto byte = platform::UnicodeToCp1251(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            // Each scalar yields exactly one byte, so positions in the result match those in text.
            out.push_back(AsciiFallback(c));
        }
    }
    return out;
}

// Ё (U+0401) and ё (U+0451) lie outside the contiguous range А..я and need their own tests.
bool IsRussianLetter(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }

bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::string WithoutReflexiveEnding(std::string lower) {
    static const std::string kSya = platform::Utf8ToCp1251("ся").value_or("");
    static const std::string kSj = platform::Utf8ToCp1251("сь").value_or("");
    for (const std::string* ending : {&kSya, &kSj}) {
        // At most one ending is removed; a word that is nothing but the ending becomes empty.
        if (lower.ends_with(*ending)) {
            lower.resize(lower.size() - ending->size());
            break;
        }
    }
    return lower;
}

}  // namespace mkdata
