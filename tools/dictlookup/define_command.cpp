#include "tools/dictlookup/define_command.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "dictionary/page_viewer.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/code_page_decoder.h"
#include "platform/codepage.h"
#include "tools/dictlookup/page_commands.h"

namespace dictlookup {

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
    dictionary::DocumentView view;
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
