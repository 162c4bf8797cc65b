// The markup of the Mueller dictionary's entries, as its dictd edition writes
// them. The text after the headword line is wrapped at about 76 columns and
// indented; a new paragraph starts at a line whose first word is a marker:
//
//   _I, _II ...   homonym number          "_II [kæt] _n. (_сокр. от ...)"
//   1. 2. ...     part-of-speech section  "1. _n."
//   1) 2) 10)     numbered sense          "10)стадо ..." (no blank after two digits)
//   а) б) ...     sub-sense               "а) с начала и до конца;"
//
// every other line continues the paragraph before it. Inside a paragraph:
// [..] is the transcription (IPA signs, stress as U+2197 / U+2198), _xxx. a
// grammatical or usage label (_n., _v., _разг., _p-p.), (..) and {..} remarks;
// ";" separates the items of a sense, and an item holding English words is an
// example ("tom cat кот") rather than a translation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

struct Paragraph {
    int indent = 0;           // leading blanks of its first line
    std::u32string marker;    // "1)", "а)", "1." or empty (homonym numbers stay in text)
    std::u32string text;      // the rest, wrapped lines joined
};

// A marker line that falls inside a bracket still open in the paragraph
// before it, and closes that bracket after its marker, is a wrapped line
// rather than a new sense: "{ср. тж." / "5) }" is the remark "{ср. тж. 5) }".
std::vector<Paragraph> SplitParagraphs(std::u32string_view body);

// A sub-sense marker: "а)", "б)" ... (a lower-case Russian letter and ")").
bool IsSubSenseMarker(std::u32string_view marker);

// The transcription with the signs an English dictionary prints. The source
// writes some vowels with look-alike signs of other sounds, and stress with
// arrows:
//
//   source        printed   as in
//   ↗ ↘           ˈ ˌ       stress before the stressed syllable
//   ɜ             ə         about [əˈbaʊt], sofa [ˈsəʊfə] (schwa) ...
//   ɜ: ɜː         ɜː        ... but the long vowel of bird [bɜːd] stays
//   ɘ             ɔ         dog [dɔg], law [lɔː]
//   ɛ             e         bed [bed], day [deɪ]
//   ʊ: ɪ:         uː iː     shoot [ʃuːt]: the long vowels are u and i
//   oʊ            əʊ        the ending -os [əʊz], as everywhere else
//   :             ː         the length mark after a vowel (once where the
//                           source writes it twice, "ɑ::nt")
//
// Every other sign the source uses is printed as it is (i ɪ æ ɑ ʌ ʊ a e
// ŋ ʃ ʒ θ ð j and the Latin consonants).
std::u32string PrintedTranscription(std::u32string_view source);

enum class TokenKind {
    kText,           // ordinary text
    kTranscription,  // the text between [ and ], brackets excluded
    kLabel,          // a label without its "_", such as "n." or "разг."
    kHomonym,        // a homonym number without its "_", such as "II"
    kSeparator,      // a ";" outside brackets: the end of a sense item
};

struct Token {
    TokenKind kind = TokenKind::kText;
    std::u32string text;
    bool nested = false;  // text inside (..) or {..}, brackets included
};

std::vector<Token> Tokenize(std::u32string_view text);

// The tokens between separators. An example is an item whose own text (not
// its remarks, labels or transcription) holds a Latin letter.
struct Item {
    std::vector<Token> tokens;
    bool example = false;
};

std::vector<Item> SplitItems(std::vector<Token> tokens);

// The single Russian words among the comma-separated translations of a
// paragraph: "кот; кошка; tom cat кот" gives кот and кошка, "бег, пробег"
// gives both, "высшая отметка" and "кого-л." nothing.
std::vector<std::u32string> TranslationWords(const Paragraph& paragraph);

}  // namespace mkdata
