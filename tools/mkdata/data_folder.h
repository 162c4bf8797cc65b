// Compiles a source into a complete data folder:
//
//   cfg/text.cd, cfg/cross.cd, cfg/page.cd   headwords (upper-cased), their
//                                           crossword forms, their page codes
//   cfg/lb.bs, cfg/lb_1.bs                   terms (and their other spellings) and
//                                           their article numbers
//   cfg/forms                                the forms of the terms, with a
//                                           morphology (forms_table.h)
//   cfg/main.cfg                             the title line
//   cfg/splash.bmp, cfg/splash_about.bmp     the splash and about pictures
//   page/<code>.cd                           one encrypted ZIP per page
//   term/<n>.txt                             the term articles (RTF)
//
// Index files are 1251 text, one cell per line, every line ended by CR LF;
// line i of the files of one table describes the same row. Everything is
// written into a temporary folder beside the target and renamed into place
// at the end, so that a failure leaves nothing half-built.
#pragma once

#include "tools/mkdata/entry_rtf.h"
#include "tools/mkdata/english_forms.h"
#include "tools/mkdata/morphology.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/source.h"
#include "tools/mkdata/term_ranking.h"

#include <filesystem>
#include <string>

namespace mkdata {

// Rows of a table the program loads: two blocks of 40000.
constexpr std::size_t kMaxRows = 80000;

// Page codes: A to Z are 010 to 260, headwords starting with another sign
// (digit, apostrophe, hyphen ...) 301, the abbreviations (headwords starting
// with "_", and the dictionary's own Russian abbreviations such as "букв.")
// sokr. headword_1251 is not empty.
std::string PageCodeOf(std::string_view headword_1251);
// The letters of a headword only, upper-cased: ICE-CREAM gives ICECREAM.
std::string CrosswordForm(std::string_view headword_1251);

struct CompileOptions {
    std::filesystem::path out;
    std::string password;
    std::string title_1251;
    PictureTexts pictures;
    // Forms of the terms and dictionary forms of the words of phrases; none
    // without it.
    const Morphology* morphology = nullptr;
    // The English word classes and irregular forms of the headwords, for the
    // prefix search; their files are not written without it.
    const EnglishLexicon* english = nullptr;
    // How common the English headwords are, for their order under a term;
    // sense order alone without it.
    const EnglishFrequency* frequency = nullptr;
};

struct CompileSummary {
    std::size_t headwords = 0;
    std::size_t pages = 0;
    std::size_t terms = 0;
    std::size_t articles = 0;
    std::size_t spellings = 0;  // rows that are other spellings of a term
    std::size_t terms_dropped = 0;  // past the table's 80000 rows
    std::size_t spellings_unreachable = 0;  // left out: the article's look-up would miss them
    std::size_t terms_missed = 0;  // terms whose article's look-up would miss their heading
    EntryStats entries;            // transcriptions rewritten, cross-references linked
    std::size_t word_classes = 0;     // headwords with their English word classes
    std::size_t irregular_forms = 0;  // irregular English forms of headwords
    std::size_t forms = 0;  // lines of cfg/forms
};

CompileSummary CompileDataFolder(const Source& source, const CompileOptions& options);

}  // namespace mkdata
