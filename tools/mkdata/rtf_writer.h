// RTF for code page 1251, as the page view and the term-article view read it:
// the header declares \ansicpg1251 and fonts of \fcharset204; text bytes of
// the upper half are written as \'hh; characters code page 1251 lacks (the
// transcription's phonetic signs) as \uN followed by one ASCII fallback
// character (\uc1); "\", "{" and "}" are escaped.
#pragma once

#include <string>
#include <string_view>

namespace mkdata {

// Colour numbers of the colour table the header writes.
enum RtfColour { kColourHeadword = 1, kColourTranscription = 2, kColourMarker = 3, kColourLabel = 4 };
// Font numbers of the font table.
enum RtfFont { kFontText = 0, kFontPhonetic = 1 };

class RtfWriter {
public:
    RtfWriter();
    // Control words and groups, written as they are.
    void Raw(std::string_view rtf) { out_ += rtf; }
    // Text: scalars, each by its 1251 byte or its \uN escape.
    void Text(std::u32string_view text);
    // Text already in code page 1251.
    void Bytes(std::string_view bytes);
    // Bytes written so far.
    std::size_t Size() const { return out_.size(); }
    // Ends the document; the writer must not be used afterwards.
    std::string Finish();

private:
    void Byte(unsigned char byte);
    std::string out_;
};

}  // namespace mkdata
