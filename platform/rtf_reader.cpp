#include "platform/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "platform/codepage.h"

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
//
// Cost: one pass over the bytes, each looked at a bounded number of times.
// Control words are found in a hash table, and only when they count (not in
// a fallback, not past the depth limit); body text of a single-byte code page
// (raw bytes and \'hh escapes alike, the bulk of a dictionary page) is
// decoded by table a stretch at a time. Memory: the text of the run being
// written grows in one scratch buffer and goes to its run at its exact size
// when the run ends (a long run keeps the buffer, sized from the input still
// unread); a paragraph's runs likewise. So the model holds little beyond its
// text, a page of one huge run costs its text once, not twice, and the
// structure has a budget (below).

namespace platform {
namespace {

constexpr std::size_t kMaxGroupDepth = 512;  // deeper groups are read but their text is dropped
constexpr std::size_t kMaxWordLength = 32;
constexpr int kMaxFallback = 255;
constexpr int kDefaultSizeHalfPoints = 24;  // RTF's default of 12 points
constexpr int kMaxSizeHalfPoints = 3276;    // 1638 points, Word's largest size
constexpr int kMaxIndentTwips = 31680;      // 22 inches, Word's largest page width

constexpr char16_t kLineBreak = 0x2028;
constexpr char16_t kReplacement = 0xFFFD;

// A run's text of this many units or more is large: the scratch buffer it
// grows in is sized by the input still unread (plain text gives at most one
// unit a byte), so it is not copied again and again as it doubles.
constexpr std::size_t kLargeText = std::size_t{1} << 20;
// So many runs in one paragraph are many: their vector is sized by the
// structure budget and kept, rather than copied, when the paragraph ends.
constexpr std::size_t kManyRuns = std::size_t{1} << 16;

// The model's structure (a paragraph or a run costs its struct, whatever it
// holds) may take 2.5 bytes per byte of input, and 4 MiB whatever the
// input's size. The Mueller pages take 1.9 bytes a byte; a page
// made to hurt (nothing but \par, two bytes each as "\" + LF, or a format
// change for every letter) would take up to 24. Past the budget a paragraph
// end becomes a line break (one position of the text as well, so every
// offset stays) and a format change keeps the run it would end: the text is
// all there, its layout and formats as far as the budget went.
constexpr std::size_t StructureBudget(std::size_t input_bytes) {
    constexpr std::size_t kStructureFloor = std::size_t{4} << 20;
    return input_bytes / 2 * 5 + kStructureFloor;
}

// ---------------------------------------------------------------------------
// Control words.

enum class Kw : std::uint8_t {
    kUnknown,
    // destinations and groups
    kUd, kUpr, kListtable, kListoverridetable, kList, kListlevel, kLevelnfc, kListid, kLs, kIlvl,
    kPnlvlblt, kFtnalt, kFonttbl, kColortbl, kFldrslt, kField, kFldinst, kNesttableprops, kListtext,
    kPntext, kChftn, kSkippedDestination,
    // From here on, words that mean nothing before the body's own words
    // (BodyWord) in body text, unless a \* precedes them.
    // tables
    kF, kFcharset, kCpg, kRed, kGreen, kBlue,
    // document
    kAnsicpg, kAnsi, kMac, kPc, kPca, kDeff,
    kFtnnar, kFtnnalc, kFtnnauc, kFtnnrlc, kFtnnruc, kAftnnar, kAftnnalc, kAftnnauc, kAftnnrlc, kAftnnruc,
    // text
    kPar, kSect, kPage, kColumn, kLine, kTab, kTrowd, kIntbl, kItap, kCell, kNestcell, kRow, kNestrow,
    kU, kUc, kSpecial,
    kNbsp, kSoftHyphen, kNbHyphen,  // the control symbols \~ \- \_
    // character formatting
    kPlain, kB, kI, kStrike, kUnderline, kUlnone, kFs, kCf, kSuper, kSub, kNosupersub, kV,
    // paragraph formatting
    kPard, kQl, kQr, kQc, kQj, kLi, kRi, kFi, kSb, kSa,
};

struct Keyword {
    std::string_view name;
    Kw kw;
    char16_t unit = 0;  // kSpecial: the character it stands for
};

constexpr Keyword kKeywords[] = {
    {"ud", Kw::kUd}, {"upr", Kw::kUpr}, {"listtable", Kw::kListtable},
    {"listoverridetable", Kw::kListoverridetable}, {"list", Kw::kList}, {"listlevel", Kw::kListlevel},
    {"levelnfc", Kw::kLevelnfc}, {"listid", Kw::kListid}, {"ls", Kw::kLs}, {"ilvl", Kw::kIlvl},
    {"pnlvlblt", Kw::kPnlvlblt}, {"ftnalt", Kw::kFtnalt}, {"fonttbl", Kw::kFonttbl},
    {"colortbl", Kw::kColortbl}, {"fldrslt", Kw::kFldrslt}, {"field", Kw::kField}, {"fldinst", Kw::kFldinst},
    {"nesttableprops", Kw::kNesttableprops}, {"listtext", Kw::kListtext}, {"pntext", Kw::kPntext},
    {"chftn", Kw::kChftn},
    {"f", Kw::kF}, {"fcharset", Kw::kFcharset}, {"cpg", Kw::kCpg}, {"red", Kw::kRed}, {"green", Kw::kGreen},
    {"blue", Kw::kBlue},
    {"ansicpg", Kw::kAnsicpg}, {"ansi", Kw::kAnsi}, {"mac", Kw::kMac}, {"pc", Kw::kPc}, {"pca", Kw::kPca},
    {"deff", Kw::kDeff},
    {"ftnnar", Kw::kFtnnar}, {"ftnnalc", Kw::kFtnnalc}, {"ftnnauc", Kw::kFtnnauc}, {"ftnnrlc", Kw::kFtnnrlc},
    {"ftnnruc", Kw::kFtnnruc}, {"aftnnar", Kw::kAftnnar}, {"aftnnalc", Kw::kAftnnalc},
    {"aftnnauc", Kw::kAftnnauc}, {"aftnnrlc", Kw::kAftnnrlc}, {"aftnnruc", Kw::kAftnnruc},
    {"par", Kw::kPar}, {"sect", Kw::kSect}, {"page", Kw::kPage}, {"column", Kw::kColumn}, {"line", Kw::kLine},
    {"tab", Kw::kTab}, {"trowd", Kw::kTrowd}, {"intbl", Kw::kIntbl}, {"itap", Kw::kItap}, {"cell", Kw::kCell},
    {"nestcell", Kw::kNestcell}, {"row", Kw::kRow}, {"nestrow", Kw::kNestrow}, {"u", Kw::kU}, {"uc", Kw::kUc},
    // Control words that stand for one character.
    {"bullet", Kw::kSpecial, 0x2022}, {"emdash", Kw::kSpecial, 0x2014}, {"emspace", Kw::kSpecial, 0x2003},
    {"endash", Kw::kSpecial, 0x2013}, {"enspace", Kw::kSpecial, 0x2002}, {"ldblquote", Kw::kSpecial, 0x201C},
    {"lquote", Kw::kSpecial, 0x2018}, {"ltrmark", Kw::kSpecial, 0x200E}, {"qmspace", Kw::kSpecial, 0x2005},
    {"rdblquote", Kw::kSpecial, 0x201D}, {"rquote", Kw::kSpecial, 0x2019}, {"rtlmark", Kw::kSpecial, 0x200F},
    {"zwbo", Kw::kSpecial, 0x200B}, {"zwj", Kw::kSpecial, 0x200D}, {"zwnbo", Kw::kSpecial, 0xFEFF},
    {"zwnj", Kw::kSpecial, 0x200C},
    {"plain", Kw::kPlain}, {"b", Kw::kB}, {"i", Kw::kI}, {"strike", Kw::kStrike}, {"striked", Kw::kStrike},
    {"ul", Kw::kUnderline}, {"uld", Kw::kUnderline}, {"uldash", Kw::kUnderline}, {"uldashd", Kw::kUnderline},
    {"uldashdd", Kw::kUnderline}, {"uldb", Kw::kUnderline}, {"ulhwave", Kw::kUnderline},
    {"ulldash", Kw::kUnderline}, {"ulth", Kw::kUnderline}, {"ulthd", Kw::kUnderline},
    {"ulthdash", Kw::kUnderline}, {"ulthdashd", Kw::kUnderline}, {"ulthdashdd", Kw::kUnderline},
    {"ulthldash", Kw::kUnderline}, {"ululdbwave", Kw::kUnderline}, {"ulw", Kw::kUnderline},
    {"ulwave", Kw::kUnderline}, {"ulnone", Kw::kUlnone}, {"fs", Kw::kFs}, {"cf", Kw::kCf},
    {"super", Kw::kSuper}, {"up", Kw::kSuper}, {"sub", Kw::kSub}, {"dn", Kw::kSub},
    {"nosupersub", Kw::kNosupersub}, {"v", Kw::kV},
    {"pard", Kw::kPard}, {"ql", Kw::kQl}, {"qr", Kw::kQr}, {"qc", Kw::kQc}, {"qj", Kw::kQj}, {"qd", Kw::kQj},
    {"li", Kw::kLi}, {"ri", Kw::kRi}, {"fi", Kw::kFi}, {"sb", Kw::kSb}, {"sa", Kw::kSa},
    // Destinations whose text is never shown, known without a preceding \*
    // (fldinst, listtable and listoverridetable, above, are such too).
    {"aftncn", Kw::kSkippedDestination}, {"aftnsep", Kw::kSkippedDestination},
    {"aftnsepc", Kw::kSkippedDestination}, {"annotation", Kw::kSkippedDestination},
    {"atnauthor", Kw::kSkippedDestination}, {"atnid", Kw::kSkippedDestination},
    {"atnref", Kw::kSkippedDestination}, {"atntime", Kw::kSkippedDestination},
    {"author", Kw::kSkippedDestination}, {"bkmkend", Kw::kSkippedDestination},
    {"bkmkstart", Kw::kSkippedDestination}, {"blipuid", Kw::kSkippedDestination},
    {"buptim", Kw::kSkippedDestination}, {"category", Kw::kSkippedDestination},
    {"colorschememapping", Kw::kSkippedDestination}, {"comment", Kw::kSkippedDestination},
    {"company", Kw::kSkippedDestination}, {"creatim", Kw::kSkippedDestination},
    {"datafield", Kw::kSkippedDestination}, {"datastore", Kw::kSkippedDestination},
    {"do", Kw::kSkippedDestination}, {"doccomm", Kw::kSkippedDestination},
    {"docvar", Kw::kSkippedDestination}, {"falt", Kw::kSkippedDestination},
    {"filetbl", Kw::kSkippedDestination}, {"fontemb", Kw::kSkippedDestination},
    {"fontfile", Kw::kSkippedDestination}, {"footer", Kw::kSkippedDestination},
    {"footerf", Kw::kSkippedDestination}, {"footerl", Kw::kSkippedDestination},
    {"footerr", Kw::kSkippedDestination}, {"footnote", Kw::kSkippedDestination},
    {"ftncn", Kw::kSkippedDestination}, {"ftnsep", Kw::kSkippedDestination},
    {"ftnsepc", Kw::kSkippedDestination}, {"generator", Kw::kSkippedDestination},
    {"header", Kw::kSkippedDestination}, {"headerf", Kw::kSkippedDestination},
    {"headerl", Kw::kSkippedDestination}, {"headerr", Kw::kSkippedDestination},
    {"hlinkbase", Kw::kSkippedDestination}, {"info", Kw::kSkippedDestination},
    {"keywords", Kw::kSkippedDestination}, {"latentstyles", Kw::kSkippedDestination},
    {"listpicture", Kw::kSkippedDestination}, {"manager", Kw::kSkippedDestination},
    {"mmathPr", Kw::kSkippedDestination}, {"nonesttables", Kw::kSkippedDestination},
    {"nonshppict", Kw::kSkippedDestination}, {"object", Kw::kSkippedDestination},
    {"objdata", Kw::kSkippedDestination}, {"operator", Kw::kSkippedDestination},
    {"panose", Kw::kSkippedDestination}, {"pgdsctbl", Kw::kSkippedDestination},
    {"pict", Kw::kSkippedDestination}, {"picprop", Kw::kSkippedDestination},
    {"pn", Kw::kSkippedDestination}, {"pntxta", Kw::kSkippedDestination},
    {"pntxtb", Kw::kSkippedDestination}, {"printim", Kw::kSkippedDestination},
    {"private", Kw::kSkippedDestination}, {"revtbl", Kw::kSkippedDestination},
    {"revtim", Kw::kSkippedDestination}, {"rsidtbl", Kw::kSkippedDestination},
    {"rxe", Kw::kSkippedDestination}, {"shp", Kw::kSkippedDestination},
    {"shpinst", Kw::kSkippedDestination}, {"shprslt", Kw::kSkippedDestination},
    {"stylesheet", Kw::kSkippedDestination}, {"subject", Kw::kSkippedDestination},
    {"tc", Kw::kSkippedDestination}, {"template", Kw::kSkippedDestination},
    {"themedata", Kw::kSkippedDestination}, {"title", Kw::kSkippedDestination},
    {"txe", Kw::kSkippedDestination}, {"userprops", Kw::kSkippedDestination},
    {"wgrffmtfilter", Kw::kSkippedDestination}, {"xe", Kw::kSkippedDestination},
    {"xmlnstbl", Kw::kSkippedDestination},
};
constexpr std::size_t kKeywordCount = std::size(kKeywords);
static_assert(kKeywordCount < 255, "slots hold a keyword's index + 1 in one byte");

// The hash of a word: its length and three of its letters (the first, the
// middle and the last), which tell the words of the table apart well enough
// (the table below checks the longest chain) at a cost that does not grow
// with the word. Never called for an empty word.
constexpr std::uint32_t HashWord(std::string_view word) {
    const std::size_t n = word.size();
    const auto letter = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(word[i])); };
    return static_cast<std::uint32_t>(n) * 0x9E3779B1u + letter(0) * 0x85EBCA77u + letter(n / 2) * 0xC2B2AE3Du +
           letter(n - 1) * 0x27D4EB2Fu;
}

// Open addressing, linear probing; 1024 slots for about 200 words keep the
// probes short (the table below checks the longest chain).
constexpr std::size_t kSlotCount = 1024;
constexpr std::size_t SlotOf(std::uint32_t hash) { return ((hash * 2654435761u) >> 22) & (kSlotCount - 1); }

struct KeywordSlots {
    std::array<std::uint8_t, kSlotCount> slot{};  // index + 1 into kKeywords; 0: empty
    std::size_t longest_probe = 0;
};

constexpr KeywordSlots BuildKeywordSlots() {
    KeywordSlots table;
    for (std::size_t k = 0; k < kKeywordCount; ++k) {
        for (std::size_t other = 0; other < k; ++other)
            if (kKeywords[other].name == kKeywords[k].name) throw "a keyword is listed twice";
        std::size_t probe = 0;
        std::size_t at = SlotOf(HashWord(kKeywords[k].name));
        while (table.slot[at] != 0) {
            at = (at + 1) & (kSlotCount - 1);
            ++probe;
        }
        table.slot[at] = static_cast<std::uint8_t>(k + 1);
        table.longest_probe = std::max(table.longest_probe, probe);
    }
    return table;
}

constexpr KeywordSlots kKeywordSlots = BuildKeywordSlots();
static_assert(kKeywordSlots.longest_probe <= 4, "the keyword hash clusters; change HashWord or kSlotCount");

constexpr Keyword kUnknownKeyword{"", Kw::kUnknown};

const Keyword& FindKeyword(std::string_view word, std::uint32_t hash) {
    for (std::size_t at = SlotOf(hash);; at = (at + 1) & (kSlotCount - 1)) {
        const std::uint8_t index = kKeywordSlots.slot[at];
        if (index == 0) return kUnknownKeyword;
        const Keyword& keyword = kKeywords[index - 1];
        if (keyword.name.size() != word.size() || keyword.name[0] != word[0]) continue;
        if (std::memcmp(keyword.name.data(), word.data(), word.size()) == 0) return keyword;
    }
}

// ---------------------------------------------------------------------------
// Bytes.

// Bytes that may stand in a stretch of body text: all but the structure
// ("{", "}", "\"), the line ends (not text, skipped inside a stretch), the
// tab (a \tab) and NUL (dropped).
constexpr std::array<bool, 256> BuildPlainTextBytes() {
    std::array<bool, 256> plain{};
    for (unsigned c = 0; c < 256; ++c)
        plain[c] = c != '{' && c != '}' && c != '\\' && c != '\r' && c != '\n' && c != '\t' && c != 0;
    return plain;
}
constexpr std::array<bool, 256> kPlainTextByte = BuildPlainTextBytes();

constexpr std::array<signed char, 256> BuildHexValues() {
    std::array<signed char, 256> values{};
    for (unsigned c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                    : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                           : -1;
    }
    return values;
}
constexpr std::array<signed char, 256> kHexValue = BuildHexValues();

int Clamp(long long value, long long low, long long high) {
    return static_cast<int>(std::clamp(value, low, high));
}

bool IsLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }
int HexValue(unsigned char c) { return kHexValue[c]; }

// A unit the view would take for a paragraph end or a frame mark.
bool EndsParagraphInView(char16_t u) { return u == u'\r' || u == u'\n' || u == 0x2029 || u == 0x000B; }
bool IsSurrogate(char16_t u) { return (u & 0xF800) == 0xD800; }

// Lone surrogates (a \uN pair cut short) become U+FFFD, so the text is valid
// UTF-16 and every unit is one position of the view.
void ReplaceLoneSurrogates(std::u16string& t) {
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
    explicit Reader(std::string_view bytes)
        : in_(bytes), structure_budget_(StructureBudget(bytes.size())) {}

    RtfDocument Read();

private:
    // --- tokens ---
    void ControlWord();
    void ControlSymbol(unsigned char symbol);
    void HexByte();
    void OpenGroup();
    void CloseGroup();
    // special: the character of a kSpecial word.
    void Word(Kw kw, char16_t special, bool has_parameter, int parameter);
    void Word(Kw kw) { Word(kw, 0, false, 0); }
    // What a word does in text that shows or is dropped: formatting, text,
    // document properties.
    void BodyWord(Kw kw, char16_t special, bool has_parameter, int parameter);

    // --- text ---
    bool ShowsText() const {
        return overflow_depth_ == 0 && state().destination == Destination::kBody;
    }
    // True when the byte at pos_ may start a stretch of body text decoded by
    // table (TextStretch): body text of a single-byte page with nothing that
    // counts or collects bytes one by one.
    bool StretchPossible() const {
        const GroupState& s = state();
        return byte_units_ != nullptr && fallback_left_ == 0 && overflow_depth_ == 0 &&
               s.destination == Destination::kBody && !s.list_label && field_instruction_depth_ == 0;
    }
    // True when a \'hh with two hex digits is at i.
    bool HexEscapeAt(std::size_t i) const {
        return in_.size() - i >= 4 && in_[i + 1] == '\'' && kHexValue[static_cast<unsigned char>(in_[i + 2])] >= 0 &&
               kHexValue[static_cast<unsigned char>(in_[i + 3])] >= 0;
    }
    // Reads raw text bytes, \'hh escapes and line ends from pos_ for as long
    // as they come; a text byte or a \'hh escape is at pos_.
    void TextStretch();
    // A byte of 8-bit text (literal or \'hh), decoded by the run's code page.
    void TextByte(unsigned char byte);
    void TextUnit(char16_t unit);
    void EndParagraph();
    void FlushDecoder();
    // The run text goes to while the format stays; its text is tail_.
    void OpenRun() {
        if (!run_open_) OpenRunForFormat();
    }
    void OpenRunForFormat();
    void ReopenLastRun();
    void FormatChanged() { run_open_ = false; }
    // Ends a fallback count at a token that is not a fallback character.
    bool ConsumeFallback() {
        if (fallback_left_ <= 0) return false;
        --fallback_left_;
        return true;
    }

    // --- the model being built ---
    // The text of run i of the paragraph being read (the last run's is tail_).
    std::u16string& RunText(std::size_t i) {
        return tail_live_ && i + 1 == paragraph_.runs.size() ? tail_ : paragraph_.runs[i].text;
    }
    // Room for n more units in tail_.
    void ReserveTail(std::size_t n) {
        if (tail_.capacity() - tail_.size() < n) GrowTail(n);
    }
    void GrowTail(std::size_t n);
    // Moves tail_ into the last run.
    void CommitTail();
    // Appends the paragraph being read to the document and starts the next.
    void PushParagraph();
    // True when a paragraph or run of this size fits in the budget; counts it.
    bool TakeStructure(std::size_t bytes) {
        if (structure_bytes_ + bytes > structure_budget_) return false;
        structure_bytes_ += bytes;
        return true;
    }

    bool ListWord(Kw kw, bool has_parameter, int parameter);
    bool BulletDue() const;
    void StartParagraphText() {
        const bool bullet = BulletDue();
        paragraph_has_text_ = true;
        if (bullet) {
            OpenRun();
            ReserveTail(2);
            tail_.push_back(0x2022);
            tail_.push_back(u'\t');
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
    const std::size_t structure_budget_;
    std::size_t structure_bytes_ = 0;

    std::vector<GroupState> stack_;
    std::size_t overflow_depth_ = 0;  // groups opened beyond kMaxGroupDepth, not on the stack
    bool ignorable_pending_ = false;  // "\*" seen, waiting for its control word
    bool at_group_start_ = false;     // nothing but "{" read yet in this group: where "\*" counts
    int fallback_left_ = 0;

    RtfDocument doc_;
    // The paragraph being read. Its runs vector is reused from paragraph to
    // paragraph; each paragraph of the document gets an exact copy.
    RtfParagraph paragraph_;
    // The text of the last run of paragraph_ while tail_live_ (that run's own
    // text stays empty till then). Reused from run to run.
    std::u16string tail_;
    bool tail_live_ = false;
    std::size_t tail_start_ = 0;  // where in the input the last run began
    bool tail_has_surrogate_ = false;
    bool run_open_ = false;  // the last run takes text while the format stays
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
    // Links: a HYPERLINK field's target, from its instruction (with its \'hh
    // bytes, which the SYMBOL check above never saw), and where its result
    // stands in the text.
    static constexpr std::size_t kMaxLinkInstruction = 1024;
    std::string link_instruction_;
    std::size_t field_start_ = 0;
    std::size_t document_units_ = 0;   // text of the paragraphs pushed, '\n' after each
    std::size_t committed_units_ = 0;  // text of the paragraph being read, in its runs (tail_ aside)
    std::size_t TextPosition() const { return document_units_ + committed_units_ + (tail_live_ ? tail_.size() : 0); }
    void AddLink();
    // Links end at or before the position (text at and after it went).
    void ShrinkLinksTo(std::size_t position);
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
    const char16_t* byte_units_ = nullptr;  // decoder_.ByteUnits()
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
    // A large page gets room for as many paragraphs as the budget allows, so
    // the vector is never copied as it grows (the room nothing uses is never
    // touched); a small one, room for one paragraph in 64 bytes.
    constexpr std::size_t kLargeInput = std::size_t{1} << 20;
    doc_.paragraphs.reserve(in_.size() >= kLargeInput ? structure_budget_ / sizeof(RtfParagraph) + 1
                                                      : in_.size() / 64 + 16);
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
            if (HexEscapeAt(pos_) && StretchPossible()) {
                ignorable_pending_ = false;
                TextStretch();
                break;
            }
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
            ignorable_pending_ = false;
            if (kPlainTextByte[c] && StretchPossible()) {
                TextStretch();
                break;
            }
            ++pos_;
            if (ConsumeFallback()) break;
            if (c == '\t') {
                Word(Kw::kTab);
            } else if (c == 0) {
                // NUL is not text in any writer's output.
            } else {
                if (field_instruction_depth_ != 0) {
                    if (field_instruction_.size() < 64) field_instruction_.push_back(static_cast<char>(c));
                    if (link_instruction_.size() < kMaxLinkInstruction) link_instruction_.push_back(static_cast<char>(c));
                }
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
        PushParagraph();
    }
    // An endnote's mark renumbered after a link may have moved the text under
    // it by a unit or two; whatever happened, every link stays in the text.
    ShrinkLinksTo(doc_.TextLength());
    return std::move(doc_);
}

void Reader::TextStretch() {
    if (!paragraph_has_text_) StartParagraphText();
    if (field_depth_ != 0) field_shown_text_ = true;
    OpenRun();
    ends_with_cell_tab_ = false;

    // Units go through a small buffer into tail_, so the loop below checks
    // no capacity. Every byte it takes is text, so the state it reads stays
    // as it is: no group opens or closes, no fallback counts, the format and
    // the code page stay.
    constexpr std::size_t kBuffer = 512;
    char16_t buffer[kBuffer];
    std::size_t n = 0;
    const char16_t* const units = byte_units_;
    const auto* p = reinterpret_cast<const unsigned char*>(in_.data()) + pos_;
    const auto* const end = reinterpret_cast<const unsigned char*>(in_.data()) + in_.size();
    while (p < end) {
        char16_t unit;
        const unsigned char c = *p;
        if (kPlainTextByte[c]) {
            unit = units[c];
            ++p;
        } else if (c == '\\') {
            // \'hh with two hex digits; anything else ends the stretch and
            // is read token by token.
            if (end - p < 4 || p[1] != '\'') break;
            const int high = kHexValue[p[2]], low = kHexValue[p[3]];
            if ((high | low) < 0) break;
            unit = units[high * 16 + low];
            p += 4;
        } else if (c == '\r' || c == '\n') {
            ++p;
            continue;
        } else {
            break;
        }
        // A byte that decodes to a paragraph end or a frame mark (\'0a, \'0d)
        // is no paragraph of its own: as for \uN, a line break stands for it.
        if (unit < 0x20 && EndsParagraphInView(unit)) unit = kLineBreak;
        buffer[n++] = unit;
        if (n == kBuffer) {
            pos_ = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(in_.data()));
            ReserveTail(n);
            tail_.append(buffer, n);
            n = 0;
        }
    }
    pos_ = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(in_.data()));
    if (n != 0) {
        ReserveTail(n);
        tail_.append(buffer, n);
    }
}

void Reader::GrowTail(std::size_t n) {
    std::size_t wanted = tail_.size() + n;
    if (wanted >= kLargeText) {
        // A long run: room for what the rest of the input would add at the
        // rate the run has grown so far (units per byte since it began, at
        // most one, plain text's), and a quarter more, so that it is not
        // copied over and over as it doubles and its room fits it.
        const std::size_t at = std::min(pos_, in_.size());
        const std::size_t rest = in_.size() - at;
        const std::size_t read = std::max<std::size_t>(at - std::min(tail_start_, at), 1);
        const double rate = std::min(1.0, static_cast<double>(tail_.size()) / static_cast<double>(read));
        wanted += static_cast<std::size_t>(static_cast<double>(rest) * rate * 1.25) + 64;
    }
    tail_.reserve(std::max(wanted, 2 * tail_.capacity()));
}

void Reader::CommitTail() {
    if (!tail_live_) return;
    tail_live_ = false;
    if (tail_has_surrogate_) ReplaceLoneSurrogates(tail_);
    tail_has_surrogate_ = false;
    std::u16string& text = paragraph_.runs.back().text;
    committed_units_ += tail_.size();
    if (tail_.size() >= kLargeText && tail_.capacity() - tail_.size() <= tail_.size()) {
        // A long run keeps the buffer it grew in: a copy would hold it twice.
        // (Its room to spare, at most its size, was never written.)
        text = std::move(tail_);
        tail_ = std::u16string();
    } else {
        text = std::u16string(tail_.data(), tail_.size());
        if (tail_.capacity() >= kLargeText) tail_ = std::u16string();  // hand a large buffer back
        else tail_.clear();
    }
}

void Reader::PushParagraph() {
    CommitTail();
    document_units_ += committed_units_ + 1;  // its text and the '\n' after it
    committed_units_ = 0;
    RtfParagraph& paragraph = doc_.paragraphs.emplace_back();
    paragraph.format = paragraph_.format;
    auto& runs = paragraph_.runs;
    if (runs.size() >= kManyRuns && runs.capacity() - runs.size() <= runs.size()) {
        // A paragraph of very many runs keeps the vector they grew in, as a
        // long run keeps its text.
        paragraph.runs = std::move(runs);
        runs = std::vector<RtfRun>();
    } else {
        paragraph.runs.assign(std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
        if (runs.capacity() >= kManyRuns) runs = std::vector<RtfRun>();
        else runs.clear();
    }
    paragraph_.format = RtfParagraphFormat{};
    run_open_ = false;
}

void Reader::OpenGroup() {
    fallback_left_ = 0;
    ignorable_pending_ = false;
    FlushDecoder();
    if (stack_.size() >= kMaxGroupDepth || overflow_depth_ > 0) {
        ++overflow_depth_;
        return;
    }
    stack_.push_back(stack_.back());
    GroupState& child = stack_.back();
    child.upr_branch = child.destination == Destination::kUpr;
    if (child.upr_branch) child.destination = Destination::kSkip;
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
    const std::string_view word = in_.substr(start, pos_ - start);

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
    // A word longer than any RTF word is no such word: ignored.
    const Keyword& keyword =
        word.empty() || word.size() > kMaxWordLength ? kUnknownKeyword : FindKeyword(word, HashWord(word));
    Word(keyword.kw, keyword.unit, has_parameter, parameter);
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
    case '~': Word(Kw::kNbsp); break;
    case '-': Word(Kw::kSoftHyphen); break;
    case '_': Word(Kw::kNbHyphen); break;
    case '\r':
    case '\n': Word(Kw::kPar); break;
    case '\t': Word(Kw::kTab); break;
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
    if (field_instruction_depth_ != 0 && link_instruction_.size() < kMaxLinkInstruction)
        link_instruction_.push_back(static_cast<char>(byte));
    switch (state().destination) {
    case Destination::kBody: TextByte(byte); break;
    case Destination::kFontTable: FontTableText(byte); break;
    default: break;
    }
}

void Reader::Word(Kw kw, char16_t special, bool has_parameter, int parameter) {
    const bool ignorable = ignorable_pending_;
    ignorable_pending_ = false;
    GroupState& s = state();
    if (kw >= Kw::kF && !ignorable && s.destination == Destination::kBody) {
        // The common case, body text's own words: none of the checks below
        // applies to them there.
        BodyWord(kw, special, has_parameter, parameter);
        return;
    }

    // Destinations first: they decide what the rest of the group is.
    if (kw == Kw::kUd && (s.upr_branch || ignorable)) {
        // The Unicode branch of \upr: shown as body text.
        if (s.upr_branch) s.destination = Destination::kBody;
        s.upr_branch = false;
        return;
    }
    if (kw == Kw::kUpr) {
        if (s.destination == Destination::kBody) s.destination = Destination::kUpr;
        return;
    }
    if (ListWord(kw, has_parameter, parameter)) return;
    if (kw == Kw::kFtnalt) {
        if (mark_open_ && mark_run_ < paragraph_.runs.size()) {
            auto& text = RunText(mark_run_);
            if (mark_offset_ + mark_length_ <= text.size()) {
                --footnote_number_;
                const std::string mark = FootnoteMark(++endnote_number_, endnote_style_);
                if (&text != &tail_) committed_units_ += mark.size() - mark_length_;  // wraps back for a shorter mark
                text.replace(mark_offset_, mark_length_, std::u16string(mark.begin(), mark.end()));
            }
        }
        mark_open_ = false;
        return;
    }
    if (s.destination == Destination::kSkip) return;
    switch (kw) {
    case Kw::kFonttbl:
        s.destination = Destination::kFontTable;
        font_entry_ = -1;
        return;
    case Kw::kColortbl:
        s.destination = Destination::kColourTable;
        colours_.clear();
        red_ = green_ = blue_ = 0;
        colour_given_ = false;
        return;
    case Kw::kFldrslt:
        return;  // shown: the field's result
    case Kw::kField:
        field_depth_ = stack_.size();
        field_instruction_.clear();
        link_instruction_.clear();
        field_start_ = TextPosition();
        field_shown_text_ = false;
        return;
    case Kw::kFldinst:
        field_instruction_depth_ = stack_.size();
        s.destination = Destination::kSkip;
        return;
    case Kw::kNesttableprops:
        in_table_ = true;
        return;  // the properties of a nested row; writers leave its cells inside it
    case Kw::kListtext:
    case Kw::kPntext:
        s.list_label = true;  // shown: the label Word computed for a list paragraph
        paragraph_label_ = true;
        return;
    case Kw::kChftn:
        // The automatic mark of a footnote: its number in the body.
        if (ShowsText()) {
            ++footnote_number_;
            const std::string mark = FootnoteMark(footnote_number_, footnote_style_);
            TextUnit(static_cast<char16_t>(mark[0]));
            mark_run_ = paragraph_.runs.size() - 1;
            mark_offset_ = RunText(mark_run_).size() - 1;
            for (std::size_t i = 1; i < mark.size(); ++i) TextUnit(static_cast<char16_t>(mark[i]));
            mark_length_ = mark.size();
            mark_open_ = paragraph_.runs.size() - 1 == mark_run_;
        }
        return;
    default:
        break;
    }
    if (ignorable || kw == Kw::kSkippedDestination || kw == Kw::kListtable || kw == Kw::kListoverridetable) {
        FlushDecoder();
        s.destination = Destination::kSkip;
        return;
    }

    if (s.destination == Destination::kFontTable) {
        if (kw == Kw::kF && has_parameter) {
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
            if (kw == Kw::kFcharset && has_parameter) {
                font.charset = parameter;
                if (font.code_page == 0 || font.code_page == -1) font.code_page = CodePageOfCharset(parameter);
            } else if (kw == Kw::kCpg && has_parameter && IsKnownCodePage(parameter)) {
                font.code_page = parameter;
            }
        }
        return;
    }
    if (s.destination == Destination::kColourTable) {
        if (kw == Kw::kRed) red_ = Clamp(parameter, 0, 255), colour_given_ = true;
        else if (kw == Kw::kGreen) green_ = Clamp(parameter, 0, 255), colour_given_ = true;
        else if (kw == Kw::kBlue) blue_ = Clamp(parameter, 0, 255), colour_given_ = true;
        return;
    }
    if (s.destination == Destination::kUpr) return;

    BodyWord(kw, special, has_parameter, parameter);
}

void Reader::BodyWord(Kw kw, char16_t special, bool has_parameter, int parameter) {
    GroupState& s = state();
    const bool on = !has_parameter || parameter != 0;
    RtfCharFormat& f = s.chars;
    RtfParagraphFormat& p = s.paragraph;
    switch (kw) {
    // Document properties.
    case Kw::kAnsicpg:
        if (has_parameter && IsKnownCodePage(parameter)) document_code_page_ = parameter;
        UpdateCodePage();
        return;
    case Kw::kAnsi: document_code_page_ = 1252; UpdateCodePage(); return;
    case Kw::kMac: document_code_page_ = 10000; UpdateCodePage(); return;
    case Kw::kPc: document_code_page_ = 437; UpdateCodePage(); return;
    case Kw::kPca: document_code_page_ = 850; UpdateCodePage(); return;
    case Kw::kDeff:
        if (has_parameter) default_font_number_ = parameter;
        resolved_font_number_ = -2;
        FormatChanged();
        UpdateCodePage();
        return;

    case Kw::kFtnnar: footnote_style_ = '1'; return;
    case Kw::kFtnnalc: footnote_style_ = 'a'; return;
    case Kw::kFtnnauc: footnote_style_ = 'A'; return;
    case Kw::kFtnnrlc: footnote_style_ = 'i'; return;
    case Kw::kFtnnruc: footnote_style_ = 'I'; return;
    case Kw::kAftnnar: endnote_style_ = '1'; return;
    case Kw::kAftnnalc: endnote_style_ = 'a'; return;
    case Kw::kAftnnauc: endnote_style_ = 'A'; return;
    case Kw::kAftnnrlc: endnote_style_ = 'i'; return;
    case Kw::kAftnnruc: endnote_style_ = 'I'; return;

    // Text.
    case Kw::kPar:
    case Kw::kSect: EndParagraph(); return;
    case Kw::kPage:
    case Kw::kColumn:
        if (!paragraph_.runs.empty()) EndParagraph();
        return;
    case Kw::kLine: TextUnit(kLineBreak); return;
    case Kw::kTab: TextUnit(u'\t'); return;
    case Kw::kItap:
        if (parameter <= 0) return;
        [[fallthrough]];
    case Kw::kTrowd:
    case Kw::kIntbl:
        in_table_ = true;
        return;
    case Kw::kCell:
    case Kw::kNestcell:
        // A cell mark outside any table (no \trowd, \intbl or \itap before
        // it) ends nothing.
        if (!in_table_) return;
        TextUnit(u'\t');
        ends_with_cell_tab_ = ShowsText();
        return;
    case Kw::kRow:
    case Kw::kNestrow:
        if (!ShowsText() || !in_table_) return;
        if (ends_with_cell_tab_ && !paragraph_.runs.empty()) {
            auto& text = RunText(paragraph_.runs.size() - 1);
            if (!text.empty() && text.back() == u'\t') {
                text.pop_back();
                if (&text != &tail_) --committed_units_;
                ShrinkLinksTo(TextPosition());  // a link that ended with the tab ends before it
            }
            if (text.empty()) {
                if (tail_live_) {
                    tail_live_ = false;
                    tail_has_surrogate_ = false;
                }
                paragraph_.runs.pop_back();
                FormatChanged();
            }
        }
        EndParagraph();
        return;
    case Kw::kU: {
        FlushDecoder();
        long long unit = parameter;
        if (unit < 0) unit += 65536;
        if (unit >= 0 && unit <= 0x10FFFF) {
            if (unit <= 0xFFFF) {
                const auto u = static_cast<char16_t>(unit);
                // Characters the view would take for a paragraph end or a frame
                // mark are not text; a line feed is the nearest thing, a line break.
                if (EndsParagraphInView(u)) TextUnit(kLineBreak);
                else if (u == 0xFDD0 || u == 0xFDD1) TextUnit(kReplacement);
                else if (u == u'\t' || u >= 0x20 || u == 0) { if (u != 0) TextUnit(u); }
                // other C0 controls carry nothing
            } else if (ShowsText()) {
                std::u16string pair;
                AppendUtf16(pair, static_cast<char32_t>(unit));
                for (const char16_t unit16 : pair) TextUnit(unit16);
            }
        } else {
            TextUnit(kReplacement);
        }
        fallback_left_ = s.uc;
        return;
    }
    case Kw::kUc: s.uc = has_parameter ? Clamp(parameter, 0, kMaxFallback) : 1; return;
    case Kw::kNbsp: TextUnit(0x00A0); return;
    case Kw::kSoftHyphen: TextUnit(0x00AD); return;
    case Kw::kNbHyphen: TextUnit(0x2011); return;
    case Kw::kSpecial: TextUnit(special); return;

    // Character formatting.
    case Kw::kPlain:
        f = RtfCharFormat{};
        f.size_half_points = kDefaultSizeHalfPoints;
        s.font_number = -1;
        FormatChanged();
        UpdateCodePage();
        return;
    case Kw::kB: f.bold = on; FormatChanged(); return;
    case Kw::kI: f.italic = on; FormatChanged(); return;
    case Kw::kStrike: f.strike = on; FormatChanged(); return;
    case Kw::kUnderline: f.underline = on; FormatChanged(); return;
    case Kw::kUlnone: f.underline = false; FormatChanged(); return;
    case Kw::kFs:
        f.size_half_points = (has_parameter && parameter > 0) ? Clamp(parameter, 2, kMaxSizeHalfPoints)
                                                              : kDefaultSizeHalfPoints;
        FormatChanged();
        return;
    case Kw::kF:
        if (has_parameter) s.font_number = parameter;
        FormatChanged();
        UpdateCodePage();
        return;
    case Kw::kCf: {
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
    case Kw::kSuper: f.vertical = on ? 1 : 0; FormatChanged(); return;
    case Kw::kSub: f.vertical = on ? -1 : 0; FormatChanged(); return;
    case Kw::kNosupersub: f.vertical = 0; FormatChanged(); return;
    case Kw::kV: f.hidden = on; FormatChanged(); return;

    // Paragraph formatting.
    case Kw::kPard:
        p = RtfParagraphFormat{};
        paragraph_ls_ = paragraph_ilvl_ = 0;
        return;
    case Kw::kQl: p.alignment = RtfAlignment::kLeft; return;
    case Kw::kQr: p.alignment = RtfAlignment::kRight; return;
    case Kw::kQc: p.alignment = RtfAlignment::kCentre; return;
    case Kw::kQj: p.alignment = RtfAlignment::kJustify; return;
    case Kw::kLi: p.left_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return;
    case Kw::kRi: p.right_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return;
    case Kw::kFi: p.first_line_indent = Clamp(parameter, -kMaxIndentTwips, kMaxIndentTwips); return;
    case Kw::kSb: p.space_before = Clamp(parameter, 0, kMaxIndentTwips); return;
    case Kw::kSa: p.space_after = Clamp(parameter, 0, kMaxIndentTwips); return;
    default:
        return;  // every other word is ignored
    }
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
        byte_units_ = decoder_.ByteUnits();
    }
}

void Reader::FlushDecoder() {
    if (!decoder_.Pending()) return;
    std::u16string out;
    decoder_.Flush(out);
    if (ShowsText())
        for (const char16_t unit : out) TextUnit(unit);
}

void Reader::OpenRunForFormat() {
    const GroupState& s = state();
    RtfCharFormat format = s.chars;
    format.font = ResolveFont(s.font_number >= 0 ? s.font_number : default_font_number_);
    auto& runs = paragraph_.runs;
    if (runs.empty() || !(runs.back().format == format)) {
        // Over the budget the text stays in the paragraph's last run. A
        // paragraph's first run is always made: no paragraph starts past the
        // budget, so these are few.
        if (!runs.empty() && !TakeStructure(sizeof(RtfRun))) {
            ReopenLastRun();
            run_open_ = true;
            return;
        }
        if (runs.empty()) structure_bytes_ += sizeof(RtfRun);
        CommitTail();
        if (runs.size() == runs.capacity() && runs.size() >= kManyRuns) {
            // No more runs than the budget has room for: the vector grows
            // once more at most.
            runs.reserve(runs.size() + (structure_budget_ - std::min(structure_bytes_, structure_budget_)) /
                                           sizeof(RtfRun) + 1);
        }
        runs.push_back(RtfRun{std::u16string(), format});
        tail_live_ = true;
        tail_start_ = pos_;
    } else {
        ReopenLastRun();
    }
    run_open_ = true;
}

void Reader::ReopenLastRun() {
    // The last run's text is the tail's but after a \row took away an empty
    // run: then it goes back to the tail to take more text.
    if (tail_live_) return;
    committed_units_ -= paragraph_.runs.back().text.size();
    tail_ = std::move(paragraph_.runs.back().text);
    paragraph_.runs.back().text = std::u16string();
    tail_live_ = true;
    tail_has_surrogate_ = false;  // what it holds was made whole when it left the tail
    tail_start_ = pos_;
}

void Reader::TextByte(unsigned char byte) {
    if (!ShowsText()) return;
    if (!paragraph_has_text_) StartParagraphText();
    if (field_depth_ != 0) field_shown_text_ = true;
    OpenRun();
    ReserveTail(2);
    const std::size_t before = tail_.size();
    decoder_.Feed(byte, tail_);
    if (tail_.size() == before) return;
    ends_with_cell_tab_ = false;
    // A byte that decodes to a paragraph end or a frame mark (\'0a, \'0d) is
    // no paragraph of its own: as for \uN, a line break stands for it.
    const bool list_label = state().list_label;
    for (std::size_t i = before; i < tail_.size(); ++i) {
        char16_t& u = tail_[i];
        if (u < 0x20 || u >= 0xD800) {
            if (EndsParagraphInView(u)) u = kLineBreak;
            if (IsSurrogate(u)) tail_has_surrogate_ = true;
        }
        if (u == 0x2029) u = kLineBreak;
        if (list_label) u = ListLabelUnit(u);
    }
}

void Reader::TextUnit(char16_t unit) {
    if (!ShowsText()) return;
    if (decoder_.Pending()) FlushDecoder();
    if (!paragraph_has_text_) StartParagraphText();
    if (field_depth_ != 0) field_shown_text_ = true;
    OpenRun();
    const char16_t u = state().list_label ? ListLabelUnit(unit) : unit;
    if (IsSurrogate(u)) tail_has_surrogate_ = true;
    ReserveTail(1);
    tail_.push_back(u);
    ends_with_cell_tab_ = false;
}

void Reader::EndParagraph() {
    if (!ShowsText()) return;
    FlushDecoder();
    if (!TakeStructure(sizeof(RtfParagraph))) {
        TextUnit(kLineBreak);
        return;
    }
    paragraph_.format = state().paragraph;
    PushParagraph();
    ends_with_cell_tab_ = false;
    paragraph_bullet_ = paragraph_label_ = paragraph_has_text_ = false;
    mark_open_ = false;
}

void Reader::EndField() {
    field_depth_ = 0;
    if (field_shown_text_) {
        AddLink();
        return;
    }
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
        static const char16_t* const cp1252 = CodePageDecoder(1252).ByteUnits();
        TextUnit(cp1252[code]);
    } else if (code < 0xD800 || code > 0xDFFF) {
        TextUnit(static_cast<char16_t>(code));
    }
}

void Reader::ShrinkLinksTo(std::size_t position) {
    while (!doc_.links.empty() && doc_.links.back().start + doc_.links.back().length > position) {
        RtfLink& link = doc_.links.back();
        if (link.start >= position) {
            doc_.links.pop_back();
        } else {
            link.length = position - link.start;
            break;
        }
    }
}

void Reader::AddLink() {
    // HYPERLINK "target" (switches such as \l "bookmark" aside).
    std::string_view instruction = link_instruction_;
    while (!instruction.empty() && instruction.front() == ' ') instruction.remove_prefix(1);
    if (instruction.substr(0, 10) != "HYPERLINK ") return;
    instruction.remove_prefix(10);
    while (!instruction.empty() && instruction.front() == ' ') instruction.remove_prefix(1);
    std::string_view target;
    if (!instruction.empty() && instruction.front() == '"') {
        const std::size_t close = instruction.find('"', 1);
        if (close == std::string_view::npos) return;
        target = instruction.substr(1, close - 1);
    } else {
        target = instruction.substr(0, instruction.find(' '));
    }
    const std::size_t end = TextPosition();
    if (target.empty() || end <= field_start_) return;
    if (!doc_.links.empty() && doc_.links.back().start + doc_.links.back().length > field_start_) return;  // nested
    if (!TakeStructure(sizeof(RtfLink) + target.size() * 2)) return;
    RtfLink link;
    link.start = field_start_;
    link.length = end - field_start_;
    // The target's bytes in the document's code page (the page's 1251).
    const CodePageDecoder decoder(document_code_page_);
    const char16_t* units = decoder.ByteUnits();
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        link.target.push_back(units ? units[byte] : byte < 0x80 ? static_cast<char16_t>(byte) : u'?');
    }
    doc_.links.push_back(std::move(link));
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

bool Reader::ListWord(Kw kw, bool has_parameter, int parameter) {
    if (kw == Kw::kListtable || kw == Kw::kListoverridetable) {
        list_context_ = kw == Kw::kListtable ? ListContext::kListTable : ListContext::kOverrideTable;
        list_context_depth_ = stack_.size();
        level_formats_.clear();
        return false;  // skipped as a destination all the same
    }
    switch (list_context_) {
    case ListContext::kListTable:
        if (kw == Kw::kList) { level_formats_.clear(); return true; }
        if (kw == Kw::kListlevel) { if (level_formats_.size() < 9) level_formats_.push_back(0); return true; }
        if (kw == Kw::kLevelnfc && !level_formats_.empty()) { level_formats_.back() = parameter; return true; }
        if (kw == Kw::kListid && has_parameter && lists_.size() < 4096) { lists_[parameter] = level_formats_; return true; }
        return false;
    case ListContext::kOverrideTable:
        if (kw == Kw::kListid) { override_list_id_ = parameter; return true; }
        if (kw == Kw::kLs && has_parameter && overrides_.size() < 4096) { overrides_[parameter] = override_list_id_; return true; }
        return false;
    case ListContext::kNone:
        break;
    }
    if (kw == Kw::kLs) { paragraph_ls_ = parameter; return true; }
    if (kw == Kw::kIlvl) { paragraph_ilvl_ = parameter; return true; }
    if (kw == Kw::kPnlvlblt) { paragraph_bullet_ = true; return true; }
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

// Code page 1251 by byte, as Cp1251ToUnicode gives it (U+FFFD for the one
// byte it leaves undefined).
const std::array<char16_t, 256>& Cp1251Units() {
    static const std::array<char16_t, 256> units = [] {
        std::array<char16_t, 256> table{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char32_t scalar = Cp1251ToUnicode(static_cast<unsigned char>(byte));
            table[byte] = scalar == 0 ? kReplacement : static_cast<char16_t>(scalar);
        }
        return table;
    }();
    return units;
}

RtfDocument ReadPlainText(std::string_view bytes) {
    const std::array<char16_t, 256>& units = Cp1251Units();
    RtfDocument doc;
    // CR, LF and CR LF end a paragraph: counted first, so the paragraphs are
    // stored once, at their number.
    std::size_t line_ends = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\n' || (bytes[k] == '\r' && (k + 1 == bytes.size() || bytes[k + 1] != '\n'))) ++line_ends;
    }
    doc.paragraphs.reserve(line_ends + 1);
    std::size_t i = 0;
    while (true) {
        // One line: its text is sized once, to its length.
        std::size_t end = i;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        RtfParagraph& paragraph = doc.paragraphs.emplace_back();
        if (end > i) {
            std::u16string text(end - i, u'\0');
            for (std::size_t k = i; k < end; ++k) text[k - i] = units[static_cast<unsigned char>(bytes[k])];
            paragraph.runs.push_back(RtfRun{std::move(text), RtfCharFormat{}});
        }
        if (end == bytes.size()) break;
        i = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return doc;
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

RtfDocument ReadRtf(std::string_view bytes) {
    if (!LooksLikeRtf(bytes)) return ReadPlainText(bytes);
    return Reader(bytes).Read();
}

std::u16string RtfDocument::PlainText() const {
    std::u16string out;
    out.reserve(TextLength());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i != 0) out.push_back(u'\n');
        for (const auto& run : paragraphs[i].runs) out += run.text;
    }
    return out;
}

std::size_t RtfParagraph::TextLength() const {
    std::size_t length = 0;
    for (const auto& run : runs) length += run.text.size();
    return length;
}

std::size_t RtfDocument::TextLength() const {
    std::size_t length = paragraphs.empty() ? 0 : paragraphs.size() - 1;
    for (const auto& paragraph : paragraphs) length += paragraph.TextLength();
    return length;
}

}  // namespace platform
