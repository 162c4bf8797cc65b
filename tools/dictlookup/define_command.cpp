#include "tools/dictlookup/define_command.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "dictionary/find_in_page.h"
#include "dictionary/page_viewer.h"
#include "dictionary/rich_text_view.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/byte_file.h"
#include "platform/code_page_decoder.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"
#include "platform/text_search.h"
#include "tools/dictlookup/page_commands.h"

namespace dictlookup {
namespace {

// The page view without a window: the text the view holds (paragraphs joined
// by '\n'); with no layout, a display line is a paragraph.
class DocumentView : public dictionary::RichTextView {
public:
    void LoadFromBytes(std::string_view bytes) override {
        text_ = platform::ReadRtf(bytes).PlainText();
        sel_start_ = sel_length_ = 0;
    }
    void LoadFromFile(const std::string& path) override { LoadFromBytes(platform::ReadWholeFile(path)); }
    int TextLength() const override { return static_cast<int>(text_.size()); }
    int SelStart() const override { return sel_start_; }
    void SetSelStart(int offset) override {
        sel_start_ = std::clamp(offset, 0, TextLength());
        sel_length_ = 0;
    }
    int SelLength() const override { return sel_length_; }
    void SetSelLength(int length) override { sel_length_ = std::clamp(length, 0, TextLength() - sel_start_); }
    void SetFocus() override {}
    int FindText(std::string_view text, int start, int length, dictionary::SearchOptions options) const override {
        std::u16string pattern;
        for (const char c : text) pattern.push_back(static_cast<char16_t>(platform::Cp1251ToUnicode(static_cast<unsigned char>(c))));
        return platform::FindInText(text_, pattern, start, length, {options.whole_word, options.match_case});
    }
    int LineFromChar(int offset) const override {
        const auto end = text_.begin() + std::clamp(offset, 0, TextLength());
        return static_cast<int>(std::count(text_.begin(), end, u'\n'));
    }
    void ScrollLines(int) override {}
    void CopyToClipboard() override {}
    bool IsParagraphStart(int offset) const override {
        return offset == 0 || (offset > 0 && offset <= TextLength() && text_[static_cast<std::size_t>(offset) - 1] == u'\n');
    }

    const std::u16string& Text() const { return text_; }

private:
    std::u16string text_;
    int sel_start_ = 0, sel_length_ = 0;
};

}  // namespace

int RunDefine(Context& context, const std::vector<std::string>& arguments) {
    std::string query;
    if (!QueryToCp1251(context, arguments.at(0), query)) return kExitUsage;
    const std::string headword = platform::UpperCase1251(query);
    const dictionary::WordTable& words = context.Words();

    std::optional<std::size_t> row;
    for (std::size_t line = 0; line < words.RowCount() && !row; ++line) {
        if (words.CellAt(line, dictionary::WordTable::kHeadword) == headword) row = line;
    }
    if (!row) {
        context.Err() << "dictlookup: no headword " << arguments.at(0) << "\n";
        return kExitFailure;
    }
    const std::string code(words.CellAt(*row, dictionary::WordTable::kPageCode));

    // The page as the window shows it: the same viewer, extraction and look-up.
    dictionary::UnZipPageExtractor extractor(ArchivePassword(context.DataFolder()));
    DocumentView view;
    dictionary::PageViewer viewer(extractor, view, (std::filesystem::path(context.DataFolder()) / "").string());
    viewer.ShowPage(code + ".cd");
    const int start = dictionary::FindInView(view, headword);
    if (start < 0) {
        context.Err() << "dictlookup: " << arguments.at(0) << " is not on its page " << code << "\n";
        return kExitFailure;
    }
    int end = view.TextLength();
    for (std::size_t line = *row + 1; line < words.RowCount(); ++line) {
        if (words.CellAt(line, dictionary::WordTable::kPageCode) != code) continue;
        const std::string next(words.CellAt(line, dictionary::WordTable::kHeadword));
        if (next.empty() || next == headword) continue;
        const int p = dictionary::FindInView(view, next);
        if (p > start) end = p;
        break;
    }
    std::u16string entry = view.Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    std::replace(entry.begin(), entry.end(), u'\u2028', u'\n');
    while (!entry.empty() && entry.back() == u'\n') entry.pop_back();
    context.Out() << platform::Utf16ToUtf8(entry) << "\n";
    return kExitOk;
}

}  // namespace dictlookup
