// The RTF reader: bytes to a styled document model, as much of RTF as the
// dictionary's pages and term articles need, and safe on any bytes a data
// folder may hold.
//
// The model's text is UTF-16, the unit the Qt view counts in. Its plain text
// (PlainText) joins the paragraphs with one '\n' each, so an offset into it is
// an offset into the view. Inside a paragraph the text holds only characters
// the view keeps as one position each: '\t' for a tab or a table cell,
// U+2028 for a line break, never '\r', '\n', U+2029 or a lone surrogate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page_decoder.h"

namespace platform {

struct RtfFont {
    std::string name;   // UTF-8, without the trailing ';'
    int charset = -1;   // \fcharsetN; -1 when the table gives none
    int code_page = 0;  // the code page of its 8-bit text (from \cpg or \fcharset); 0: the document's
};

struct RtfCharFormat {
    int font = -1;             // index into RtfDocument::fonts; -1: the view's own font
    int size_half_points = 0;  // \fsN; 0: the view's own size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool has_colour = false;   // false: the view's own text colour
    std::uint32_t colour = 0;  // 0xRRGGBB from the colour table
    signed char vertical = 0;  // 1 superscript, -1 subscript
    bool hidden = false;       // \v: kept as text (the view has no way to hide a run)

    bool operator==(const RtfCharFormat&) const = default;
};

enum class RtfAlignment : std::uint8_t { kLeft, kRight, kCentre, kJustify };

// Lengths in twips (1/20 point), as RTF gives them.
struct RtfParagraphFormat {
    RtfAlignment alignment = RtfAlignment::kLeft;
    int left_indent = 0;        // \liN
    int right_indent = 0;       // \riN
    int first_line_indent = 0;  // \fiN, relative to the left indent
    int space_before = 0;       // \sbN
    int space_after = 0;        // \saN

    bool operator==(const RtfParagraphFormat&) const = default;
};

struct RtfRun {
    std::u16string text;
    RtfCharFormat format;
};

struct RtfParagraph {
    RtfParagraphFormat format;
    std::vector<RtfRun> runs;  // never two neighbours of the same format; no empty run

    // The length of its text in UTF-16 units (its runs' together).
    std::size_t TextLength() const;
};

// A link: the result of a HYPERLINK field, {\field{\*\fldinst HYPERLINK
// "target"}{\fldrslt text}}. Its place is an offset and a length in the
// document's plain text (PlainText), which the field's result is part of.
struct RtfLink {
    std::size_t start = 0;
    std::size_t length = 0;    // at least one unit
    std::u16string target;     // the instruction's argument, in the document's code page

    bool operator==(const RtfLink&) const = default;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;  // at least one
    std::vector<RtfLink> links;            // in text order, none inside another
    std::vector<RtfFont> fonts;
    bool is_rtf = false;  // false: the bytes were read as plain 1251 text

    // The text as the view holds it: paragraphs joined by '\n'.
    std::u16string PlainText() const;
    // Its length in UTF-16 units (PlainText().size() without building it).
    std::size_t TextLength() const;
};

// True when the bytes are to be read as RTF: they begin with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);

// Reads RTF, or plain text in code page 1251 (CR, LF and CR LF end a paragraph)
// when the bytes do not begin with "{\rtf". Never fails: broken, truncated or
// hostile RTF gives the text that could be read. Work and memory grow in
// proportion to the input, whatever it holds: the document takes its text
// (two bytes a unit) and, for its paragraphs and runs, at most 2.5 bytes per
// byte of input beyond a few megabytes. A page that would take more (made of
// nothing but paragraph ends or format changes) keeps all its text: past the
// budget a paragraph end is a line break (U+2028, so offsets stay the same)
// and a format change keeps the run it would have ended.
RtfDocument ReadRtf(std::string_view bytes);

}  // namespace platform
