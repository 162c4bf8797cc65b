/*
 * Breaks the decoded body of an entry into structure. SplitParagraphs joins wrapped lines into
 * paragraphs and splits off their markers; Tokenize cuts a paragraph's text into plain text,
 * labels, transcriptions and separators; SplitItems groups those tokens into the items of a sense.
 * TranslationWords runs the last two steps on one paragraph and keeps the single Russian words.
 * PrintedTranscription stands apart and maps the signs of a transcription. Malformed markup is not
 * an error: an unclosed bracket runs to the end of the text and a stray closer is plain text.
 */
#include "tools/mkdata/entry_markup.h"

#include "tools/mkdata/text.h"

namespace mkdata {
namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// ё (0x451) lies outside the run from а to я and needs its own test.
bool IsLowerRussian(char32_t c) { return (c >= 0x430 && c <= 0x44F) || c == 0x451; }
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }

// Length of the marker a paragraph line starts with, 0 when there is none.
// A homonym number counts as a paragraph start but stays in the text.
std::size_t MarkerLength(std::u32string_view line, bool& is_homonym) {
    // Expects a line without leading blanks, as SplitParagraphs passes it; a marker is looked for
    // at the first character alone.
    is_homonym = false;
    std::size_t i = 0;
    while (i < line.size() && IsDigit(line[i])) ++i;
    // At most three digits, so a year such as "1990)" at the start of a wrapped line is no marker.
    // A line that is just a number falls through to 0.
    if (i > 0 && i <= 3 && i < line.size()) {
        if (line[i] == U')') return i + 1;
        // "1. _n." but not "1.5" or "1-я"
        if (line[i] == U'.' && (i + 1 == line.size() || IsBlank(line[i + 1]))) return i + 1;
        return 0;
    }
    if (line.size() >= 2 && IsLowerRussian(line[0]) && line[1] == U')') return 2;
    if (line.size() >= 2 && line[0] == U'_') {
        std::size_t k = 1;
        while (k < line.size() && (line[k] == U'I' || line[k] == U'V' || line[k] == U'X')) ++k;
        // The numeral must end here: "_II [" and "_I=" count, while "_V." or "_Indian" are labels
        // and start no paragraph.
        if (k > 1 && (k == line.size() || IsBlank(line[k]) || line[k] == U'[' || line[k] == U'_' ||
                      line[k] == U'=')) {
            // The length stays 0 so that the numeral is kept in the text, where Tokenize turns it
            // into a kHomonym token; the flag alone tells the caller to open a paragraph.
            is_homonym = true;
            return 0;
        }
    }
    return 0;
}

std::u32string_view Trim(std::u32string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsLabelChar(char32_t c) {
    return IsLatinLetter(c) || IsRussianLetter(c) || IsDigit(c) || c == U'-';
}

// Brackets ( and { left open by text, counted apart; a closer without an
// opener is ignored.
struct OpenBrackets {
    int round = 0;
    int curly = 0;
    void Add(std::u32string_view text) {
        for (const char32_t c : text) {
            if (c == U'(') ++round;
            else if (c == U'{') ++curly;
            else if (c == U')' && round > 0) --round;
            else if (c == U'}' && curly > 0) --curly;
        }
    }
    bool Any() const { return round > 0 || curly > 0; }
};

// Whether the rest of a marker line (the marker itself aside, so that the ")"
// of "2)" never closes a stray "(" of the sense before it), read on from the
// paragraph's text, closes a bracket the paragraph left open.
bool ClosesOpenBracket(std::u32string_view paragraph_text, std::u32string_view line) {
    OpenBrackets before;
    before.Add(paragraph_text);
    if (!before.Any()) return false;
    OpenBrackets after = before;
    after.Add(line);
    // The balance at the end of the line decides, for each kind of bracket by itself: "{ср. тж."
    // leaves curly at 1, and the rest " }" of the line "5) }" brings it to 0.
    return after.round < before.round || after.curly < before.curly;
}

bool IsVowelSign(char32_t c) {
    switch (c) {
        case U'a': case U'e': case U'i': case U'o': case U'u': case U'\u00E6': case U'\u0251': case U'\u0252':
        case U'\u0254': case U'\u0258': case U'\u0259': case U'\u025B': case U'\u025C': case U'\u026A':
        case U'\u028A': case U'\u028C':
            return true;
        default:
            return false;
    }
}

bool IsLengthMark(char32_t c) { return c == U':' || c == U'\u02D0'; }

}  // namespace

bool IsSubSenseMarker(std::u32string_view marker) {
    return marker.size() == 2 && IsLowerRussian(marker[0]) && marker[1] == U')';
}

// Looks at the neighbours in source, not in what is already printed, so one replacement cannot
// affect the next: in "ʃʊ:t" the ʊ becomes u because a colon follows, and the colon becomes ː
// because ʊ stands before it.
std::u32string PrintedTranscription(std::u32string_view source) {
    std::u32string printed;
    printed.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char32_t c = source[i];
        const bool long_vowel = i + 1 < source.size() && IsLengthMark(source[i + 1]);
        switch (c) {
            case U'\u2197': printed += U'\u02C8'; break;                  // ↗ -> ˈ
            case U'\u2198': printed += U'\u02CC'; break;                  // ↘ -> ˌ
            case U'\u025C': printed += long_vowel ? c : U'\u0259'; break;  // ɜ -> ə, ɜ: stays
            case U'\u0258': printed += U'\u0254'; break;                  // ɘ -> ɔ
            case U'\u025B': printed += U'e'; break;                       // ɛ -> e
            case U'\u028A': printed += long_vowel ? U'u' : c; break;      // ʊ: -> uː
            case U'\u026A': printed += long_vowel ? U'i' : c; break;      // ɪ: -> iː
            case U'o':                                                   // oʊ -> əʊ
                // A lone o stays; before ʊ it becomes ə, and the ʊ is then handled in its own
                // turn.
                printed += i + 1 < source.size() && source[i + 1] == U'\u028A' ? U'\u0259' : c;
                break;
            case U':':  // the length mark, where it follows a vowel; written twice ("ɑ::nt") it is one
                // In "ɑ::nt" the first colon follows ɑ and becomes ː; the second follows a length
                // mark with a vowel before it and is dropped.
                if (i > 0 && IsLengthMark(source[i - 1]) && i > 1 && IsVowelSign(source[i - 2])) break;
                // A colon after anything but a vowel sign is left as a colon.
                printed += i > 0 && IsVowelSign(source[i - 1]) ? U'\u02D0' : c;
                break;
            default: printed += c; break;
        }
    }
    return printed;
}

std::vector<Paragraph> SplitParagraphs(std::u32string_view body) {
    std::vector<Paragraph> paragraphs;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find(U'\n', start);
        if (end == std::u32string_view::npos) end = body.size();
        std::u32string_view line = body.substr(start, end - start);
        start = end + 1;
        // Counted before the line is trimmed. A tab counts as one blank, like a space.
        int indent = 0;
        while (!line.empty() && IsBlank(line.front())) {
            line.remove_prefix(1);
            ++indent;
        }
        line = Trim(line);
        // A blank line is skipped and does not end the paragraph: an unmarked line after it still
        // joins the text before.
        if (line.empty()) continue;
        bool is_homonym = false;
        const std::size_t marker = MarkerLength(line, is_homonym);
        // Only a line that has a marker can be taken back into the paragraph this way; a homonym
        // number has marker 0 and opens a new one even inside an open bracket.
        const bool wrapped_in_bracket =
            !paragraphs.empty() && marker > 0 && ClosesOpenBracket(paragraphs.back().text, line.substr(marker));
        // The first line opens a paragraph with or without a marker, so paragraphs.back() below is
        // valid.
        if (paragraphs.empty() || ((marker > 0 || is_homonym) && !wrapped_in_bracket)) {
            Paragraph paragraph;
            paragraph.indent = indent;
            // "10)стадо" gives the marker "10)" and the text "стадо"; a homonym line gives an
            // empty marker and keeps "_II" in its text.
            paragraph.marker = std::u32string(line.substr(0, marker));
            paragraph.text = std::u32string(Trim(line.substr(marker)));
            paragraphs.push_back(std::move(paragraph));
            continue;
        }
        // A wrapped line: a word broken at its hyphen ("северо-" / "восток")
        // joins without a blank.
        std::u32string& text = paragraphs.back().text;
        const bool broken_word = text.size() >= 2 && text.back() == U'-' &&
                                 (IsRussianLetter(text[text.size() - 2]) || IsLatinLetter(text[text.size() - 2]));
        // No blank goes in after a marker that stood alone on its line, where the text is still
        // empty. The hyphen of a broken word is kept, giving "северо-восток"; a dash with a blank
        // before it is not a broken word.
        if (!text.empty() && !broken_word) text += U' ';
        // The whole line is added, marker included, so a bracketed "5) }" keeps its number.
        text += line;
    }
    return paragraphs;
}

std::vector<Token> Tokenize(std::u32string_view text) {
    std::vector<Token> tokens;
    // Both kinds share one count, so any closer ends the innermost open bracket, whichever kind it
    // is.
    int depth = 0;  // of ( and {
    auto add_text = [&](char32_t c, bool nested) {
        // A change of nested starts a new token, so a text token lies wholly inside or wholly
        // outside brackets; SplitItems and TranslationWords rely on that.
        if (tokens.empty() || tokens.back().kind != TokenKind::kText || tokens.back().nested != nested)
            tokens.push_back(Token{TokenKind::kText, {}, nested});
        tokens.back().text += c;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        // The text up to "]" is taken whole, so a ";" or "(" within a transcription neither
        // separates nor changes depth.
        if (c == U'[') {
            std::size_t close = text.find(U']', i + 1);
            if (close == std::u32string_view::npos) close = text.size();
            tokens.push_back(Token{TokenKind::kTranscription, std::u32string(text.substr(i + 1, close - i - 1)), depth > 0});
            i = close + 1;
            continue;
        }
        // A "_" without a letter after it is ordinary text.
        if (c == U'_' && i + 1 < text.size() && (IsLatinLetter(text[i + 1]) || IsRussianLetter(text[i + 1]))) {
            std::size_t k = i + 1;
            bool roman = true;
            while (k < text.size() && IsLabelChar(text[k])) {
                if (text[k] != U'I' && text[k] != U'V' && text[k] != U'X') roman = false;
                ++k;
            }
            const bool dot = k < text.size() && text[k] == U'.';
            // The dot tells the two apart: "_II" is a homonym number, "_v." and "_V." are labels.
            // A label keeps its dot: "_p-p." gives "p-p.".
            if (roman && !dot) {
                tokens.push_back(Token{TokenKind::kHomonym, std::u32string(text.substr(i + 1, k - i - 1)), depth > 0});
            } else {
                if (dot) ++k;
                tokens.push_back(Token{TokenKind::kLabel, std::u32string(text.substr(i + 1, k - i - 1)), depth > 0});
            }
            i = k;
            continue;
        }
        // Inside brackets a ";" falls through to the text below, so a remark is not torn into two
        // items.
        if (c == U';' && depth == 0) {
            tokens.push_back(Token{TokenKind::kSeparator, U";", false});
            ++i;
            continue;
        }
        if (c == U'(' || c == U'{') {
            ++depth;
            add_text(c, true);
        } else if (c == U')' || c == U'}') {
            // Added before depth goes down, so the closer belongs to its remark; at depth 0 it is
            // plain text.
            add_text(c, depth > 0);
            if (depth > 0) --depth;
        } else {
            add_text(c, depth > 0);
        }
        ++i;
    }
    return tokens;
}

std::vector<Item> SplitItems(std::vector<Token> tokens) {
    // Starts with one item, so the result is never empty. A ";" at the end or two in a row leave
    // an item without tokens.
    std::vector<Item> items(1);
    for (Token& token : tokens) {
        if (token.kind == TokenKind::kSeparator) {
            items.emplace_back();
            continue;
        }
        if (token.kind == TokenKind::kText && !token.nested) {
            for (const char32_t c : token.text)
                if (IsLatinLetter(c)) items.back().example = true;
        }
        items.back().tokens.push_back(std::move(token));  // moved: an entry's text is held once
    }
    return items;
}

std::vector<std::u32string> TranslationWords(const Paragraph& paragraph) {
    std::vector<std::u32string> words;
    for (const Item& item : SplitItems(Tokenize(paragraph.text))) {
        if (item.example) continue;
        std::u32string plain;
        for (const Token& token : item.tokens) {
            // In "кот _зоол., кошка" the label turns into a blank and both words are found. A
            // remark between two words leaves a blank between them, so that candidate fails as
            // more than one word.
            if (token.kind == TokenKind::kText && !token.nested) plain += token.text;
            else plain += U' ';  // a label or remark separates what surrounds it
        }
        std::size_t start = 0;
        // The <= lets a last, empty candidate through after a trailing comma; it fails the length
        // test, and start then passes the end.
        while (start <= plain.size()) {
            std::size_t end = plain.find(U',', start);
            if (end == std::u32string::npos) end = plain.size();
            const std::u32string_view candidate = Trim(std::u32string_view(plain).substr(start, end - start));
            start = end + 1;
            // One word: Russian letters, hyphens only between letters, two letters at least.
            bool ok = candidate.size() >= 2;
            for (std::size_t k = 0; ok && k < candidate.size(); ++k) {
                const char32_t c = candidate[k];
                // The test k > 0 guards the look at k - 1. "кое-как" passes; "кого-л." fails at
                // its dot.
                if (c == U'-') ok = k > 0 && k + 1 < candidate.size() && candidate[k - 1] != U'-';
                else ok = IsRussianLetter(c);
            }
            // Words keep the order of the text, and a word given twice is listed twice.
            if (ok) words.emplace_back(candidate);
        }
    }
    return words;
}

}  // namespace mkdata
