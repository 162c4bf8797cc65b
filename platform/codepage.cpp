/*
 * Converts text between code pages 1251 and 866, Unicode scalars and UTF-8, and upper-cases 1251
 * bytes. Decoding reads a 128-entry table for the high half of a page; encoding uses a reverse
 * table built from the same data on first use. The functions differ in strictness: DecodeUtf8 and
 * Utf8ToCp1251 give no result at all if one character fails, whereas Cp866ToCp1251 substitutes a
 * similar character and always returns a string.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

#include "platform/codepage_tables.inc"

char32_t HighToUnicode(const char16_t (&table)[128], unsigned char byte) {
    if (byte < 0x80) return byte;
    const char16_t scalar = table[byte - 0x80];
    // A zero entry marks an undefined byte, which decodes to the scalar of its own number instead
    // of failing.
    return scalar != 0 ? scalar : char32_t{byte};
}

// Reverse lookup of a code page: one byte per scalar up to the highest scalar
// the page holds (U+2122 for 1251, U+25A0 for 866), 0 meaning "not in the
// page" (byte 0 is U+0000 and answered apart). The compiler and the tools
// convert every character they meet, so this must be a lookup, not a search.
class Reverse {
public:
    explicit Reverse(const char16_t (&table)[128]) {
        // Starting at 0x7F guarantees room for the ASCII half, whatever the high table holds.
        char32_t highest = 0x7F;
        for (int i = 0; i < 128; ++i)
            highest = std::max(highest, HighToUnicode(table, static_cast<unsigned char>(0x80 + i)));
        bytes_.assign(highest + 1, 0);
        // Byte 0 is left out because 0 is the mark for "absent". If two bytes decoded to the same
        // scalar, the higher byte would win, as it is written last.
        for (int byte = 1; byte < 256; ++byte)
            bytes_[HighToUnicode(table, static_cast<unsigned char>(byte))] = static_cast<unsigned char>(byte);
    }
    std::optional<unsigned char> Find(char32_t scalar) const {
        if (scalar == 0) return 0;
        // The size test must come first, since a scalar beyond the page's highest one has no
        // element to look at.
        if (scalar >= bytes_.size() || bytes_[scalar] == 0) return std::nullopt;
        return bytes_[scalar];
    }

private:
    std::vector<unsigned char> bytes_;
};

const Reverse& Reverse1251() {
    // Built once, at the first call, and then shared by later conversions; C++ makes this
    // initialisation safe between threads.
    static const Reverse reverse(kCp1251High);
    return reverse;
}

const Reverse& Reverse866() {
    static const Reverse reverse(kCp866High);
    return reverse;
}

// Nearest 1251 byte for an 866 character that 1251 lacks.
unsigned char BestFit1251(char32_t scalar) {
    switch (scalar) {
        case 0x2500: case 0x2550: case 0x2580: case 0x2584: return '-';
        case 0x2502: case 0x2551: case 0x258C: case 0x2590: return '|';
        case 0x2219: return 0xB7;  // bullet operator -> middle dot
        case 0x221A: return 'v';
        case 0x25A0: case 0x2588: case 0x2591: case 0x2592: case 0x2593: return '#';
        default: break;
    }
    // The switch has to run before this range test: U+2550 lies inside the range but must become
    // "-", while a corner such as U+2554 gets here and becomes "+".
    if (scalar >= 0x2500 && scalar <= 0x257F) return '+';  // corners, tees, crosses
    return '?';
}

}  // namespace

char32_t Cp1251ToUnicode(unsigned char byte) { return HighToUnicode(kCp1251High, byte); }
char32_t Cp866ToUnicode(unsigned char byte) { return HighToUnicode(kCp866High, byte); }

std::optional<unsigned char> UnicodeToCp1251(char32_t scalar) { return Reverse1251().Find(scalar); }
std::optional<unsigned char> UnicodeToCp866(char32_t scalar) { return Reverse866().Find(scalar); }

void AppendUtf8(std::string& out, char32_t c) {
    // A surrogate or an out-of-range value is replaced before the length is chosen, so the output
    // stays valid UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead carries the upper bits and each following byte six more: U+0416 splits into
        // 0x10 and 0x16 and is written as D0 96.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Two bytes per character fit Cyrillic letters; a sign such as U+2122 takes three, and the
    // string then grows if it has to.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t scalar = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            scalar = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            scalar = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            scalar = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            scalar = lead & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the input is refused here, before the loop below would
        // read past it.
        if (i + length > utf8.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // The smallest scalar that needs each length, indexed by length. C1 81 decodes to 0x41,
        // which is below 0x80, so this overlong "A" is refused.
        static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (scalar < kShortest[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            return std::nullopt;
        out.push_back(scalar);
        i += length;
    }
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    const auto scalars = DecodeUtf8(utf8);
    if (!scalars) return std::nullopt;
    std::string out;
    out.reserve(scalars->size());
    for (const char32_t scalar : *scalars) {
        const auto byte = UnicodeToCp1251(scalar);
        // This tests whether a byte was found, not its value: U+0000 maps to a present byte 0 and
        // is kept.
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

unsigned char UpperCase1251(unsigned char byte) { return kCp1251Upper[byte]; }

// Each byte is replaced by exactly one byte, so the length is unchanged and positions in the
// result match those in the input.
std::string UpperCase1251(std::string_view bytes) {
    std::string out(bytes);
    for (char& ch : out) ch = static_cast<char>(kCp1251Upper[static_cast<unsigned char>(ch)]);
    return out;
}

std::string Cp866ToCp1251(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // ASCII is the same in both pages and skips the look-ups.
        if (byte < 0x80) {
            out += ch;
            continue;
        }
        const char32_t scalar = Cp866ToUnicode(byte);
        const auto mapped = UnicodeToCp1251(scalar);
        out += static_cast<char>(mapped ? *mapped : BestFit1251(scalar));
    }
    return out;
}

}  // namespace platform
