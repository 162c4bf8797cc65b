/*
 * Turns 8-bit text in a numbered code page into UTF-16, and UTF-16 into UTF-8. SetCodePage
 * resolves aliases and picks one of four kinds of page, each with its own pointers into constant
 * tables; Feed then works by that kind. Single-byte and symbol pages are one table look-up per
 * byte, while double-byte pages and UTF-8 keep unfinished sequences in pending_ between calls. A
 * caller that feeds bytes itself must call Flush at the end, or a truncated last sequence vanishes
 * without a trace. DecodeCodePage does all of this for a complete string.
 */
#include "platform/code_page_decoder.h"

#include <array>
#include <iterator>

#include "platform/codepage.h"

namespace platform {
namespace {

#include "platform/rtf_codepage_tables.inc"

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kLeadMark = 1;  // kSingle<N>: the byte starts a pair

// Every byte of a single-byte page as the unit it decodes to: ASCII as
// itself, a byte the page leaves undefined as its C1 control (0x80..0x9F)
// or U+FFFD. Built at compile time from the tables above, 512 bytes a page.
struct ByteUnitTable {
    char16_t units[256];
};

// high covers only bytes 0x80..0xFF, hence the offset, and a zero entry means undefined. An
// undefined 0x81 gives U+0081, an undefined 0xD2 gives U+FFFD.
constexpr char16_t UnitOfHighByte(const char16_t* high, unsigned byte) {
    const char16_t unit = high[byte - 0x80];
    return unit != 0 ? unit : (byte < 0xA0 ? static_cast<char16_t>(byte) : kReplacement);
}

constexpr std::size_t kSingleBytePageCount = std::size(kSingleBytePages);

constexpr auto BuildSingleByteTables() {
    std::array<ByteUnitTable, kSingleBytePageCount> tables{};
    for (std::size_t page = 0; page < kSingleBytePageCount; ++page)
        for (unsigned byte = 0; byte < 256; ++byte)
            tables[page].units[byte] =
                byte < 0x80 ? static_cast<char16_t>(byte) : UnitOfHighByte(kSingleBytePages[page].high, byte);
    return tables;
}

// A symbol font's glyphs sit in the private-use row U+F0xx, as Windows maps
// them; the control bytes below 0x20 stay themselves.
constexpr ByteUnitTable BuildSymbolTable() {
    // Byte 0x41 becomes U+F041, while a tab (0x09) stays U+0009.
    ByteUnitTable table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        table.units[byte] = byte < 0x20 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xF000 + byte);
    return table;
}

constexpr auto kSingleByteTables = BuildSingleByteTables();
constexpr ByteUnitTable kSymbolTable = BuildSymbolTable();

// The index of a single-byte page in kSingleBytePages, or -1.
int FindSingle(int code_page) {
    for (std::size_t i = 0; i < kSingleBytePageCount; ++i)
        if (kSingleBytePages[i].code_page == code_page) return static_cast<int>(i);
    return -1;
}

const DoubleBytePage* FindDouble(int code_page) {
    for (const auto& page : kDoubleBytePages)
        if (page.code_page == code_page) return &page;
    return nullptr;
}

// Pages known under a second number: the Mac double-byte pages read as their
// Windows counterparts, and 20127 (US-ASCII) as 1252.
int CanonicalPage(int code_page) {
    // Both SetCodePage and IsKnownCodePage go through this mapping, so an alias is known exactly
    // when its target is. CodePage() afterwards reports the target: 10001 is reported as 932.
    switch (code_page) {
    case 10001: return 932;
    case 10002: return 950;
    case 10003: return 949;
    case 10008: return 936;
    case 20127: return 1252;
    case 20932: return 932;
    case 54936: return 936;
    default: return code_page;
    }
}

}  // namespace

CodePageDecoder::CodePageDecoder(int code_page) { SetCodePage(code_page); }

void CodePageDecoder::SetCodePage(int code_page) {
    code_page = CanonicalPage(code_page);
    // State of the old page must go before the new one is chosen: a lead byte left in pending_
    // would be joined with a byte of another encoding. The cleared byte_units_ also makes
    // ByteUnits() null for double-byte pages and UTF-8, which is how DecodeCodePage knows to use
    // Feed.
    pending_count_ = 0;
    utf8_needed_ = 0;
    rows_ = nullptr;
    high_ = nullptr;
    byte_units_ = nullptr;
    if (code_page == kSymbolCodePage) {
        code_page_ = code_page;
        kind_ = Kind::kSymbol;
        byte_units_ = kSymbolTable.units;
        return;
    }
    if (code_page == 65001) {
        code_page_ = code_page;
        kind_ = Kind::kUtf8;
        return;
    }
    if (const auto* page = FindDouble(code_page)) {
        code_page_ = code_page;
        kind_ = Kind::kDouble;
        high_ = page->single;
        rows_ = page->rows;
        return;
    }
    int index = FindSingle(code_page);
    // An unknown number falls back to 1252, and CodePage() then says 1252, not the number passed
    // in. The table list must contain 1252, since the index is used below without another check.
    if (index < 0) index = FindSingle(1252);
    code_page_ = kSingleBytePages[index].code_page;
    kind_ = Kind::kSingle;
    byte_units_ = kSingleByteTables[index].units;
}

void CodePageDecoder::Flush(std::u16string& out) {
    // However many bytes are waiting, they end as a single U+FFFD. With nothing pending the call
    // adds nothing, so it may be repeated.
    if (pending_count_ != 0) out.push_back(kReplacement);
    pending_count_ = 0;
    utf8_needed_ = 0;
}

void CodePageDecoder::Feed(unsigned char byte, std::u16string& out) {
    switch (kind_) {
    case Kind::kSymbol:
    case Kind::kSingle:
        out.push_back(byte_units_[byte]);
        return;
    case Kind::kDouble:
        // The byte before was a lead, so this one should complete the pair. The row is chosen by
        // the lead and the column by the trail, each counted from the first value of its range.
        if (pending_count_ == 1) {
            const unsigned char lead = pending_[0];
            pending_count_ = 0;
            if (byte >= kTrailFirst && byte <= kTrailLast) {
                out.push_back(rows_[lead - kLeadFirst][byte - kTrailFirst]);
                return;
            }
            // Not a trail byte: the lead stands alone and the byte starts afresh.
            out.push_back(kReplacement);
        }
        if (byte < 0x80) {
            out.push_back(byte);
        } else if (high_[byte - 0x80] == kLeadMark) {
            // Nothing is appended yet; the lead waits here until the next Feed or Flush.
            pending_[0] = byte;
            pending_count_ = 1;
        } else {
            const char16_t unit = high_[byte - 0x80];
            out.push_back(unit != 0 ? unit : kReplacement);
        }
        return;
    case Kind::kUtf8:
        if (pending_count_ != 0) {
            // Continuation bytes have the form 10xxxxxx. They are collected until utf8_need_ bytes
            // are there, the lead included, so pending_ holds at most four.
            if ((byte & 0xC0) == 0x80) {
                pending_[pending_count_++] = byte;
                if (pending_count_ < utf8_needed_) return;
                // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three,
                // 0x07 for four. For D0 96 the lead gives 0x10, and (0x10 << 6) | 0x16 is U+0416.
                char32_t scalar = pending_[0] & (0x7F >> utf8_needed_);
                for (int i = 1; i < pending_count_; ++i) scalar = (scalar << 6) | (pending_[i] & 0x3F);
                const bool overlong = (utf8_needed_ == 2 && scalar < 0x80) ||
                                      (utf8_needed_ == 3 && scalar < 0x800) ||
                                      (utf8_needed_ == 4 && scalar < 0x10000);
                pending_count_ = 0;
                utf8_needed_ = 0;
                // Surrogates and values above U+10FFFF need no test here, because AppendUtf16
                // replaces them itself.
                AppendUtf16(out, overlong ? char32_t{kReplacement} : scalar);
                return;
            }
            // The sequence broke off. It yields one U+FFFD, and the current byte is then read as a
            // new start, so E2 41 gives U+FFFD and "A" and the letter is not lost.
            out.push_back(kReplacement);
            pending_count_ = 0;
            utf8_needed_ = 0;
        }
        if (byte < 0x80) {
            out.push_back(byte);
        } else if (byte >= 0xC2 && byte <= 0xF4) {
            utf8_needed_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            pending_[0] = byte;
            pending_count_ = 1;
        } else {
            out.push_back(kReplacement);
        }
        return;
    }
}

std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    CodePageDecoder decoder(code_page);
    std::u16string out;
    // With one unit per byte the output length is known in advance, so the string is sized once
    // and filled by index.
    if (const char16_t* units = decoder.ByteUnits()) {
        out.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = units[static_cast<unsigned char>(bytes[i])];
        return out;
    }
    // The output never has more units than the input has bytes: a pair gives one unit and a
    // four-byte sequence two, so this reservation suffices.
    out.reserve(bytes.size());
    for (const char c : bytes) decoder.Feed(static_cast<unsigned char>(c), out);
    decoder.Flush(out);
    return out;
}

bool IsKnownCodePage(int code_page) {
    code_page = CanonicalPage(code_page);
    return code_page == 65001 || code_page == kSymbolCodePage || FindSingle(code_page) >= 0 || FindDouble(code_page);
}

// The Mac numbers returned here may be aliases that SetCodePage resolves, as charset 78 gives
// 10001 and then 932. A caller has to replace a 0 with the document's page itself, since
// SetCodePage would take it as a page number.
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;    // ANSI_CHARSET
    case 2: return kSymbolCodePage;  // SYMBOL_CHARSET
    case 77: return 10000;  // MAC_CHARSET
    case 78: return 10001;  // Mac Shift-JIS
    case 79: return 10003;  // Mac Hangul
    case 80: return 10008;  // Mac GB2312
    case 81: return 10002;  // Mac Big5
    case 85: return 10006;  // Mac Greek
    case 86: return 10081;  // Mac Turkish
    case 88: return 10029;  // Mac Latin 2
    case 89: return 10007;  // Mac Cyrillic
    case 128: return 932;   // SHIFTJIS_CHARSET
    case 129: return 949;   // HANGEUL_CHARSET
    case 134: return 936;   // GB2312_CHARSET
    case 136: return 950;   // CHINESEBIG5_CHARSET
    case 161: return 1253;  // GREEK_CHARSET
    case 162: return 1254;  // TURKISH_CHARSET
    case 163: return 1258;  // VIETNAMESE_CHARSET
    case 177: return 1255;  // HEBREW_CHARSET
    case 178: return 1256;  // ARABIC_CHARSET
    case 186: return 1257;  // BALTIC_CHARSET
    case 204: return 1251;  // RUSSIAN_CHARSET
    case 222: return 874;   // THAI_CHARSET
    case 238: return 1250;  // EASTEUROPE_CHARSET
    case 254: return 437;   // PC437_CHARSET
    case 255: return 850;   // OEM_CHARSET
    default: return 0;
    }
}

void AppendUtf16(std::u16string& out, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        out.push_back(kReplacement);
    } else if (scalar >= 0x10000) {
        // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
        // ten, 0x200, give DE00.
        scalar -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(scalar));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i];
        // A high surrogate counts only with a low one right behind it, and the bounds test comes
        // before that unit is read. D83D DE00 joins to U+1F600, and the extra increment skips the
        // low half, which would otherwise be reported as a lone surrogate.
        if (scalar >= 0xD800 && scalar <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (scalar >= 0xD800 && scalar <= 0xDFFF) {
            scalar = kReplacement;
        }
        AppendUtf8(out, scalar);
    }
    return out;
}

}  // namespace platform
