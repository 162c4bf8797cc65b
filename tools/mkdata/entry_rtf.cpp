#include "tools/mkdata/entry_rtf.h"

#include <algorithm>
#include <string>

namespace mkdata {
namespace {

constexpr int kIndentStep = 280;     // twips per level of the source's indentation (3 blanks)
constexpr int kExampleIndent = 360;  // further indent of an example under its sense

// The source marks stress with arrows; the page shows the IPA stress signs.
char32_t PhoneticSign(char32_t c) {
    if (c == U'\u2197') return U'\u02C8';
    if (c == U'\u2198') return U'\u02CC';
    return c;
}

void WriteTokens(RtfWriter& rtf, const std::vector<Token>& tokens, bool first_item) {
    bool first = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
            case TokenKind::kText: {
                std::u32string_view text = token.text;
                if (first && !first_item)
                    while (!text.empty() && text.front() == U' ') text.remove_prefix(1);
                rtf.Text(text);
                break;
            }
            case TokenKind::kTranscription: {
                std::u32string signs = token.text;
                std::transform(signs.begin(), signs.end(), signs.begin(), PhoneticSign);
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

void StartParagraph(RtfWriter& rtf, int indent) {
    rtf.Raw("\\pard\\li");
    rtf.Raw(std::to_string(indent));
    rtf.Raw(" ");
}

}  // namespace

void WriteEntryRtf(RtfWriter& rtf, std::string_view headword_1251, const std::vector<Paragraph>& paragraphs) {
    rtf.Raw("\\pard\\sb160\\sa40{\\b\\cf1\\fs24 ");
    rtf.Bytes(headword_1251);
    rtf.Raw("}\\par\n");
    for (const Paragraph& paragraph : paragraphs) {
        const int indent = std::max(0, paragraph.indent / 3 - 1) * kIndentStep;
        StartParagraph(rtf, indent);
        if (!paragraph.marker.empty()) {
            rtf.Raw("{\\b\\cf3 ");
            rtf.Text(paragraph.marker);
            rtf.Raw("} ");
        }
        const std::vector<Item> items = SplitItems(Tokenize(paragraph.text));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An example starts a paragraph of its own under the sense, unless
            // the sense consists of nothing before it.
            if (i > 0 && items[i].example) {
                rtf.Raw(";\\par\n");
                StartParagraph(rtf, indent + kExampleIndent);
            } else if (i > 0) {
                rtf.Raw(";");
            }
            WriteTokens(rtf, items[i].tokens, i == 0 || !items[i].example);
        }
        rtf.Raw("\\par\n");
    }
}

}  // namespace mkdata
