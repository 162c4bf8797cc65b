/*
 * Ties each command name to its argument count, usage summary and routine, and supplies what those
 * routines share: lazily loaded dictionary data, cell output and query conversion. A routine
 * receives a Context, turns its UTF-8 argument into 1251 bytes and then asks for the tables it
 * needs. The first request for either index table loads both, and asking for the English forms
 * loads them too, because the forms are indexed against the headwords. What has been loaded stays
 * in the Context, so later requests read no files.
 */
#include "tools/dictlookup/lookup_command.h"
#include "tools/dictlookup/define_command.h"
#include "tools/dictlookup/page_commands.h"

#include "dictionary/index_loader.h"
#include "dictionary/page_viewer.h"
#include "platform/codepage.h"
#include "platform/shown_text.h"

#include <ostream>

namespace dictlookup {
namespace {

// One entry per command; a new command adds its line here.
const Command kCommands[] = {
    {"prefix", "QUERY", 1,
     "headwords beginning with QUERY: headword, page code; first, where QUERY is an English form, its headword as "
     "\"BOOK (books)\"",
     RunPrefix},
    {"cross", "QUERY", 1, "crossword forms matching QUERY (\"+\" is any one letter): form, page code, headword",
     RunCross},
    {"term", "QUERY", 1, "terms beginning with QUERY: term, article number", RunTerm},
    {"page", "CODE", 1, "the text of page CODE (data/page/CODE.cd) as the page view shows it", RunPage},
    {"article", "N", 1, "the text of term article N (data/term/N.txt) as the article view shows it", RunArticle},
    {"define", "WORD", 1, "the entry of headword WORD (or of the headword of the form WORD): its page from where the window selects it to the next headword",
     RunDefine},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

// The streams are kept as references and must outlive the Context.
Context::Context(std::string data_folder, std::ostream& out, std::ostream& err)
    : data_folder_(std::move(data_folder)), max_page_bytes_(dictionary::kPageStreamLimit), out_(out), err_(err) {}

Context::~Context() = default;

void Context::LoadTables() {
    // Testing terms_ alone is enough, since both tables are stored together below.
    if (terms_) return;
    // Loading goes into locals so that an exception leaves both members null and the next call
    // starts over, rather than finding one table half filled.
    auto terms = std::make_unique<dictionary::TermTable>();
    auto words = std::make_unique<dictionary::WordTable>();
    dictionary::LoadIndexTables(data_folder_, *terms, *words);
    terms_ = std::move(terms);
    words_ = std::move(words);
}

const dictionary::TermTable& Context::Terms() {
    LoadTables();
    return *terms_;
}

const dictionary::WordTable& Context::Words() {
    LoadTables();
    return *words_;
}

const dictionary::EnglishForms& Context::EnglishForms() {
    if (!english_forms_) {
        auto forms = std::make_unique<dictionary::EnglishForms>();
        forms->IndexHeadwords(Words());
        const std::string problem = forms->LoadData(data_folder_);
        if (!problem.empty()) err_ << "dictlookup: warning: cannot read the English forms: " << platform::ShownText(problem) << "\n";
        // Stored even after a problem, so the warning appears once and later calls reuse whatever
        // was read.
        english_forms_ = std::move(forms);
    }
    return *english_forms_;
}

void WriteCell(std::string& out, std::string_view cell) {
    for (const char byte : cell) {
        switch (byte) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                // Where char is signed, byte 0xC0 is -64 and would pass this test as ASCII without
                // the cast; with it, 0xC0 goes on to be written as U+0410, the bytes D0 90.
                if (static_cast<unsigned char>(byte) < 0x80) {
                    out += byte;
                } else {
                    platform::AppendUtf8(out, platform::Cp1251ToUnicode(static_cast<unsigned char>(byte)));
                }
        }
    }
}

bool QueryToCp1251(Context& context, std::string_view utf8, std::string& query) {
    const std::optional<std::string> bytes = platform::Utf8ToCp1251(utf8);
    if (!bytes) {
        context.Err() << "dictlookup: the query is not UTF-8 text or holds a character"
                         " that code page 1251 cannot hold\n";
        return false;
    }
    // Assigned only on success: a failed conversion leaves the caller's string as it was.
    query = *bytes;
    return true;
}

}  // namespace dictlookup
