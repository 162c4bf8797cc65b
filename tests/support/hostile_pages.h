// RTF pages made to hurt the page view's take-over of a model, and an
// ordinary page of the same size to compare them with. Header only: the
// tests and the benchmarks build the same pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace test_support {

// A dictionary-like page: bold headwords, IPA, Cyrillic, a few formats.
inline std::string OrdinaryPage(std::size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
                      "{\\f1\\fswiss\\fcharset204 Lucida Sans Unicode;}}{\\colortbl ;\\red0\\green64\\blue160;}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < bytes; ++i) {
        rtf.append("\\pard\\li300\\fi-300 {\\b\\cf1 word").append(std::to_string(i)).append("} {\\f1 [\\u603?s]} ");
        rtf.append("{\\i n.} \\'f1\\'eb\\'ee\\'e2\\'ee \\'ee\\'e1\\'fa\\'ff\\'f1\\'ed\\'e5\\'ed\\'e8\\'e5; ");
        rtf.append("\\'ef\\'f0\\'e8\\'ec\\'e5\\'f0 \\'e4\\'eb\\'ff \\'f2\\'ee\\'e3\\'ee\\par ");
    }
    return rtf + "}";
}

// n fonts, each of its own (unknown) family, each used for one letter, in
// paragraphs of 64 letters (or all in one when per_paragraph is 0).
inline std::string ManyFontsPage(int n, int per_paragraph = 64) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < n; ++i) rtf.append("{\\f").append(std::to_string(i)).append(" Family").append(std::to_string(i)).append(";}");
    rtf += "}";
    for (int i = 0; i < n; ++i) {
        rtf.append("{\\f").append(std::to_string(i)).append(" ").append(1, static_cast<char>('a' + i % 26)).append("}");
        if (per_paragraph > 0 && i % per_paragraph == per_paragraph - 1) rtf += "\\par ";
    }
    return rtf + "}";
}

// n paragraphs (up to 900,000), each with indents and spacing of its own.
inline std::string ManyParagraphFormatsPage(int n) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        rtf.append("\\pard\\li").append(std::to_string(i % 30000)).append("\\ri").append(std::to_string(i / 30000));
        rtf.append("\\fi-").append(std::to_string(i % 89));
        rtf.append("\\sb").append(std::to_string(i % 101)).append("\\sa").append(std::to_string(i % 13)).append(" p").append(k).append("\\par ");
    }
    return rtf + "}";
}

// n runs of one letter each, in paragraphs of 64 letters, in as many colours
// up to 60,000 (RTF numbers them from 1 to 65,535), then again.
inline std::string ManyColoursPage(int n) {
    constexpr int kColours = 60000;
    std::string rtf = "{\\rtf1\\ansi{\\colortbl ;";
    for (int i = 0; i < std::min(n, kColours); ++i)
        rtf.append("\\red").append(std::to_string(i & 255)).append("\\green").append(std::to_string((i >> 8) & 255)).append("\\blue").append(std::to_string((i >> 16) & 255)).append(";");
    rtf += "}";
    for (int i = 0; i < n; ++i) {
        rtf.append("{\\cf").append(std::to_string(i % kColours + 1)).append(" ").append(1, static_cast<char>('a' + i % 26)).append("}");
        if (i % 64 == 63) rtf += "\\par ";
    }
    return rtf + "}";
}

// n runs, each with a size of its own (half points 2 upwards, cycling).
inline std::string ManySizesPage(int n) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i) {
        rtf.append("{\\fs").append(std::to_string(2 + i % 3000)).append(" ").append(1, static_cast<char>('a' + i % 26)).append("}");
        if (i % 64 == 63) rtf += "\\par ";
    }
    return rtf + "}";
}

}  // namespace test_support
