// prefix, cross and term: the three word searches, one hit per line, the
// visible item first and then its companions, separated by TABs.
#include "tools/dictlookup/lookup_command.h"

#include "dictionary/english_forms.h"
#include "dictionary/index_loader.h"
#include "dictionary/term_search.h"
#include "dictionary/word_search.h"

#include <ostream>

namespace dictlookup {
namespace {

void Flush(Context& context, const std::string& text) {
    context.Out().write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int RunPrefix(Context& context, const std::vector<std::string>& arguments) {
    std::string query;
    if (!QueryToCp1251(context, arguments[0], query)) return kExitUsage;
    std::vector<dictionary::PrefixHit> hits;
    const std::size_t base_rows = dictionary::PrefixSearchWithForms(context.Words(), context.EnglishForms(), query, hits);
    std::string text;
    for (std::size_t row = 0; row < hits.size(); ++row) {
        const dictionary::PrefixHit& hit = hits[row];
        WriteCell(text, row < base_rows ? dictionary::BaseFormRowText(hit.headword, query) : std::string(hit.headword));
        text += '\t';
        WriteCell(text, hit.page_code);
        text += '\n';
    }
    Flush(context, text);
    return kExitOk;
}

int RunCross(Context& context, const std::vector<std::string>& arguments) {
    std::string query;
    if (!QueryToCp1251(context, arguments[0], query)) return kExitUsage;
    // An empty query leaves the earlier hits, and a fresh run has none.
    std::vector<dictionary::CrosswordHit> hits;
    dictionary::CrosswordSearch(context.Words(), query, hits);
    std::string text;
    for (const dictionary::CrosswordHit& hit : hits) {
        WriteCell(text, hit.crossword_form);
        text += '\t';
        WriteCell(text, hit.page_code);
        text += '\t';
        WriteCell(text, hit.headword);
        text += '\n';
    }
    Flush(context, text);
    return kExitOk;
}

int RunTerm(Context& context, const std::vector<std::string>& arguments) {
    std::string query;
    if (!QueryToCp1251(context, arguments[0], query)) return kExitUsage;
    // The window's search: dictionary forms first, then the prefix hits.
    std::vector<dictionary::TermHit> hits;
    dictionary::RussianForms forms(dictionary::DataPath(context.DataFolder(), dictionary::kFormsFile));
    dictionary::LearnerTermSearch(context.Terms(), &forms, query, hits);
    std::string text;
    for (const dictionary::TermHit& hit : hits) {
        WriteCell(text, hit.term);
        text += '\t';
        WriteCell(text, hit.article_number);
        text += '\n';
    }
    Flush(context, text);
    return kExitOk;
}

}  // namespace dictlookup
