// The RTF reader as it stood before its rewrite for speed, kept word for word
// (with the code-page decoder it used) as the reference the rewritten reader
// is compared with: its model must equal this one's on every input
// (tests/platform/rtf_differential_test.cpp) and it is the "old" side of
// bench/rtf_bench. Not part of the program. Header-only so that a test or a
// benchmark includes it without a library of its own; include it in one
// translation unit per program.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page_decoder.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"

namespace rtf_reference {

using platform::AppendUtf16;
using platform::CodePageOfCharset;
using platform::Cp1251ToUnicode;
using platform::IsKnownCodePage;
using platform::kSymbolCodePage;
using platform::RtfAlignment;
using platform::RtfCharFormat;
using platform::RtfDocument;
using platform::RtfFont;
using platform::RtfParagraph;
using platform::RtfParagraphFormat;
using platform::RtfRun;
using platform::Utf16ToUtf8;

namespace decoder_tables {
#include "platform/rtf_codepage_tables.inc"
}  // namespace decoder_tables

// The byte-at-a-time decoder of that time.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int code_page = 1252) { SetCodePage(code_page); }

    void SetCodePage(int code_page) {
        code_page = CanonicalPage(code_page);
        pending_count_ = 0;
        utf8_needed_ = 0;
        rows_ = nullptr;
        if (code_page == kSymbolCodePage) {
            code_page_ = code_page;
            kind_ = Kind::kSymbol;
            high_ = nullptr;
            return;
        }
        if (code_page == 65001) {
            code_page_ = code_page;
            kind_ = Kind::kUtf8;
            high_ = nullptr;
            return;
        }
        if (const auto* page = FindDouble(code_page)) {
            code_page_ = code_page;
            kind_ = Kind::kDouble;
            high_ = page->single;
            rows_ = page->rows;
            return;
        }
        const auto* page = FindSingle(code_page);
        if (!page) page = FindSingle(1252);
        code_page_ = page->code_page;
        kind_ = Kind::kSingle;
        high_ = page->high;
    }
    int CodePage() const { return code_page_; }

    void Feed(unsigned char byte, std::u16string& out) {
        using decoder_tables::kTrailFirst;
        using decoder_tables::kTrailLast;
        using decoder_tables::kLeadFirst;
        switch (kind_) {
        case Kind::kSymbol:
            out.push_back(byte < 0x20 ? char16_t{byte} : static_cast<char16_t>(0xF000 + byte));
            return;
        case Kind::kSingle:
            if (byte < 0x80) {
                out.push_back(byte);
            } else {
                const char16_t unit = high_[byte - 0x80];
                out.push_back(unit != 0 ? unit : (byte < 0xA0 ? char16_t{byte} : kReplacement));
            }
            return;
        case Kind::kDouble:
            if (pending_count_ == 1) {
                const unsigned char lead = pending_[0];
                pending_count_ = 0;
                if (byte >= kTrailFirst && byte <= kTrailLast) {
                    out.push_back(rows_[lead - kLeadFirst][byte - kTrailFirst]);
                    return;
                }
                out.push_back(kReplacement);
            }
            if (byte < 0x80) {
                out.push_back(byte);
            } else if (high_[byte - 0x80] == kLeadMark) {
                pending_[0] = byte;
                pending_count_ = 1;
            } else {
                const char16_t unit = high_[byte - 0x80];
                out.push_back(unit != 0 ? unit : kReplacement);
            }
            return;
        case Kind::kUtf8:
            if (pending_count_ != 0) {
                if ((byte & 0xC0) == 0x80) {
                    pending_[pending_count_++] = byte;
                    if (pending_count_ < utf8_needed_) return;
                    char32_t scalar = pending_[0] & (0x7F >> utf8_needed_);
                    for (int i = 1; i < pending_count_; ++i) scalar = (scalar << 6) | (pending_[i] & 0x3F);
                    const bool overlong = (utf8_needed_ == 2 && scalar < 0x80) ||
                                          (utf8_needed_ == 3 && scalar < 0x800) ||
                                          (utf8_needed_ == 4 && scalar < 0x10000);
                    pending_count_ = 0;
                    utf8_needed_ = 0;
                    AppendUtf16(out, overlong ? char32_t{kReplacement} : scalar);
                    return;
                }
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
    void Flush(std::u16string& out) {
        if (pending_count_ != 0) out.push_back(kReplacement);
        pending_count_ = 0;
        utf8_needed_ = 0;
    }
    bool Pending() const { return pending_count_ != 0; }

private:
    static constexpr char16_t kReplacement = 0xFFFD;
    static constexpr char16_t kLeadMark = 1;
    enum class Kind : std::uint8_t { kSingle, kDouble, kUtf8, kSymbol };

    static const decoder_tables::SingleBytePage* FindSingle(int code_page) {
        for (const auto& page : decoder_tables::kSingleBytePages)
            if (page.code_page == code_page) return &page;
        return nullptr;
    }
    static const decoder_tables::DoubleBytePage* FindDouble(int code_page) {
        for (const auto& page : decoder_tables::kDoubleBytePages)
            if (page.code_page == code_page) return &page;
        return nullptr;
    }
    static int CanonicalPage(int code_page) {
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

    int code_page_ = 1252;
    Kind kind_ = Kind::kSingle;
    const char16_t* high_ = nullptr;
    const char16_t* const* rows_ = nullptr;
    unsigned char pending_[4] = {};
    int pending_count_ = 0;
    int utf8_needed_ = 0;
};

inline std::u16string DecodeCodePage(std::string_view bytes, int code_page) {
    CodePageDecoder decoder(code_page);
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes) decoder.Feed(static_cast<unsigned char>(c), out);
    decoder.Flush(out);
    return out;
}

// Format notes (RTF 1.9):
// - A document is one group "{\rtf1 ...}". Groups nest with "{" and "}"; the
//   character and paragraph properties set inside a group end with it.
// - A control word is "\" + up to 32 ASCII letters + an optional signed decimal
//   parameter, ended by a space (consumed) or any other non-letter (kept). A
//   control symbol is "\" + one non-letter: "\'hh" is a byte in the code page
//   of the run's font, "\*" marks a destination a reader may skip when it does
//   not know it, "\~" "\-" "\_" are special spaces and hyphens, "\{" "\}" "\\"
//   literal characters, "\" + CR or LF a paragraph end.
// - A destination (font table, picture, header ...) owns the rest of its group.
// - "\uN" is a UTF-16 unit (N signed 16-bit, so negative for units above
//   32767), followed by \ucN (default 1) fallback characters for readers that
//   lack Unicode: each \'hh, literal character or control word counts one,
//   and a brace ends the fallback early.
// - "\binN" is followed by exactly N raw bytes, whatever they hold.
// - CR and LF in the body are not text.

namespace {

constexpr std::size_t kMaxGroupDepth = 512;  // deeper groups are read but their text is dropped
constexpr std::size_t kMaxWordLength = 32;
constexpr int kMaxFallback = 255;
constexpr int kDefaultSizeHalfPoints = 24;  // RTF's default of 12 points
constexpr int kMaxSizeHalfPoints = 3276;    // 1638 points, Word's largest size
constexpr int kMaxIndentTwips = 31680;      // 22 inches, Word's largest page width

constexpr char16_t kLineBreak = 0x2028;
constexpr char16_t kReplacement = 0xFFFD;

enum class Destination : std::uint8_t {
    kBody,         // text shown
    kSkip,         // everything dropped (nested groups too)
    kFontTable,    // \fonttbl and its entries
    kColourTable,  // \colortbl
    kUpr,          // \upr: the 8-bit branch is dropped, the \ud branch is shown
};

struct GroupState {
    Destination destination = Destination::kBody;
    bool upr_branch = false;  // a group directly inside \upr: dropped unless it turns out to be \ud
    bool list_label = false;  // \listtext, \pntext
    int uc = 1;               // fallback characters after \uN
    int font_number = -1;     // \fN as written; -1: the document's default font
    RtfCharFormat chars;      // chars.font resolved from font_number when text is added
    RtfParagraphFormat paragraph;
};

int Clamp(long long value, long long low, long long high) {
    return static_cast<int>(std::clamp(value, low, high));
}

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Destinations whose text is never shown, known without a preceding \*.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {
        "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atnid", "atnref", "atntime",
        "author", "bkmkend", "bkmkstart", "blipuid", "buptim", "category", "colorschememapping",
        "comment", "company", "creatim", "datafield", "datastore", "do", "doccomm", "docvar",
        "falt", "fldinst", "filetbl", "fontemb", "fontfile", "footer", "footerf", "footerl",
        "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf",
        "headerl", "headerr", "hlinkbase", "info", "keywords", "latentstyles", "listoverridetable",
        "listpicture", "listtable", "manager", "mmathPr", "nonesttables",
        "nonshppict", "object", "objdata", "operator", "panose", "pgdsctbl", "pict", "picprop",
        "pn", "pntxta", "pntxtb", "printim", "private", "revtbl", "revtim", "rsidtbl", "rxe",
        "shp", "shpinst", "shprslt", "stylesheet", "subject", "tc", "template", "themedata",
        "title", "txe", "userprops", "wgrffmtfilter", "xe", "xmlnstbl",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Control words that stand for one character.
char16_t SpecialCharacter(std::string_view word) {
    struct Entry {
        std::string_view word;
        char16_t unit;
    };
    static constexpr Entry kSpecial[] = {
        {"bullet", 0x2022}, {"emdash", 0x2014}, {"emspace", 0x2003}, {"endash", 0x2013},
        {"enspace", 0x2002}, {"ldblquote", 0x201C}, {"lquote", 0x2018}, {"ltrmark", 0x200E},
        {"qmspace", 0x2005}, {"rdblquote", 0x201D}, {"rquote", 0x2019}, {"rtlmark", 0x200F},
        {"zwbo", 0x200B}, {"zwj", 0x200D}, {"zwnbo", 0xFEFF}, {"zwnj", 0x200C},
    };
    for (const auto& entry : kSpecial)
        if (entry.word == word) return entry.unit;
    return 0;
}

// A list label's bullet drawn from a symbol font (Symbol, Wingdings: its
// character is a private-use code) shows as a plain bullet, which every font
// of the view has.
char16_t ListLabelUnit(char16_t unit) {
    return (unit >= 0xF000 && unit <= 0xF0FF) ? char16_t{0x2022} : unit;
}

// OpenSymbol's bytes are glyph numbers whatever \fcharset its writers give
// it (LibreOffice writes it with 0 or 128). Other symbol fonts are taken at
// their \fcharset: writers that omit \fcharset2 mean their bytes as 1252.
bool IsSymbolFontName(std::string_view name) { return name == "OpenSymbol"; }

// The footnote mark in the document's numbering style (\ftnnar, \ftnnalc ...).
std::string FootnoteMark(int number, char style) {
    if (style == 'a' || style == 'A') {
        std::string mark;
        for (int n = number; n > 0; n = (n - 1) / 26) mark.insert(mark.begin(), char(style + (n - 1) % 26));
        return mark;
    }
    if ((style == 'i' || style == 'I') && number < 4000) {
        static constexpr std::pair<int, const char*> kRoman[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
        std::string mark;
        int n = number;
        for (const auto& [value, digits] : kRoman)
            for (; n >= value; n -= value) mark += digits;
        if (style == 'I')
            for (char& c : mark) c = static_cast<char>(c - 'a' + 'A');
        return mark;
    }
    return std::to_string(number);
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    RtfDocument Read();

private:
    // --- tokens ---
    void ControlWord();
    void ControlSymbol(unsigned char symbol);
    void HexByte();
    void OpenGroup();
    void CloseGroup();
    void Word(std::string_view word, bool has_parameter, int parameter);

    // --- text ---
    bool ShowsText() const {
        return overflow_depth_ == 0 && state().destination == Destination::kBody;
    }
    // A byte of 8-bit text (literal or \'hh), decoded by the run's code page.
    void TextByte(unsigned char byte);
    void TextUnit(char16_t unit);
    void EndParagraph();
    void FlushDecoder();
    RtfRun& OpenRun();
    void FormatChanged() { open_run_ = nullptr; }
    // Ends a fallback count at a token that is not a fallback character.
    bool ConsumeFallback() {
        if (fallback_left_ <= 0) return false;
        --fallback_left_;
        return true;
    }

    bool ListWord(std::string_view word, bool has_parameter, int parameter);
    bool BulletDue() const;
    void StartParagraphText() {
        const bool bullet = BulletDue();
        paragraph_has_text_ = true;
        if (bullet) {
            RtfRun& run = OpenRun();
            run.text.push_back(0x2022);
            run.text.push_back(u'\t');
        }
    }

    // --- tables ---
    void FontTableText(unsigned char byte);
    void ColourTableText(unsigned char byte);
    int ResolveFont(int number);
    void UpdateCodePage();

    GroupState& state() { return stack_.back(); }
    const GroupState& state() const { return stack_.back(); }

    std::string_view in_;
    std::size_t pos_ = 0;
    bool done_ = false;

    std::vector<GroupState> stack_;
    std::size_t overflow_depth_ = 0;  // groups opened beyond kMaxGroupDepth, not on the stack
    bool ignorable_pending_ = false;  // "\*" seen, waiting for its control word
    bool at_group_start_ = false;     // nothing but "{" read yet in this group: where "\*" counts
    int fallback_left_ = 0;

    RtfDocument doc_;
    RtfParagraph paragraph_;
    RtfRun* open_run_ = nullptr;  // the run text goes to while the format stays
    bool ends_with_cell_tab_ = false;
    bool in_table_ = false;  // a table has begun: \cell and \row mean something
    int footnote_number_ = 0;

    // Lists. A paragraph of a bullet list that carries no label of its own
    // (\listtext, \pntext) gets a bullet: the label Word draws from the list
    // table (\lsN, \ilvlN, \levelnfc23) or from a Word 6 \pnlvlblt.
    enum class ListContext : std::uint8_t { kNone, kListTable, kOverrideTable };
    ListContext list_context_ = ListContext::kNone;
    std::size_t list_context_depth_ = 0;
    std::vector<int> level_formats_;            // \levelnfc of the \list being read
    std::map<int, std::vector<int>> lists_;     // \listid -> \levelnfc per level
    std::map<int, int> overrides_;              // \ls -> \listid
    int override_list_id_ = 0;
    int paragraph_ls_ = 0, paragraph_ilvl_ = 0;
    bool paragraph_bullet_ = false;  // a \pnlvlblt seen for this paragraph
    bool paragraph_label_ = false;   // the paragraph's own label seen
    bool paragraph_has_text_ = false;

    // Fields. A SYMBOL field whose result is empty shows the character its
    // instruction names ("SYMBOL 74 \\f Wingdings").
    std::string field_instruction_;
    std::size_t field_depth_ = 0;              // the \field group's depth; 0: none open
    std::size_t field_instruction_depth_ = 0;  // the \fldinst group's depth; 0: none open
    bool field_shown_text_ = false;
    void EndField();
    char footnote_style_ = '1';  // 1 arabic, a/A letters, i/I roman
    int endnote_number_ = 0;
    char endnote_style_ = 'i';
    // The last footnote mark written: an endnote (\ftnalt in the note that
    // follows it) is renumbered in the endnotes' own series.
    bool mark_open_ = false;
    std::size_t mark_run_ = 0, mark_offset_ = 0, mark_length_ = 0;

    int document_code_page_ = 1252;
    int default_font_number_ = -1;  // \deffN
    std::map<int, int> font_index_;  // \fN -> index into doc_.fonts
    int resolved_font_number_ = -2;
    int resolved_font_index_ = -1;
    CodePageDecoder decoder_;
    int requested_code_page_ = 0;

    // Font table entry being read.
    int font_entry_ = -1;
    std::string font_name_bytes_;
    bool font_name_done_ = false;

    // Colour table.
    std::vector<std::pair<bool, std::uint32_t>> colours_;  // (defined, 0xRRGGBB)
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colour_given_ = false;
};

RtfDocument Reader::Read() {
    doc_.is_rtf = true;
    stack_.reserve(64);
    // The root state, below the document's own group: closing the document
    // group ends the reading.
    stack_.push_back(GroupState{});
    stack_.back().chars.size_half_points = kDefaultSizeHalfPoints;
    UpdateCodePage();

    while (pos_ < in_.size() && !done_) {
        const unsigned char c = static_cast<unsigned char>(in_[pos_]);
        const bool group_start = at_group_start_;
        at_group_start_ = false;
        switch (c) {
        case '{':
            ++pos_;
            OpenGroup();
            at_group_start_ = true;
            break;
        case '}':
            ++pos_;
            CloseGroup();
            break;
        case '\\':
            ++pos_;
            if (pos_ >= in_.size()) break;
            if (IsLetter(static_cast<unsigned char>(in_[pos_]))) {
                ControlWord();
            } else {
                const unsigned char symbol = static_cast<unsigned char>(in_[pos_++]);
                if (symbol == '*') {
                    // "\*" marks a destination only at the start of its group;
                    // elsewhere (writers do put it there) it means nothing.
                    ignorable_pending_ = group_start;
                    at_group_start_ = group_start;
                } else {
                    ControlSymbol(symbol);
                }
            }
            break;
        case '\r':
        case '\n':
            ++pos_;
            at_group_start_ = group_start;  // line ends are not tokens
            break;
        default:
            ++pos_;
            ignorable_pending_ = false;
            if (ConsumeFallback()) break;
            if (c == '\t') {
                Word("tab", false, 0);
            } else if (c == 0) {
                // NUL is not text in any writer's output.
            } else {
                if (field_instruction_depth_ != 0 && field_instruction_.size() < 64)
                    field_instruction_.push_back(static_cast<char>(c));
                switch (state().destination) {
                case Destination::kBody: TextByte(c); break;
                case Destination::kFontTable: FontTableText(c); break;
                case Destination::kColourTable: ColourTableText(c); break;
                default: break;
                }
            }
            break;
        }
    }

    FlushDecoder();
    if (!paragraph_.runs.empty() || doc_.paragraphs.empty()) {
        if (!done_) paragraph_.format = state().paragraph;  // truncated: the format in force
        doc_.paragraphs.push_back(std::move(paragraph_));
    }
    // Lone surrogates (a \uN pair cut short) become U+FFFD, so the text is
    // valid UTF-16 and every unit is one position of the view.
    for (auto& paragraph : doc_.paragraphs) {
        for (auto& run : paragraph.runs) {
            auto& t = run.text;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (t[i] >= 0xD800 && t[i] <= 0xDBFF) {
                    if (i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)
                        ++i;
                    else
                        t[i] = kReplacement;
                } else if (t[i] >= 0xDC00 && t[i] <= 0xDFFF) {
                    t[i] = kReplacement;
                }
            }
        }
    }
    return std::move(doc_);
}

void Reader::OpenGroup() {
    fallback_left_ = 0;
    ignorable_pending_ = false;
    FlushDecoder();
    if (stack_.size() >= kMaxGroupDepth || overflow_depth_ > 0) {
        ++overflow_depth_;
        return;
    }
    GroupState child = state();
    child.upr_branch = child.destination == Destination::kUpr;
    if (child.upr_branch) child.destination = Destination::kSkip;
    stack_.push_back(child);
}

void Reader::CloseGroup() {
    fallback_left_ = 0;
    ignorable_pending_ = false;
    FlushDecoder();
    if (overflow_depth_ > 0) {
        --overflow_depth_;
        return;
    }
    if (stack_.size() <= 1) return;  // a stray "}" before the document group opened
    const Destination closing = state().destination;
    if (closing == Destination::kFontTable && font_entry_ >= 0 && !font_name_done_) {
        // An entry without its ';' ends with its group.
        FontTableText(';');
    }
    if (stack_.size() == 2) paragraph_.format = state().paragraph;  // the last paragraph's, before it goes
    if (list_context_ != ListContext::kNone && stack_.size() <= list_context_depth_) list_context_ = ListContext::kNone;
    if (field_instruction_depth_ != 0 && stack_.size() <= field_instruction_depth_) field_instruction_depth_ = 0;
    const bool field_ends = field_depth_ != 0 && stack_.size() <= field_depth_;
    stack_.pop_back();
    if (field_ends) EndField();
    if (closing == Destination::kFontTable && state().destination != Destination::kFontTable) {
        font_entry_ = -1;
        resolved_font_number_ = -2;
    }
    FormatChanged();
    UpdateCodePage();
    if (stack_.size() == 1) done_ = true;  // the document group is closed
}

void Reader::ControlWord() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    if (word.size() > kMaxWordLength) word = std::string_view();  // no such word: ignored

    bool has_parameter = false;
    bool negative = false;
    long long value = 0;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
        IsDigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
        negative = true;
        ++pos_;
    }
    while (pos_ < in_.size() && IsDigit(static_cast<unsigned char>(in_[pos_]))) {
        has_parameter = true;
        value = std::min<long long>(value * 10 + (in_[pos_] - '0'), 1LL << 40);  // saturates
        ++pos_;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiting space belongs to the word
    const int parameter = Clamp(negative ? -value : value, INT32_MIN, INT32_MAX);

    if (word == "bin") {
        // Raw bytes follow whatever the state; they are never text.
        const long long count = has_parameter ? std::max<long long>(parameter, 0) : 0;
        pos_ += static_cast<std::size_t>(std::min<long long>(count, static_cast<long long>(in_.size() - pos_)));
        ConsumeFallback();
        ignorable_pending_ = false;
        return;
    }
    if (ConsumeFallback() || overflow_depth_ > 0) {
        // A fallback character, or a word inside groups too deep to keep
        // state for: either way it changes nothing.
        ignorable_pending_ = false;
        return;
    }
    Word(word, has_parameter, parameter);
}

void Reader::ControlSymbol(unsigned char symbol) {
    if (symbol == '\'') {
        HexByte();
        return;
    }
    ignorable_pending_ = false;
    if (ConsumeFallback()) return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        if (state().destination == Destination::kBody) TextByte(symbol);
        else if (state().destination == Destination::kFontTable) FontTableText(symbol);
        break;
    case '~': Word("~", false, 0); break;
    case '-': Word("-", false, 0); break;
    case '_': Word("_", false, 0); break;
    case '\r':
    case '\n': Word("par", false, 0); break;
    case '\t': Word("tab", false, 0); break;
    default: break;  // \| \: and the rest carry no text
    }
}

void Reader::HexByte() {
    ignorable_pending_ = false;
    // Two hex digits; a brace or backslash is never taken as one, so a broken
    // escape cannot swallow the structure around it.
    int value = 0;
    bool valid = true;
    int taken = 0;
    while (taken < 2 && pos_ < in_.size()) {
        const unsigned char c = static_cast<unsigned char>(in_[pos_]);
        if (c == '{' || c == '}' || c == '\\') break;
        const int digit = HexValue(c);
        if (digit < 0) valid = false;
        value = value * 16 + std::max(digit, 0);
        ++pos_;
        ++taken;
    }
    if (taken < 2) valid = false;
    if (ConsumeFallback()) return;
    if (!valid) return;
    const auto byte = static_cast<unsigned char>(value);
    switch (state().destination) {
    case Destination::kBody: TextByte(byte); break;
    case Destination::kFontTable: FontTableText(byte); break;
    default: break;
    }
}

void Reader::Word(std::string_view word, bool has_parameter, int parameter) {
    const bool ignorable = ignorable_pending_;
    ignorable_pending_ = false;
    GroupState& s = state();

    // Destinations first: they decide what the rest of the group is.
    if (word == "ud" && (s.upr_branch || ignorable)) {
        // The Unicode branch of \upr: shown as body text.
        if (s.upr_branch) s.destination = Destination::kBody;
        s.upr_branch = false;
        return;
    }
    if (word == "upr") {
        if (s.destination == Destination::kBody) s.destination = Destination::kUpr;
        return;
    }
    if (ListWord(word, has_parameter, parameter)) return;
    if (word == "ftnalt") {
        if (mark_open_ && mark_run_ < paragraph_.runs.size()) {
            auto& text = paragraph_.runs[mark_run_].text;
            if (mark_offset_ + mark_length_ <= text.size()) {
                --footnote_number_;
                const std::string mark = FootnoteMark(++endnote_number_, endnote_style_);
                text.replace(mark_offset_, mark_length_, std::u16string(mark.begin(), mark.end()));
            }
        }
        mark_open_ = false;
        return;
    }
    if (s.destination == Destination::kSkip) return;
    if (word == "fonttbl") {
        s.destination = Destination::kFontTable;
        font_entry_ = -1;
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::kColourTable;
        colours_.clear();
        red_ = green_ = blue_ = 0;
        colour_given_ = false;
        return;
    }
    if (word == "fldrslt") {
        return;  // shown: the field's result
    }
    if (word == "field") {
        field_depth_ = stack_.size();
        field_instruction_.clear();
        field_shown_text_ = false;
        return;
    }
    if (word == "fldinst") {
        field_instruction_depth_ = stack_.size();
        s.destination = Destination::kSkip;
        return;
    }
    if (word == "nesttableprops") {
        in_table_ = true;
        return;  // the properties of a nested row; writers leave its cells inside it
    }
    if (word == "listtext" || word == "pntext") {
        s.list_label = true;  // shown: the label Word computed for a list paragraph
        paragraph_label_ = true;
        return;
    }
    if (word == "chftn") {
        // The automatic mark of a footnote: its number in the body.
        if (ShowsText()) {
            ++footnote_number_;
            const std::string mark = FootnoteMark(footnote_number_, footnote_style_);
            TextUnit(static_cast<char16_t>(mark[0]));
            mark_run_ = paragraph_.runs.size() - 1;
            mark_offset_ = paragraph_.runs.back().text.size() - 1;
            for (std::size_t i = 1; i < mark.size(); ++i) TextUnit(static_cast<char16_t>(mark[i]));
            mark_length_ = mark.size();
            mark_open_ = paragraph_.runs.size() - 1 == mark_run_;
        }
        return;
    }
    if (ignorable || IsSkippedDestination(word)) {
        FlushDecoder();
        s.destination = Destination::kSkip;
        return;
    }

    if (s.destination == Destination::kFontTable) {
        if (word == "f" && has_parameter) {
            if (font_entry_ >= 0 && !font_name_done_) FontTableText(';');
            font_entry_ = parameter;
            font_name_bytes_.clear();
            font_name_done_ = false;
            RtfFont font;
            auto [it, added] = font_index_.try_emplace(parameter, static_cast<int>(doc_.fonts.size()));
            if (added) doc_.fonts.push_back(font);
            else doc_.fonts[it->second] = font;
            resolved_font_number_ = -2;
        } else if (font_entry_ >= 0) {
            RtfFont& font = doc_.fonts[font_index_[font_entry_]];
            if (word == "fcharset" && has_parameter) {
                font.charset = parameter;
                if (font.code_page == 0 || font.code_page == -1) font.code_page = CodePageOfCharset(parameter);
            } else if (word == "cpg" && has_parameter && IsKnownCodePage(parameter)) {
                font.code_page = parameter;
            }
        }
        return;
    }
    if (s.destination == Destination::kColourTable) {
        if (word == "red") red_ = Clamp(parameter, 0, 255), colour_given_ = true;
        else if (word == "green") green_ = Clamp(parameter, 0, 255), colour_given_ = true;
        else if (word == "blue") blue_ = Clamp(parameter, 0, 255), colour_given_ = true;
        return;
    }
    if (s.destination == Destination::kUpr) return;

    // Document properties.
    if (word == "ansicpg") {
        if (has_parameter && IsKnownCodePage(parameter)) document_code_page_ = parameter;
        UpdateCodePage();
        return;
    }
    if (word == "ansi") { document_code_page_ = 1252; UpdateCodePage(); return; }
    if (word == "mac") { document_code_page_ = 10000; UpdateCodePage(); return; }
    if (word == "pc") { document_code_page_ = 437; UpdateCodePage(); return; }
    if (word == "pca") { document_code_page_ = 850; UpdateCodePage(); return; }
    if (word == "deff") {
        if (has_parameter) default_font_number_ = parameter;
        resolved_font_number_ = -2;
        FormatChanged();
        UpdateCodePage();
        return;
    }

    if (word == "ftnnar") { footnote_style_ = '1'; return; }
    if (word == "ftnnalc") { footnote_style_ = 'a'; return; }
    if (word == "ftnnauc") { footnote_style_ = 'A'; return; }
    if (word == "ftnnrlc") { footnote_style_ = 'i'; return; }
    if (word == "ftnnruc") { footnote_style_ = 'I'; return; }
    if (word == "aftnnar") { endnote_style_ = '1'; return; }
    if (word == "aftnnalc") { endnote_style_ = 'a'; return; }
    if (word == "aftnnauc") { endnote_style_ = 'A'; return; }
    if (word == "aftnnrlc") { endnote_style_ = 'i'; return; }
    if (word == "aftnnruc") { endnote_style_ = 'I'; return; }

    // Text.
    if (word == "par" || word == "sect") { EndParagraph(); return; }
    if (word == "page" || word == "column") {
        if (!paragraph_.runs.empty()) EndParagraph();
        return;
    }
    if (word == "line") { TextUnit(kLineBreak); return; }
    if (word == "tab") { TextUnit(u'\t'); return; }
    if (word == "trowd" || word == "intbl" || (word == "itap" && parameter > 0)) {
        in_table_ = true;
        return;
    }
    if (word == "cell" || word == "nestcell") {
        // A cell mark outside any table (no \trowd, \intbl or \itap before
        // it) ends nothing.
        if (!in_table_) return;
        TextUnit(u'\t');
        ends_with_cell_tab_ = ShowsText();
        return;
    }
    if (word == "row" || word == "nestrow") {
        if (!ShowsText() || !in_table_) return;
        if (ends_with_cell_tab_ && !paragraph_.runs.empty()) {
            auto& text = paragraph_.runs.back().text;
            if (!text.empty() && text.back() == u'\t') text.pop_back();
            if (text.empty()) {
                paragraph_.runs.pop_back();
                FormatChanged();
            }
        }
        EndParagraph();
        return;
    }
    if (word == "u") {
        FlushDecoder();
        long long unit = parameter;
        if (unit < 0) unit += 65536;
        if (unit >= 0 && unit <= 0x10FFFF) {
            if (unit <= 0xFFFF) {
                const auto u = static_cast<char16_t>(unit);
                // Characters the view would take for a paragraph end or a frame
                // mark are not text; a line feed is the nearest thing, a line break.
                if (u == u'\r' || u == u'\n' || u == 0x2029 || u == 0x000B) TextUnit(kLineBreak);
                else if (u == 0xFDD0 || u == 0xFDD1) TextUnit(kReplacement);
                else if (u == u'\t' || u >= 0x20 || u == 0) { if (u != 0) TextUnit(u); }
                // other C0 controls carry nothing
            } else if (ShowsText()) {
                std::u16string pair;
                AppendUtf16(pair, static_cast<char32_t>(unit));
                for (const char16_t p : pair) TextUnit(p);
            }
        } else {
            TextUnit(kReplacement);
        }
        fallback_left_ = s.uc;
        return;
    }
    if (word == "uc") { s.uc = has_parameter ? Clamp(parameter, 0, kMaxFallback) : 1; return; }
    if (word == "~") { TextUnit(0x00A0); return; }
    if (word == "-") { TextUnit(0x00AD); return; }
    if (word == "_") { TextUnit(0x2011); return; }
    if (const char16_t special = SpecialCharacter(word)) { TextUnit(special); return; }

    // Character formatting.
    const bool on = !has_parameter || parameter != 0;
    RtfCharFormat& f = s.chars;
    if (word == "plain") {
        f = RtfCharFormat{};
        f.size_half_points = kDefaultSizeHalfPoints;
        s.font_number = -1;
        FormatChanged();
        UpdateCodePage();
        return;
    }
    if (word == "b") { f.bold = on; FormatChanged(); return; }
    if (word == "i") { f.italic = on; FormatChanged(); return; }
    if (word == "strike" || word == "striked") { f.strike = on; FormatChanged(); return; }
    if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" || word == "uldashdd" ||
        word == "uldb" || word == "ulhwave" || word == "ulldash" || word == "ulth" || word == "ulthd" ||
        word == "ulthdash" || word == "ulthdashd" || word == "ulthdashdd" || word == "ulthldash" ||
        word == "ululdbwave" || word == "ulw" || word == "ulwave") {
        f.underline = on;
        FormatChanged();
        return;
    }
    if (word == "ulnone") { f.underline = false; FormatChanged(); return; }
    if (word == "fs") {
        f.size_half_points = (has_parameter && parameter > 0) ? Clamp(parameter, 2, kMaxSizeHalfPoints)
                                                              : kDefaultSizeHalfPoints;
        FormatChanged();
        return;
    }
    if (word == "f") {
        if (has_parameter) s.font_number = parameter;
        FormatChanged();
        UpdateCodePage();
        return;
    }
    if (word == "cf") {
        const int index = has_parameter ? parameter : 0;
        if (index > 0 && index < static_cast<int>(colours_.size()) && colours_[index].first) {
            f.has_colour = true;
            f.colour = colours_[index].second;
        } else {
            f.has_colour = false;
            f.colour = 0;
        }
        FormatChanged();
        return;
    }
    if (word == "super" || word == "up") { f.vertical = on ? 1 : 0; FormatChanged(); return; }
    if (word == "sub" || word == "dn") { f.vertical = on ? -1 : 0; FormatChanged(); return; }
    if (word == "nosupersub") { f.vertical = 0; FormatChanged(); return; }
    if (word == "v") { f.hidden = on; FormatChanged(); return; }

    // Paragraph formatting.
    RtfParagraphFormat& p = s.paragraph;
    if (word == "pard") {
        p = RtfParagraphFormat{};
        paragraph_ls_ = paragraph_ilvl_ = 0;
        return;
    }
    if (word == "ql") { p.alignment = RtfAlignment::kLeft; return; }
    if (word == "qr") { p.alignment = RtfAlignment::kRight; return; }
    if (word == "qc") { p.alignment = RtfAlignment::kCentre; return; }
    if (word == "qj" || word == "qd") { p.alignment = RtfAlignment::kJustify; return; }
    if (word == "li") { p.left_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return; }
    if (word == "ri") { p.right_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return; }
    if (word == "fi") { p.first_line_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return; }
    if (word == "sb") { p.space_before = Clamp(parameter, 0, kMaxIndentTwips); return; }
    if (word == "sa") { p.space_after = Clamp(parameter, 0, kMaxIndentTwips); return; }
    // Every other word is ignored.
}

int Reader::ResolveFont(int number) {
    if (number == resolved_font_number_) return resolved_font_index_;
    resolved_font_number_ = number;
    const auto it = font_index_.find(number);
    resolved_font_index_ = it == font_index_.end() ? -1 : it->second;
    return resolved_font_index_;
}

void Reader::UpdateCodePage() {
    const int number = state().font_number >= 0 ? state().font_number : default_font_number_;
    const int index = ResolveFont(number);
    int code_page = document_code_page_;
    if (index >= 0 && doc_.fonts[index].code_page > 0) code_page = doc_.fonts[index].code_page;
    if (code_page != requested_code_page_) {
        FlushDecoder();
        requested_code_page_ = code_page;
        decoder_.SetCodePage(code_page);
    }
}

void Reader::FlushDecoder() {
    if (!decoder_.Pending()) return;
    std::u16string out;
    decoder_.Flush(out);
    if (ShowsText())
        for (const char16_t unit : out) TextUnit(unit);
}

RtfRun& Reader::OpenRun() {
    if (open_run_) return *open_run_;
    const GroupState& s = state();
    RtfCharFormat format = s.chars;
    format.font = ResolveFont(s.font_number >= 0 ? s.font_number : default_font_number_);
    if (paragraph_.runs.empty() || !(paragraph_.runs.back().format == format)) {
        paragraph_.runs.push_back(RtfRun{std::u16string(), format});
    }
    open_run_ = &paragraph_.runs.back();
    return *open_run_;
}

void Reader::TextByte(unsigned char byte) {
    if (!ShowsText()) return;
    if (!paragraph_has_text_) StartParagraphText();
    if (field_depth_ != 0) field_shown_text_ = true;
    RtfRun& run = OpenRun();
    const std::size_t before = run.text.size();
    decoder_.Feed(byte, run.text);
    if (run.text.size() == before) return;
    ends_with_cell_tab_ = false;
    // A byte that decodes to a paragraph end or a frame mark (\'0a, \'0d) is
    // no paragraph of its own: as for \uN, a line break stands for it.
    for (std::size_t i = before; i < run.text.size(); ++i) {
        const char16_t u = run.text[i];
        if (u == u'\r' || u == u'\n' || u == 0x2029 || u == 0x000B) run.text[i] = kLineBreak;
    }
    if (state().list_label)
        for (std::size_t i = before; i < run.text.size(); ++i) run.text[i] = ListLabelUnit(run.text[i]);
}

void Reader::TextUnit(char16_t unit) {
    if (!ShowsText()) return;
    if (decoder_.Pending()) FlushDecoder();
    if (!paragraph_has_text_) StartParagraphText();
    if (field_depth_ != 0) field_shown_text_ = true;
    OpenRun().text.push_back(state().list_label ? ListLabelUnit(unit) : unit);
    ends_with_cell_tab_ = false;
}

void Reader::EndParagraph() {
    if (!ShowsText()) return;
    FlushDecoder();
    paragraph_.format = state().paragraph;
    doc_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = RtfParagraph{};
    open_run_ = nullptr;
    ends_with_cell_tab_ = false;
    paragraph_bullet_ = paragraph_label_ = paragraph_has_text_ = false;
    mark_open_ = false;
}

void Reader::EndField() {
    field_depth_ = 0;
    if (field_shown_text_) return;
    std::string_view instruction = field_instruction_;
    while (!instruction.empty() && instruction.front() == ' ') instruction.remove_prefix(1);
    if (instruction.substr(0, 7) != "SYMBOL ") return;
    instruction.remove_prefix(7);
    int code = 0;
    std::size_t digits = 0;
    while (digits < instruction.size() && digits < 6 && IsDigit(static_cast<unsigned char>(instruction[digits])))
        code = code * 10 + (instruction[digits++] - '0');
    if (digits == 0 || code < 0x20 || code > 0xFFFF) return;
    if (code < 0x100) {
        // A byte of the field's font: read as 1252, as the font's own charset is not named.
        const std::u16string unit = DecodeCodePage(std::string(1, static_cast<char>(code)), 1252);
        for (const char16_t u : unit) TextUnit(u);
    } else if (code < 0xD800 || code > 0xDFFF) {
        TextUnit(static_cast<char16_t>(code));
    }
}

bool Reader::BulletDue() const {
    if (paragraph_has_text_ || paragraph_label_) return false;
    if (paragraph_bullet_) return true;
    if (paragraph_ls_ <= 0) return false;
    const auto override_it = overrides_.find(paragraph_ls_);
    if (override_it == overrides_.end()) return false;
    const auto list = lists_.find(override_it->second);
    if (list == lists_.end() || paragraph_ilvl_ < 0 || paragraph_ilvl_ >= static_cast<int>(list->second.size()))
        return false;
    constexpr int kBulletFormat = 23;  // \levelnfc23: a bullet, no number
    return list->second[paragraph_ilvl_] == kBulletFormat;
}

bool Reader::ListWord(std::string_view word, bool has_parameter, int parameter) {
    if (word == "listtable" || word == "listoverridetable") {
        list_context_ = word == "listtable" ? ListContext::kListTable : ListContext::kOverrideTable;
        list_context_depth_ = stack_.size();
        level_formats_.clear();
        return false;  // skipped as a destination all the same
    }
    if (list_context_ == ListContext::kListTable) {
        if (word == "list") { level_formats_.clear(); return true; }
        if (word == "listlevel") { if (level_formats_.size() < 9) level_formats_.push_back(0); return true; }
        if (word == "levelnfc" && !level_formats_.empty()) { level_formats_.back() = parameter; return true; }
        if (word == "listid" && has_parameter && lists_.size() < 4096) { lists_[parameter] = level_formats_; return true; }
        return false;
    }
    if (list_context_ == ListContext::kOverrideTable) {
        if (word == "listid") { override_list_id_ = parameter; return true; }
        if (word == "ls" && has_parameter && overrides_.size() < 4096) { overrides_[parameter] = override_list_id_; return true; }
        return false;
    }
    if (word == "ls") { paragraph_ls_ = parameter; return true; }
    if (word == "ilvl") { paragraph_ilvl_ = parameter; return true; }
    if (word == "pnlvlblt") { paragraph_bullet_ = true; return true; }
    return false;
}

void Reader::FontTableText(unsigned char byte) {
    if (font_entry_ < 0 || font_name_done_) return;
    if (byte != ';') {
        if (font_name_bytes_.size() < 256) font_name_bytes_.push_back(static_cast<char>(byte));
        return;
    }
    RtfFont& font = doc_.fonts[font_index_[font_entry_]];
    const int code_page = font.code_page > 0 ? font.code_page : document_code_page_;
    std::string_view name = font_name_bytes_;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    font.name = Utf16ToUtf8(DecodeCodePage(name, code_page));
    font_name_done_ = true;
    if (IsSymbolFontName(font.name)) font.code_page = kSymbolCodePage;
}

void Reader::ColourTableText(unsigned char byte) {
    if (byte != ';') return;
    // An entry without \red \green \blue (the usual first one) is "auto".
    if (colours_.size() < 65536)
        colours_.emplace_back(colour_given_, (std::uint32_t(red_) << 16) | (std::uint32_t(green_) << 8) | blue_);
    red_ = green_ = blue_ = 0;
    colour_given_ = false;
}

RtfDocument ReadPlainText(std::string_view bytes) {
    RtfDocument doc;
    RtfParagraph paragraph;
    std::u16string text;
    auto end_paragraph = [&] {
        if (!text.empty()) paragraph.runs.push_back(RtfRun{std::move(text), RtfCharFormat{}});
        text = std::u16string();
        doc.paragraphs.push_back(std::move(paragraph));
        paragraph = RtfParagraph{};
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            end_paragraph();
        } else if (byte == '\n') {
            end_paragraph();
        } else {
            const char32_t scalar = Cp1251ToUnicode(byte);
            text.push_back(scalar == 0 ? kReplacement : static_cast<char16_t>(scalar));
        }
    }
    end_paragraph();
    return doc;
}

}  // namespace

inline RtfDocument ReadRtf(std::string_view bytes) {
    if (!platform::LooksLikeRtf(bytes)) return ReadPlainText(bytes);
    return Reader(bytes).Read();
}

}  // namespace rtf_reference
