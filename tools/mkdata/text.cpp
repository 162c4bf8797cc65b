#include "tools/mkdata/text.h"

#include "platform/codepage.h"

#include <array>

namespace mkdata {

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int extra;
        char32_t scalar;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, scalar = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, scalar = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, scalar = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            return std::nullopt;
        out.push_back(scalar);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// Every character of code page 1251 lies below U+2200 (the highest is the
// trade mark sign U+2122), so one table of that range answers every lookup;
// 0 marks "not in the code page" (byte 0 is U+0000 and handled apart).
constexpr char32_t kTableEnd = 0x2200;

const std::array<unsigned char, kTableEnd>& ReverseTable() {
    static const auto table = [] {
        std::array<unsigned char, kTableEnd> reverse{};
        for (int byte = 1; byte < 256; ++byte) {
            const char32_t scalar = platform::Cp1251ToUnicode(static_cast<unsigned char>(byte));
            if (scalar < kTableEnd) reverse[scalar] = static_cast<unsigned char>(byte);
        }
        return reverse;
    }();
    return table;
}

}  // namespace

std::optional<unsigned char> ToCp1251(char32_t scalar) {
    if (scalar == 0) return 0;
    if (scalar >= kTableEnd) return std::nullopt;
    const unsigned char byte = ReverseTable()[scalar];
    if (byte == 0) return std::nullopt;
    return byte;
}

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
    if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
    return '?';
}

std::string ToCp1251Lossy(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (const auto byte = ToCp1251(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            out.push_back(AsciiFallback(c));
        }
    }
    return out;
}

bool IsRussianLetter(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }

bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace mkdata
