/*
 * Connects the links of a formatted document with the word table. StyleLinks rewrites the runs so
 * that linked text is underlined and coloured, LinkAtOffset turns a text offset into a link index,
 * and LinkTarget1251 gives that link's target in the code page LinkedHeadword takes for its
 * look-up. Styling and hit-testing both count offsets over the whole text and need the links in
 * ascending order without overlap.
 */
#include "dictionary/page_links.h"

#include <algorithm>
#include <vector>

#include "platform/codepage.h"

namespace dictionary {

std::optional<PrefixHit> LinkedHeadword(const WordTable& words, std::string_view target_1251) {
    if (target_1251.empty()) return std::nullopt;
    // The rows the prefix search lists for the target, of which the one that
    // is the target and nothing more.
    std::vector<PrefixHit> hits;
    PrefixSearch(words, target_1251, hits);
    const std::string wanted = platform::UpperCase1251(target_1251);
    // Both sides are upper-cased, so letter case is ignored; among several equal headwords the
    // first hit wins.
    for (const PrefixHit& hit : hits)
        if (platform::UpperCase1251(hit.headword) == wanted) return hit;
    return std::nullopt;
}

void StyleLinks(platform::RtfDocument& model, std::uint32_t colour) {
    const std::vector<platform::RtfLink>& links = model.links;
    if (links.empty()) return;
    // Only moves forward, so one pass over the links serves all paragraphs.
    std::size_t next = 0;      // the first link that does not end before the paragraph
    std::size_t paragraph_start = 0;
    for (platform::RtfParagraph& paragraph : model.paragraphs) {
        const std::size_t paragraph_end = paragraph_start + paragraph.TextLength();
        while (next < links.size() && links[next].start + links[next].length <= paragraph_start) ++next;
        if (next < links.size() && links[next].start < paragraph_end) {
            std::vector<platform::RtfRun> runs;
            std::size_t at = paragraph_start;
            // A separate cursor, because a link may run on into the next paragraph, which must
            // still find it from next.
            std::size_t k = next;
            for (platform::RtfRun& run : paragraph.runs) {
                const std::size_t run_end = at + run.text.size();
                std::size_t from = at;
                while (from < run_end) {
                    while (k < links.size() && links[k].start + links[k].length <= from) ++k;
                    const bool inside = k < links.size() && links[k].start <= from;
                    // Cuts at the nearest link edge or the run's end: a run at 0..10 with a link
                    // at 3 of length 4 gives pieces 0..3, 3..7 and 7..10. The cut lies past from,
                    // so the loop advances.
                    const std::size_t to = k >= links.size() ? run_end
                                           : inside           ? std::min(run_end, links[k].start + links[k].length)
                                                              : std::min(run_end, links[k].start);
                    platform::RtfRun piece{run.text.substr(from - at, to - from), run.format};
                    if (inside) {
                        piece.format.underline = true;
                        piece.format.has_colour = true;
                        piece.format.colour = colour;
                    }
                    // Neighbouring pieces of equal format are joined, even across former runs.
                    if (!runs.empty() && runs.back().format == piece.format) runs.back().text += piece.text;
                    else runs.push_back(std::move(piece));
                    from = to;
                }
                at = run_end;
            }
            paragraph.runs = std::move(runs);
        }
        paragraph_start = paragraph_end + 1;  // the paragraph mark
    }
}

int LinkAtOffset(const std::vector<platform::RtfLink>& links, std::size_t offset) {
    // The last link that starts at or before the offset.
    const auto after = std::upper_bound(links.begin(), links.end(), offset,
                                        [](std::size_t value, const platform::RtfLink& link) { return value < link.start; });
    if (after == links.begin()) return -1;
    const auto link = after - 1;
    // A link at 5 of length 3 covers offsets 5 to 7; offset 8 gives -1.
    return offset < link->start + link->length ? static_cast<int>(link - links.begin()) : -1;
}

std::string LinkTarget1251(const platform::RtfLink& link) {
    std::string bytes;
    bytes.reserve(link.target.size());
    for (const char16_t unit : link.target) {
        // One byte per UTF-16 unit, with '?' where the code page has no match, so the length is
        // kept.
        const auto byte = platform::UnicodeToCp1251(unit);
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

}  // namespace dictionary
