/*
 * Builds the RTF of one article from a group of index terms and checks that each row of the index
 * leads to its own block. The blocks are laid out as plain paragraphs first, and a model of the
 * look-up runs over those. A spelling that lands in another block moves from the shared line to a
 * line of its own, and after a second failure to the list of dropped ones, which the caller has to
 * take out of the index. RTF is written only once the paragraphs are settled, so the checks never
 * see markup.
 */
#include "tools/mkdata/term_article.h"

#include "platform/codepage.h"
#include "platform/text_search.h"
#include "tools/mkdata/rtf_writer.h"

#include <algorithm>

namespace mkdata {
namespace {

constexpr char kDash = '\x97';  // — in code page 1251

enum class Kind { kHeading, kSpellings, kPair };


struct ArticleParagraph {
    Kind kind;
    // The position of the block in the article, not an index into the built terms.
    std::size_t block;
    std::string text;      // 1251 as shown
    std::string headword;  // kPair: the bold part at the start of text
};

bool IsWordByte(char c) {
    return platform::IsLetterOrDigit(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
}

// Where the look-up of word lands, as a paragraph index; -1 for nowhere.
class LookUp {
public:
    explicit LookUp(const std::vector<ArticleParagraph>& paragraphs) {
        for (const ArticleParagraph& paragraph : paragraphs) {
            // Records where the paragraph starts in the joined text, before it is appended, so the
            // offsets ascend and can be searched by halving.
            starts_.push_back(text_.size());
            std::string upper = platform::UpperCase1251(paragraph.text);
            text_ += upper;
            text_ += '\n';
            upper_.push_back(std::move(upper));
        }
    }
    // whole_paragraph_first: with the first step (a paragraph that is the word).
    long Lands(const std::string& word, bool whole_paragraph_first) const {
        // The words looked up must be upper case already, since only the paragraphs are converted
        // here.
        if (whole_paragraph_first) {
            for (std::size_t i = 0; i < upper_.size(); ++i)
                if (Trimmed(upper_[i]) == word) return static_cast<long>(i);
        }
        for (std::size_t i = 0; i < upper_.size(); ++i) {
            const std::string& text = upper_[i];
            // The byte after the word decides: "БЕГ" matches a paragraph "БЕГ — ..." but not one
            // that begins with "БЕГА".
            if (text.starts_with(word) && (text.size() == word.size() || !IsWordByte(text[word.size()])))
                return static_cast<long>(i);
        }
        const std::size_t at = text_.find(word);
        if (at == std::string::npos) return -1;
        // The paragraph is the last one that starts at or before the match: with starts 0, 5 and
        // 12, a match at 7 gives index 2 from upper_bound, less 1 is paragraph 1.
        return static_cast<long>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
    }

private:
    static std::string_view Trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    }
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::string> upper_;
};

// Text of the article: 1251 bytes as they are (the header's \ansicpg1251
// names their code page; a Russian byte takes one byte, not the four of a
// \'hh escape, which keeps data/term a third of its size), "\", "{" and "}"
// escaped, controls left out.
void TextBytes(RtfWriter& rtf, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // The cast matters where char is signed: Russian bytes would be negative, count as less
        // than 0x20 and be left out.
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        else if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    rtf.Raw(out);
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ", ";
        text += word;
    }
    return text;
}

}  // namespace

TermArticle WriteTermArticle(const TermIndex::Built& built, const std::vector<std::size_t>& terms) {
    std::vector<std::string> names;
    for (const std::size_t i : terms) names.push_back(built.terms[i].term);
    // Two index steps follow: with terms {7, 9} and order {1, 0}, block 0 shows built term 9.
    const std::vector<std::size_t> order = ArticleOrder(names);

    // Spellings in the shared line, per block; those moved to lines of their own.
    std::vector<std::vector<std::string>> shared(order.size()), alone(order.size());
    for (std::size_t b = 0; b < order.size(); ++b) shared[b] = built.terms[terms[order[b]]].spellings;

    // Reads shared and alone as they stand at the call, so it has to run again after either
    // changes. The heading comes first in its block, so it wins over the lines below it.
    auto compose = [&] {
        std::vector<ArticleParagraph> paragraphs;
        for (std::size_t b = 0; b < order.size(); ++b) {
            const TermIndex::Term& term = built.terms[terms[order[b]]];
            paragraphs.push_back({Kind::kHeading, b, term.term, {}});
            std::vector<std::string> lower;
            for (const std::string& spelling : shared[b]) lower.push_back(LowerCase1251(spelling));
            if (!lower.empty()) paragraphs.push_back({Kind::kSpellings, b, Join(lower), {}});
            for (const std::string& spelling : alone[b]) paragraphs.push_back({Kind::kSpellings, b, LowerCase1251(spelling), {}});
            for (const TermIndex::Pair& pair : term.pairs) {
                std::string text = pair.headword;
                if (!pair.context.empty()) {
                    text += ' ';
                    text += kDash;
                    text += ' ';
                    text += pair.context;
                }
                paragraphs.push_back({Kind::kPair, b, std::move(text), pair.headword});
            }
        }
        return paragraphs;
    };
    // True when either form of the look-up finds nothing or ends in another block. The paragraphs
    // must be the ones the look-up was built from, as its result is an index into them.
    auto misses = [](const LookUp& look_up, const std::string& word, std::size_t block,
                     const std::vector<ArticleParagraph>& paragraphs) {
        for (const bool whole_paragraph_first : {false, true}) {
            const long at = look_up.Lands(word, whole_paragraph_first);
            if (at < 0 || paragraphs[static_cast<std::size_t>(at)].block != block) return true;
        }
        return false;
    };

    TermArticle article;
    std::vector<ArticleParagraph> paragraphs = compose();
    {
        const LookUp look_up(paragraphs);
        for (std::size_t b = 0; b < order.size(); ++b) {
            if (misses(look_up, built.terms[terms[order[b]]].term, b, paragraphs)) ++article.missed_terms;
            std::vector<std::string> kept;
            for (const std::string& spelling : shared[b]) {
                if (misses(look_up, spelling, b, paragraphs)) alone[b].push_back(spelling);
                else kept.push_back(spelling);
            }
            // Replaced only after the loop, which is still reading the old list.
            shared[b] = std::move(kept);
        }
    }
    // With no spelling moved, the first layout stands and needs no second check.
    if (std::any_of(alone.begin(), alone.end(), [](const auto& list) { return !list.empty(); })) {
        paragraphs = compose();
        const LookUp look_up(paragraphs);
        for (std::size_t b = 0; b < order.size(); ++b) {
            std::vector<std::string> kept;
            for (const std::string& spelling : alone[b]) {
                // Records the index into the built terms rather than the block, and the spelling
                // in its upper-case form, as the index rows hold it.
                if (misses(look_up, spelling, b, paragraphs)) article.dropped.emplace_back(terms[order[b]], spelling);
                else kept.push_back(spelling);
            }
            alone[b] = std::move(kept);
        }
        // Composed once more so that dropped spellings do not appear in the article.
        paragraphs = compose();
    }

    // Paragraph properties hold from one \pard to the next, so the indented
    // lines of a block share the one \pard after its heading.
    RtfWriter rtf;
    bool indented = false;
    for (const ArticleParagraph& paragraph : paragraphs) {
        if (paragraph.kind == Kind::kHeading) {
            // Starts from default paragraph properties, which ends the indent of the block before,
            // and adds 120 twips (6 points) of space above.
            rtf.Raw("\\pard\\sb120{\\b\\cf1 ");
            TextBytes(rtf, paragraph.text);
            rtf.Raw("}\\par\n");
            indented = false;
            continue;
        }
        if (!indented) rtf.Raw("\\pard\\li280 ");
        indented = true;
        if (paragraph.kind == Kind::kSpellings) {
            rtf.Raw("{\\fs16\\cf3 ");
            TextBytes(rtf, paragraph.text);
            rtf.Raw("}\\par\n");
        } else {
            rtf.Raw("{\\b ");
            TextBytes(rtf, paragraph.headword);
            rtf.Raw("}");
            // The rest is cut by the unescaped length of the headword, before any escaping;
            // without a context it is empty and only the headword is shown.
            TextBytes(rtf, std::string_view(paragraph.text).substr(paragraph.headword.size()));
            rtf.Raw("\\par\n");
        }
    }
    article.rtf = rtf.Finish();
    return article;
}

}  // namespace mkdata
