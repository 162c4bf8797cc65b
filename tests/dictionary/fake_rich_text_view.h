// A rich-text view over plain code page 1251 text for the tests of dictionary/:
// '\n' ends a paragraph (one character, as in the real view), display lines
// wrap every `wrap_width` characters, `visible_lines` lines fit in the view.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/find_in_page.h"
#include "dictionary/rich_text_view.h"
#include "platform/byte_file.h"
#include "platform/codepage.h"

namespace test_support {

// Keeps the text as single bytes, so an offset is a byte index and one byte is one character.
// SetText rebuilds line_starts_, the ascending offsets where display lines begin, and scrolling
// and LineFromChar work from that table. The paragraph checks read the '\n' bytes instead, so the
// wrap width does not affect them.
class FakeRichTextView : public dictionary::RichTextView {
public:
    explicit FakeRichTextView(std::string text = {}, int wrap_width = 1000, int visible_lines = 17)
        : wrap_width_(wrap_width), visible_lines_(visible_lines) {
        SetText(std::move(text));
    }

    void SetText(std::string text) {
        text_ = std::move(text);
        // Offsets into the old text could lie beyond the end of a shorter new one. The load and
        // focus counters are left alone, so they add up over several loads.
        sel_start_ = sel_length_ = top_line_ = 0;
        BuildLines();
    }
    const std::string& Text() const { return text_; }
    std::string Selected() const { return text_.substr(sel_start_, sel_length_); }
    int TopLine() const { return top_line_; }
    int FocusCount() const { return focus_count_; }
    int LoadCount() const { return load_count_; }
    int LineCount() const { return static_cast<int>(line_starts_.size()); }

    void LoadFromBytes(std::string_view bytes) override {
        ++load_count_;
        SetText(std::string(bytes));
    }
    // Raises platform::EInOutError, keeping the text, when the file cannot be read.
    void LoadFromFile(const std::string& path) override {
        // Reading comes first so that a throw leaves load_count_ unchanged too.
        std::string bytes = platform::ReadWholeFile(path);
        ++load_count_;
        SetText(std::move(bytes));
    }

    int TextLength() const override { return static_cast<int>(text_.size()); }
    int SelStart() const override { return sel_start_; }
    void SetSelStart(int offset) override {
        sel_start_ = std::clamp(offset, 0, TextLength());
        sel_length_ = 0;
        const int line = LineFromChar(sel_start_);
        if (line < top_line_) top_line_ = line;
        if (line >= top_line_ + visible_lines_) top_line_ = line - visible_lines_ + 1;
    }
    int SelLength() const override { return sel_length_; }
    void SetSelLength(int length) override { sel_length_ = std::clamp(length, 0, TextLength() - sel_start_); }
    void SetFocus() override { ++focus_count_; }

    int FindText(std::string_view text, int start, int length, dictionary::SearchOptions options) const override {
        if (text.empty() || start < 0) return -1;
        // The sum is taken in 64 bits because start plus a very large length would overflow an
        // int; the cap at the text length makes it fit again.
        const int end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
        const std::string needle = options.match_case ? std::string(text) : platform::UpperCase1251(text);
        const int n = static_cast<int>(needle.size());
        // The whole match has to lie before end, not just its first character.
        for (int p = start; p + n <= end; ++p) {
            const std::string_view candidate(text_.data() + p, n);
            const std::string folded = options.match_case ? std::string(candidate) : platform::UpperCase1251(candidate);
            if (folded != needle) continue;
            // The neighbours are looked up in the whole text, even outside the searched range. In
            // "catalogue cat" the hit at 0 is rejected for the 'a' after it, and the one at 10 is
            // taken.
            if (options.whole_word && ((p > 0 && IsWordChar(text_[p - 1])) || (p + n < TextLength() && IsWordChar(text_[p + n]))))
                continue;
            return p;
        }
        return -1;
    }
    int LineFromChar(int offset) const override {
        const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
        return static_cast<int>(it - line_starts_.begin()) - 1;
    }
    void ScrollLines(int lines) override {
        // The top stops where the last line reaches the bottom of the view, or at 0 when all lines
        // fit.
        top_line_ = std::clamp(top_line_ + lines, 0, std::max(0, LineCount() - visible_lines_));
    }
    void CopyToClipboard() override {}
    bool IsParagraphStart(int offset) const override {
        return offset == 0 || (offset > 0 && offset <= TextLength() && text_[offset - 1] == '\n');
    }
    // Over the paragraphs, each compared whole; set use_fallback to run the
    // interface's own probing instead.
    int FindWholeParagraph(std::string_view text, int start, int length) const override {
        if (use_fallback) return RichTextView::FindWholeParagraph(text, start, length);
        if (text.empty() || length <= 0) return -1;
        std::u16string pattern;
        for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
        const long long end = std::min<long long>(static_cast<long long>(start) + length, TextLength());
        for (long long p = std::max(start, 0); p < end; ++p) {
            if (!IsParagraphStart(static_cast<int>(p))) continue;
            const std::size_t stop = text_.find('\n', static_cast<std::size_t>(p));
            // The paragraph is taken to its own end even when the range stops earlier, so a
            // cut-off paragraph cannot pass for the word alone.
            const std::string paragraph = text_.substr(static_cast<std::size_t>(p), stop == std::string::npos ? std::string::npos : stop - p);
            std::u16string units;
            for (const char c : paragraph) units.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
            const int leading = dictionary::MatchWholeParagraph(units, pattern);
            // The blanks before the word count towards the range, but the result is the
            // paragraph's start, not the word's. For "  go" at 9 the range must reach 13.
            if (leading >= 0 && p + leading + static_cast<long long>(pattern.size()) <= end) return static_cast<int>(p);
        }
        return -1;
    }
    bool use_fallback = false;

private:
    static bool IsWordChar(char c) {
        // Bytes of Cyrillic letters are negative where char is signed and would fail the
        // comparisons with 0xC0, 0xA8 and 0xB8.
        const auto b = static_cast<unsigned char>(c);
        return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0 || b == 0xA8 || b == 0xB8;
    }
    // A full line wraps only if another character of the same paragraph follows, so a '\n' right
    // after it adds no empty line. "turn\n" at width 2 gives starts 0, 2 and 5, the last being the
    // empty line after the '\n'.
    void BuildLines() {
        line_starts_.assign(1, 0);
        int column = 0;
        for (int i = 0; i < TextLength(); ++i) {
            if (text_[i] == '\n') {
                line_starts_.push_back(i + 1);
                column = 0;
            } else if (++column == wrap_width_ && i + 1 < TextLength() && text_[i + 1] != '\n') {
                line_starts_.push_back(i + 1);
                column = 0;
            }
        }
    }

    std::string text_;
    std::vector<int> line_starts_;
    int wrap_width_;
    int visible_lines_;
    int sel_start_ = 0, sel_length_ = 0, top_line_ = 0;
    int focus_count_ = 0, load_count_ = 0;
};

}  // namespace test_support
