// A rich-text view over plain code page 1251 text for the tests of dictionary/:
// '\n' ends a paragraph (one character, as in the real view), display lines
// wrap every `wrap_width` characters, `visible_lines` lines fit in the view.
// Its text is a PageText like every view's, so the searches are the
// program's own.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/rich_text_view.h"
#include "platform/byte_file.h"

namespace test_support {

class FakeRichTextView : public dictionary::RichTextView {
public:
    explicit FakeRichTextView(std::string text = {}, int wrap_width = 1000, int visible_lines = 17)
        : wrap_width_(wrap_width), visible_lines_(visible_lines) {
        SetText(std::move(text));
    }

    void SetText(std::string text) {
        text_ = std::move(text);
        content_ = dictionary::PageText(dictionary::PageText::FromCp1251(text_));
        sel_start_ = sel_length_ = top_line_ = 0;
        BuildLines();
    }
    // Any UTF-16 text ('\n' ends a paragraph); Text() and Selected() then
    // show each unit outside ASCII as '?'.
    void SetUnits(std::u16string units) {
        std::string text;
        for (const char16_t u : units) text.push_back(u < 0x80 ? static_cast<char>(u) : '?');
        text_ = std::move(text);
        content_ = dictionary::PageText(std::move(units));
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

    const dictionary::PageText& Content() const override { return content_; }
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

    int LineFromChar(int offset) const override {
        const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
        return static_cast<int>(it - line_starts_.begin()) - 1;
    }
    void ScrollLines(int lines) override {
        top_line_ = std::clamp(top_line_ + lines, 0, std::max(0, LineCount() - visible_lines_));
    }
    void CopyToClipboard() override {}

private:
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
    dictionary::PageText content_;  // text_ as UTF-16, one unit per byte
    std::vector<int> line_starts_;
    int wrap_width_;
    int visible_lines_;
    int sel_start_ = 0, sel_length_ = 0, top_line_ = 0;
    int focus_count_ = 0, load_count_ = 0;
};

}  // namespace test_support
