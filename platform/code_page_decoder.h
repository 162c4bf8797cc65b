// Decoding of the 8-bit text RTF carries (\'hh escapes and raw bytes) by the
// Windows code page that \ansicpg, \cpg or a font's \fcharset names: the
// single-byte pages, the double-byte pages 932, 936, 949 and 950, and 65001
// (UTF-8). Tables: platform/rtf_codepage_tables.inc (tools/gen_rtf_codepages.py).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The pseudo code page of a symbol font (\fcharset2): byte b >= 0x20 is U+F000 + b.
inline constexpr int kSymbolCodePage = 42;

// Feeds bytes one at a time and hands out UTF-16 units. A double-byte page's
// lead byte, or the start of a UTF-8 sequence, waits for the bytes that
// complete it; Flush ends a pending sequence (as U+FFFD).
class CodePageDecoder {
public:
    explicit CodePageDecoder(int code_page = 1252);

    // Switches the page; a pending sequence of the old one is dropped.
    void SetCodePage(int code_page);
    int CodePage() const { return code_page_; }

    // Appends what the byte completes (nothing, one or two units) to out.
    void Feed(unsigned char byte, std::u16string& out);
    // Ends a pending sequence: appends U+FFFD when one was waiting.
    void Flush(std::u16string& out);
    bool Pending() const { return pending_count_ != 0; }

    // For a page where every byte is one unit on its own (the single-byte
    // pages and the symbol page): the 256 units, indexed by byte, that Feed
    // appends. Null for the double-byte pages and UTF-8, whose bytes wait for
    // one another. Lets a caller decode a run of bytes without calling Feed
    // for each.
    const char16_t* ByteUnits() const { return byte_units_; }

private:
    enum class Kind : std::uint8_t { kSingle, kDouble, kUtf8, kSymbol };
    int code_page_ = 1252;
    Kind kind_ = Kind::kSingle;
    const char16_t* high_ = nullptr;          // the single bytes of a double-byte page
    const char16_t* byte_units_ = nullptr;    // a single-byte or the symbol page: unit by byte
    const char16_t* const* rows_ = nullptr;  // double-byte page
    unsigned char pending_[4] = {};
    int pending_count_ = 0;
    int utf8_needed_ = 0;
};

// Bytes of a code page to UTF-16 (an unknown page reads as 1252). Undefined
// bytes become U+FFFD, except single bytes 0x80..0x9F that a single-byte page
// leaves undefined, which keep their C1 control as Windows does.
std::u16string DecodeCodePage(std::string_view bytes, int code_page);

// True when the decoder has a table for the page (or it is 65001).
bool IsKnownCodePage(int code_page);

// The code page of a \fcharsetN value; 0 means "the document's" (1, the
// default charset, and values this reader does not know).
int CodePageOfCharset(int charset);

// Appends one scalar as UTF-16 (invalid scalars become U+FFFD).
void AppendUtf16(std::u16string& out, char32_t scalar);

// UTF-16 to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
