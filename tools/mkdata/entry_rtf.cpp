#include "tools/mkdata/entry_rtf.h"

#include "tools/mkdata/text.h"
#include "tools/mkdata/transcription.h"

#include "platform/codepage.h"

#include <algorithm>
#include <string>

namespace mkdata {
namespace {

constexpr int kIndentStep = 280;     // twips per level of the source's indentation (3 blanks)
constexpr int kExampleIndent = 360;  // further indent of an example under its sense
constexpr int kSubSenseIndent = 280; // further indent of a sub-sense under what it divides

// An item that holds English but no Russian of its own (remarks aside): a
// phrase whose translations follow as sub-senses, "to lay (one's) account
// with smth." before "а) рассчитывать на что-л.; б) ...".
bool IsPhraseWithoutTranslation(const Item& item) {
    if (!item.example) return false;
    for (const Token& token : item.tokens) {
        if (token.kind != TokenKind::kText || token.nested) continue;
        for (const char32_t c : token.text)
            if (IsRussianLetter(c)) return false;
    }
    return true;
}

// The transcription as the page prints it. spelling: the headword, for the
// headword's own transcription; empty for one inside the entry.
std::u32string PageTranscription(std::u32string_view source, std::u32string_view spelling,
                                 TranscriptionChanges* changes = nullptr) {
    return LearnerTranscription(PrintedTranscription(source), spelling, changes);
}

struct EntryContext {
    std::u32string headword;
    std::string headword_cell;  // the entry's own row, as a link names it; empty where it is none
    const HeadwordSet* headwords = nullptr;
    const HeadwordLetters* letters = nullptr;
    bool headword_transcription = true;  // no text of the entry's own before: a transcription is the headword's
    EntryStats* stats = nullptr;
};

bool IsWordChar(char32_t c) { return IsLatinLetter(c) || IsRussianLetter(c) || (c >= U'0' && c <= U'9'); }

// The words that point elsewhere: "см. took", "ср. windbag", "тж." (also),
// printed in italics as the dictionary prints its labels.
bool IsReferenceWord(std::u32string_view text, std::size_t at, std::size_t& length) {
    static constexpr std::u32string_view kWords[] = {U"см.", U"ср.", U"тж."};
    if (at > 0 && IsWordChar(text[at - 1])) return false;
    for (const std::u32string_view word : kWords) {
        if (text.substr(at, word.size()) == word) {
            length = word.size();
            return true;
        }
    }
    return false;
}

// The letters of an English text alone, upper-cased ("son-in-law" and
// "soninlaw": SONINLAW); empty when it holds anything but Latin letters,
// blanks, hyphens, apostrophes and dots.
std::string LettersKey(std::string_view cell_1251) {
    std::string key;
    for (const char c : cell_1251) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) key += static_cast<char>(c & ~0x20);
        else if (c != ' ' && c != '-' && c != '\'' && c != '.') return {};
    }
    return key;
}

// The headword a cross-reference names, from at: the longest run of English
// words (letters, hyphens, apostrophes, single blanks between them) whose
// text is a headword, or whose letters are those of one headword alone (the
// source's "soninlaw", "black-list" for son-in-law, blacklist) where no
// headword begins the words before its blank ("take in" is a phrase of take,
// not the noun take-in). A homonym number ends the words. Its length, 0 when
// it names none.
std::size_t ReferencedHeadword(std::u32string_view text, std::size_t at, const HeadwordSet& headwords,
                               const HeadwordLetters* letters, std::string& cell) {
    auto english = [](char32_t c) { return IsLatinLetter(c) || c == U'-' || c == U'\''; };
    if (at >= text.size() || !IsLatinLetter(text[at])) return 0;
    std::size_t best = 0, best_by_letters = 0;
    std::string cell_by_letters;
    std::size_t k = at;
    while (k < text.size()) {
        const std::size_t word = k;
        while (k < text.size() && english(text[k])) ++k;
        // A homonym number ("p. от can I") ends the reference.
        if (word > at && text.substr(word, k - word).find_first_not_of(U"IVX") == std::u32string_view::npos) break;
        if (k < text.size() && (IsWordChar(text[k]))) break;  // a word of mixed letters: none
        std::u32string_view candidate = text.substr(at, k - at);
        while (!candidate.empty() && (candidate.back() == U'-' || candidate.back() == U'\'')) candidate.remove_suffix(1);
        const std::string bytes = ToCp1251Lossy(candidate);
        if (!candidate.empty() && bytes.find('?') == std::string::npos) {
            const std::string upper = platform::UpperCase1251(bytes);
            if (headwords.contains(upper)) {
                best = candidate.size();
                cell = upper;
            } else if (letters && (best == 0 || candidate.find(U' ') == std::u32string_view::npos)) {
                // Not over a headword's blank: "take in" is take's phrase, not the noun take-in.
                const auto found = letters->find(LettersKey(bytes));
                if (found != letters->end()) {
                    best_by_letters = candidate.size();
                    cell_by_letters = found->second;
                }
            }
        }
        if (k + 1 < text.size() && text[k] == U' ' && IsLatinLetter(text[k + 1])) {
            ++k;
            continue;
        }
        break;
    }
    if (best_by_letters > best) {
        cell = cell_by_letters;
        return best_by_letters;
    }
    return best;
}

// Text of an entry: the braces of the source's cross-references left out
// ("{см. 1}" is printed "см. 1", as the dictionary prints it), reference
// words in italics,
// and the headword a reference names as a link to its entry: after "см.",
// "ср.", "=", and after "от" that follows a label ("_p. от go", "_pl. от
// foot"); a sense number right after "см." or "ср." ("см. 1", "ср. тж. 5)")
// is a reference into the entry itself and links to its own headword. A
// link is a HYPERLINK field whose instruction names the headword as the
// index holds it (upper-cased 1251) and whose result is the text.
void WriteText(RtfWriter& rtf, std::u32string_view text, bool after_label, EntryContext& context) {
    std::size_t plain_from = 0;
    auto flush = [&](std::size_t to) {
        for (std::size_t k = plain_from; k < to; ++k) {
            const char32_t c = text[k];
            if (c == U'{' || c == U'}') continue;
            if (c == U' ' && k + 1 < text.size() && text[k + 1] == U'}') continue;  // "{ср. тж. 5) }"
            rtf.Text(text.substr(k, 1));
        }
        plain_from = to;
    };
    bool pointing = false;        // a reference word or "=" came last: a headword may follow
    bool to_this_entry = false;   // ... a reference word: a sense number of this entry may follow
    auto link = [&](std::size_t at, std::size_t length, const std::string& cell) {
        flush(at);
        rtf.Raw("{\\field{\\*\\fldinst HYPERLINK \"");
        rtf.Bytes(cell);
        rtf.Raw("\"}{\\fldrslt ");
        rtf.Text(text.substr(at, length));
        rtf.Raw("}}");
        if (context.stats) ++context.stats->links;
        plain_from = at + length;
    };
    for (std::size_t k = 0; k < text.size();) {
        std::size_t length = 0;
        if (IsReferenceWord(text, k, length)) {
            flush(k);
            rtf.Raw("{\\i\\cf4 ");
            rtf.Text(text.substr(k, length));
            rtf.Raw("}");
            k += length;
            plain_from = k;
            pointing = to_this_entry = true;
            continue;
        }
        const char32_t c = text[k];
        const bool digit = c >= U'0' && c <= U'9';
        if (pointing && to_this_entry && digit && !context.headword_cell.empty() && (k == 0 || !IsWordChar(text[k - 1]))) {
            std::size_t end = k;
            while (end < text.size() && text[end] >= U'0' && text[end] <= U'9') ++end;
            if (end == text.size() || !IsWordChar(text[end])) {
                link(k, end - k, context.headword_cell);
                k = end;
                continue;  // "см. 1, 5": the next number too
            }
        }
        const bool starts_token = text.find_first_not_of(U' ') == k;
        if (c == U'=' || (c == U'о' && after_label && starts_token && text.substr(k, 3) == U"от ")) {
            k += c == U'=' ? 1 : 2;
            pointing = true;
            to_this_entry = false;
            continue;
        }
        if (pointing && c != U' ' && c != U',' && !digit && context.headwords) {
            std::string cell;
            const std::size_t found = ReferencedHeadword(text, k, *context.headwords, context.letters, cell);
            if (found > 0) {
                link(k, found, cell);
                k += found;
                // "= honour, honourable": a list of headwords goes on after a comma.
                pointing = k + 1 < text.size() && text[k] == U',';
                to_this_entry = false;
                continue;
            }
            if (context.stats && IsLatinLetter(c)) ++context.stats->references_unlinked;
            pointing = false;
        }
        if (c != U' ' && c != U',' && !digit) pointing = pointing && (c == U'(' || c == U'{');
        ++k;
    }
    flush(text.size());
}

void WriteTokens(RtfWriter& rtf, const std::vector<Token>& tokens, bool keep_leading_blank, EntryContext& context) {
    bool first = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
            case TokenKind::kText: {
                std::u32string_view text = token.text;
                if (first && !keep_leading_blank)
                    while (!text.empty() && text.front() == U' ') text.remove_prefix(1);
                // "_I  [kæt]": one blank after a homonym number, whatever the source has.
                if (i > 0 && tokens[i - 1].kind == TokenKind::kHomonym)
                    while (text.size() > 1 && text[0] == U' ' && text[1] == U' ') text.remove_prefix(1);
                const bool after_label = i > 0 && tokens[i - 1].kind == TokenKind::kLabel;
                WriteText(rtf, text, after_label, context);
                for (const char32_t c : text)
                    if (c != U' ') context.headword_transcription = false;
                break;
            }
            case TokenKind::kTranscription: {
                const std::u32string signs =
                    PageTranscription(token.text, context.headword_transcription ? context.headword : U"",
                                      context.stats ? &context.stats->transcriptions : nullptr);
                rtf.Raw("{\\f1\\cf2 [");
                rtf.Text(signs);
                rtf.Raw("]}");
                break;
            }
            case TokenKind::kLabel:
                rtf.Raw("{\\i\\cf4 ");
                rtf.Text(token.text);
                rtf.Raw("}");
                break;
            case TokenKind::kHomonym: {
                rtf.Raw("{\\b\\cf3 ");
                rtf.Text(token.text);
                rtf.Raw("}");
                // "_III[kæb]": the number stands apart from what follows.
                const bool blank_follows = i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kText &&
                                           !tokens[i + 1].text.empty() && tokens[i + 1].text.front() == U' ';
                if (i + 1 < tokens.size() && !blank_follows) rtf.Raw(" ");
                break;
            }
            case TokenKind::kSeparator:
                break;
        }
        first = false;
    }
}

// The item's text as the page shows it, trimmed, as an index cell: 1251,
// upper-cased.
std::string ShownCell(const Item& item) {
    std::u32string shown;
    for (const Token& token : item.tokens) {
        if (token.kind == TokenKind::kTranscription) shown += U'[' + PageTranscription(token.text, U"") + U']';
        else shown += token.text;
    }
    std::string cell = ToCp1251Lossy(shown);
    const auto first = cell.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return platform::UpperCase1251(cell.substr(first, cell.find_last_not_of(" \t") - first + 1));
}

// The English words of an item, lower-cased, without the placeholders of
// phrases (smb., smth., one's).
std::vector<std::u32string> EnglishWords(const Item& item) {
    std::vector<std::u32string> words;
    for (const Token& token : item.tokens) {
        if (token.kind != TokenKind::kText || token.nested) continue;
        std::u32string word;
        for (std::size_t k = 0; k <= token.text.size(); ++k) {
            const char32_t c = k < token.text.size() ? token.text[k] : U' ';
            if (IsLatinLetter(c)) {
                word += c >= U'A' && c <= U'Z' ? c + 32 : c;
                continue;
            }
            if (!word.empty() && word != U"smb" && word != U"smth" && word != U"one" && word != U"s")
                words.push_back(word);
            word.clear();
        }
    }
    return words;
}

}  // namespace

// Whether the example repeats the phrase: its words in a row, the first of
// them perhaps inflected ("go for" / "the speaker went for ..."; "to go by" /
// "I go by the barometer"), so that "parade order" is no example of
// "marching order", nor "go in with" of "go in for". An inflected first word
// begins with the same letter (took, came, stuck), went aside.
bool RepeatsPhrase(const Item& phrase, const Item& example) {
    std::vector<std::u32string> words = EnglishWords(phrase);
    if (!words.empty() && words.front() == U"to") words.erase(words.begin());
    if (words.size() < 2) return false;
    const std::vector<std::u32string> said = EnglishWords(example);
    for (std::size_t start = 1; start + words.size() - 1 <= said.size(); ++start) {
        bool rest = true;
        for (std::size_t k = 1; rest && k < words.size(); ++k) rest = said[start + k - 1] == words[k];
        if (!rest) continue;
        const std::u32string& first = said[start - 1];
        if (first == words[0] || (!first.empty() && first[0] == words[0][0]) || (words[0] == U"go" && first == U"went"))
            return true;
    }
    return false;
}

namespace {

void StartParagraph(RtfWriter& rtf, int indent) {
    rtf.Raw("\\pard\\li");
    rtf.Raw(std::to_string(indent));
    rtf.Raw(" ");
}

}  // namespace

HeadwordLetters LettersIndex(const HeadwordSet& headwords) {
    HeadwordLetters index;
    std::unordered_set<std::string> shared;
    for (const std::string& cell : headwords) {
        const std::string key = LettersKey(cell);
        if (key.empty() || shared.contains(key)) continue;
        if (!index.emplace(key, cell).second) {
            index.erase(key);  // two headwords with these letters: neither is meant for sure
            shared.insert(key);
        }
    }
    return index;
}

bool IsAbbreviationHeadword(std::u32string_view headword) {
    return !headword.empty() && (headword.front() == U'_' || IsRussianLetter(headword.front()));
}

std::u32string AbbreviationKey(std::u32string_view headword, std::vector<Paragraph>& paragraphs) {
    std::u32string key(headword);
    if (!key.empty() && key.front() == U'_') key.erase(0, 1);
    if (key.empty() || key.back() == U'.' || paragraphs.empty()) return key;
    // "и" / "пр. et cetera и прочее": the key's second word went to the body.
    std::u32string& text = paragraphs.front().text;
    const std::size_t start = text.find_first_not_of(U' ');
    if (start == std::u32string::npos || !IsRussianLetter(text[start])) return key;
    std::size_t end = start;
    while (end < text.size() && IsRussianLetter(text[end])) ++end;
    if (end >= text.size() || text[end] != U'.' || (end + 1 < text.size() && text[end + 1] != U' ')) return key;
    key += U' ';
    key += text.substr(start, end + 1 - start);
    const std::size_t rest = text.find_first_not_of(U' ', end + 1);
    text.erase(0, rest == std::u32string::npos ? text.size() : rest);
    return key;
}


void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs,
                   const HeadwordSet& headwords, EntryStats* stats, bool abbreviation,
                   const HeadwordLetters* letters) {
    // The heading: a paragraph holding the headword alone, which the look-up
    // of the headword selects before any paragraph that begins with it. A key
    // of the abbreviations page is printed as the pages print their labels.
    rtf.Raw(abbreviation ? "\\pard\\sb160\\sa40{\\b\\i\\cf4\\fs24 " : "\\pard\\sb160\\sa40{\\b\\cf1\\fs24 ");
    rtf.Bytes(headword_1251);
    rtf.Raw("}\\par\n");
    EntryContext context;
    context.headword = platform::DecodeUtf8(platform::Cp1251ToUtf8(headword_1251)).value_or(U"");
    context.headwords = &headwords;
    context.letters = letters;
    if (const std::string cell = platform::UpperCase1251(headword_1251); headwords.contains(cell)) context.headword_cell = cell;
    context.stats = stats;

    // Senses, sections and plain paragraphs keep the level of the source's
    // indentation. A run of sub-senses is placed by what it divides:
    //  - the sense itself ("1) в пространственном значении: а) ...; б) ..."):
    //    one step under the sense, and its examples under the sub-sense;
    //  - the phrase that ends the paragraph before ("about right" / "а)
    //    правильно; б) здорово"): one step under that phrase, and the items
    //    after a sub-sense's translation are the sense's next phrases, back
    //    beside the phrase; but an example that repeats the phrase's words
    //    ("go by" / "г) руководствоваться; I go by the barometer ...") is the
    //    sub-sense's own, under it.
    int sense_indent = 0;           // of the last paragraph that is not a sub-sense
    int phrase_indent = -1;         // of the phrase the current run of sub-senses divides; -1: they divide the sense
    int last_item_indent = 0;       // where the last item written stands
    bool last_item_is_phrase = false;
    bool previous_is_sub_sense = false;
    Item phrase;                    // the phrase the current run of sub-senses divides
    Item last_item;
    for (const Paragraph& paragraph : paragraphs) {
        const bool sub_sense = IsSubSenseMarker(paragraph.marker);
        int indent = 0;
        int example_indent = 0;
        if (!sub_sense) {
            indent = std::max(0, paragraph.indent / 3 - 1) * kIndentStep;
            sense_indent = indent;
            phrase_indent = -1;
            example_indent = indent + kExampleIndent;
        } else {
            if (last_item_is_phrase) phrase_indent = last_item_indent, phrase = last_item;
            else if (!previous_is_sub_sense) phrase_indent = -1;
            if (phrase_indent >= 0) {
                indent = phrase_indent + kSubSenseIndent;
                example_indent = phrase_indent;
            } else {
                indent = sense_indent + kSubSenseIndent;
                example_indent = indent + kExampleIndent;
            }
        }
        previous_is_sub_sense = sub_sense;
        if (!sub_sense && (paragraph.marker.empty() || paragraph.marker.back() == U'.'))
            context.headword_transcription = true;  // "2. [prɪˈzent] _v.": the headword's again

        StartParagraph(rtf, indent);
        last_item_indent = indent;
        if (!paragraph.marker.empty()) {
            rtf.Raw("{\\b\\cf3 ");
            rtf.Text(paragraph.marker);
            rtf.Raw("} ");
        }
        const std::vector<Item> items = SplitItems(Tokenize(paragraph.text));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An example starts a paragraph of its own under the sense, unless
            // the sense consists of nothing before it, or the example is a
            // headword alone (see WriteEntryRtf in the header).
            const bool own_paragraph = i > 0 && items[i].example && !headwords.contains(ShownCell(items[i]));
            if (own_paragraph) {
                rtf.Raw(";\\par\n");
                int at = example_indent;
                if (sub_sense && phrase_indent >= 0 && !IsPhraseWithoutTranslation(items[i])) {
                    const bool own = RepeatsPhrase(phrase, items[i]);
                    if (own) at = indent + kExampleIndent;
                    if (stats) ++(own ? stats->sub_sense_examples : stats->phrases_after_sub_sense);
                }
                StartParagraph(rtf, at);
                last_item_indent = at;
            } else if (i > 0) {
                rtf.Raw(";");
            }
            // The blank after ";" goes where the item starts a paragraph.
            WriteTokens(rtf, items[i].tokens, !own_paragraph, context);
        }
        last_item_is_phrase = !items.empty() && IsPhraseWithoutTranslation(items.back());
        if (last_item_is_phrase) last_item = items.back();
        rtf.Raw("\\par\n");
    }
}

}  // namespace mkdata
