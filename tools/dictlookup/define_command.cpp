/*
 * Prints one dictionary entry by finding a table row for the typed word, showing that row's page
 * in an in-memory view and cutting the entry out of it. The row drives everything after the
 * search: it gives the page code and tells FindEntryRange which headword to look for. A query that
 * cannot be converted returns kExitUsage, while a word without a row or absent from its page
 * returns kExitFailure.
 */
#include "tools/dictlookup/define_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "dictionary/document_view.h"
#include "dictionary/english_forms.h"
#include "dictionary/page_viewer.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/codepage.h"
#include "tools/dictlookup/define_entry.h"
#include "tools/dictlookup/page_commands.h"

namespace dictlookup {

int RunDefine(Context& context, const std::vector<std::string>& arguments) {
    std::string query;
    if (!QueryToCp1251(context, arguments.at(0), query)) return kExitUsage;
    // Only the exact comparison uses the upper-case copy; the search by forms gets the query as
    // typed.
    const std::string headword = platform::UpperCase1251(query);
    const dictionary::WordTable& words = context.Words();

    std::optional<std::size_t> row;
    for (std::size_t line = 0; line < words.RowCount() && !row; ++line) {
        if (words.CellAt(line, dictionary::WordTable::kHeadword) == headword) row = line;
    }
    if (!row) {
        // An inflected form (books, went) prints its headword's entry, the
        // row the window lists first for it.
        std::vector<dictionary::PrefixHit> hits;
        if (dictionary::PrefixSearchWithForms(words, context.EnglishForms(), query, hits) > 0) row = hits.front().line;
    }
    if (!row) {
        context.Err() << "dictlookup: no headword " << arguments.at(0) << "\n";
        return kExitFailure;
    }
    const std::string code(words.CellAt(*row, dictionary::WordTable::kPageCode));

    // The page as the window shows it: the same viewer, extraction and look-up.
    dictionary::UnZipPageExtractor extractor(ArchivePassword(context.DataFolder()));
    dictionary::DocumentView view;
    // Joining with an empty path ends the folder in a separator, so "data" becomes "data/".
    dictionary::PageViewer viewer(extractor, view, (std::filesystem::path(context.DataFolder()) / "").string());
    viewer.ShowPage(code + ".cd");
    const std::optional<EntryRange> range = FindEntryRange(view, words, *row);
    if (!range) {
        context.Err() << "dictlookup: " << arguments.at(0) << " is not on its page " << code << "\n";
        return kExitFailure;
    }
    // EntryText leaves no line end after the last line, so one is added here.
    context.Out() << EntryText(view, *range) << "\n";
    return kExitOk;
}

}  // namespace dictlookup
