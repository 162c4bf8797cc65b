#include "tools/mkdata/entry_rtf.h"

#include "tools/mkdata/text.h"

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

void WriteTokens(RtfWriter& rtf, const std::vector<Token>& tokens, bool keep_leading_blank) {
    bool first = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
            case TokenKind::kText: {
                std::u32string_view text = token.text;
                if (first && !keep_leading_blank)
                    while (!text.empty() && text.front() == U' ') text.remove_prefix(1);
                rtf.Text(text);
                break;
            }
            case TokenKind::kTranscription: {
                const std::u32string signs = PrintedTranscription(token.text);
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
        if (token.kind == TokenKind::kTranscription) shown += U'[' + PrintedTranscription(token.text) + U']';
        else shown += token.text;
    }
    std::string cell = ToCp1251Lossy(shown);
    const auto first = cell.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return platform::UpperCase1251(cell.substr(first, cell.find_last_not_of(" \t") - first + 1));
}

void StartParagraph(RtfWriter& rtf, int indent) {
    rtf.Raw("\\pard\\li");
    rtf.Raw(std::to_string(indent));
    rtf.Raw(" ");
}

}  // namespace

void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs,
                   const HeadwordSet& headwords) {
    // The heading: a paragraph holding the headword alone, which the look-up
    // of the headword selects before any paragraph that begins with it.
    rtf.Raw("\\pard\\sb160\\sa40{\\b\\cf1\\fs24 ");
    rtf.Bytes(headword_1251);
    rtf.Raw("}\\par\n");

    // Senses, sections and plain paragraphs keep the level of the source's
    // indentation. A run of sub-senses is placed by what it divides:
    //  - the sense itself ("1) в пространственном значении: а) ...; б) ..."):
    //    one step under the sense, and its examples under the sub-sense;
    //  - the phrase that ends the paragraph before ("about right" / "а)
    //    правильно; б) здорово"): one step under that phrase, and the items
    //    after a sub-sense's translation are the sense's next phrases, back
    //    beside the phrase.
    int sense_indent = 0;           // of the last paragraph that is not a sub-sense
    int phrase_indent = -1;         // of the phrase the current run of sub-senses divides; -1: they divide the sense
    int last_item_indent = 0;       // where the last item written stands
    bool last_item_is_phrase = false;
    bool previous_is_sub_sense = false;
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
            if (last_item_is_phrase) phrase_indent = last_item_indent;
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
                StartParagraph(rtf, example_indent);
                last_item_indent = example_indent;
            } else if (i > 0) {
                rtf.Raw(";");
            }
            // The blank after ";" goes where the item starts a paragraph.
            WriteTokens(rtf, items[i].tokens, !own_paragraph);
        }
        last_item_is_phrase = !items.empty() && IsPhraseWithoutTranslation(items.back());
        rtf.Raw("\\par\n");
    }
}

}  // namespace mkdata
