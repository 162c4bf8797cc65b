#include "tools/mkdata/rtf_writer.h"

#include "tools/mkdata/text.h"

#include "platform/codepage.h"

namespace mkdata {
namespace {

// The empty first entry of the colour table is colour 0, so the four after it match RtfColour from
// 1 up.
constexpr std::string_view kHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
    "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fswiss\\fcharset204 Lucida Sans Unicode;}}"
    "{\\colortbl ;\\red0\\green64\\blue160;\\red128\\green0\\blue0;\\red96\\green48\\blue0;\\red0\\green112\\blue0;}"
    "\\viewkind4\\uc1\\pard\\f0\\fs20\n";

constexpr char kHex[] = "0123456789abcdef";

// \uN takes a signed 16-bit number.
void AppendUnicodeEscape(std::string& out, char32_t unit, char fallback) {
    // 0xD835, for example, is 55349, and less 65536 it is written as -10187.
    const int value = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
    out += "\\u";
    out += std::to_string(value);
    out += fallback;
}

}  // namespace

RtfWriter::RtfWriter() : out_(kHeader) {}

void RtfWriter::Byte(unsigned char byte) {
    switch (byte) {
        case '\\': out_ += "\\\\"; return;
        case '{': out_ += "\\{"; return;
        case '}': out_ += "\\}"; return;
        case '\t': out_ += "\\tab "; return;
        default: break;
    }
    if (byte < 0x20) return;  // line ends and controls have no place inside a paragraph
    if (byte < 0x80) {
        out_ += static_cast<char>(byte);
        return;
    }
    out_ += "\\'";
    out_ += kHex[byte >> 4];
    out_ += kHex[byte & 15];
}

void RtfWriter::Bytes(std::string_view bytes) {
    for (const char c : bytes) Byte(static_cast<unsigned char>(c));
}

void RtfWriter::Text(std::u32string_view text) {
    for (const char32_t c : text) {
        if (const auto byte = platform::UnicodeToCp1251(c)) {
            Byte(*byte);
            continue;
        }
        // The fallback characters are letters and plain signs: none needs escaping.
        const char fallback = AsciiFallback(c);
        if (c > 0xFFFF) {
            const char32_t offset = c - 0x10000;
            AppendUnicodeEscape(out_, 0xD800 + (offset >> 10), fallback);
            AppendUnicodeEscape(out_, 0xDC00 + (offset & 0x3FF), fallback);
        } else {
            AppendUnicodeEscape(out_, c, fallback);
        }
    }
}

std::string RtfWriter::Finish() {
    out_ += "}\n";
    return std::move(out_);
}

}  // namespace mkdata
