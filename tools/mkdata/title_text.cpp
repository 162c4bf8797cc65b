#include "tools/mkdata/title_text.h"

#include <cstddef>
#include <optional>

#include "platform/codepage.h"

namespace mkdata {
namespace {

bool IsCapital(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'А' && c <= U'Я') || c == U'Ё';
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\u00A0'; }

}  // namespace

std::string KeepInitialsTogether(std::string_view title) {
    const std::optional<std::u32string> decoded = platform::DecodeUtf8(title);
    if (!decoded) {
        return std::string(title);
    }
    std::u32string text = *decoded;
    // text[i] is a space after an initial when text[i-2] is a capital that
    // begins a word and text[i-1] is its period.
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (text[i] == U' ' && text[i - 1] == U'.' && IsCapital(text[i - 2]) &&
            (i == 2 || IsSpace(text[i - 3]))) {
            text[i] = U'\u00A0';
        }
    }
    std::string out;
    out.reserve(title.size() + 4);
    for (const char32_t c : text) {
        platform::AppendUtf8(out, c);
    }
    return out;
}

}  // namespace mkdata
