// The Russian morphology of the data folder, cfg/forms (its format is
// described in dictionary/russian_forms.h, which reads it): for every form a
// learner may type of a term, the terms it is a form of, the most central
// first, so that the dictionary search lists the dictionary form before a
// term that only happens to be spelled like the form (ВОДЫ: ВОДА, then ВОДЫ).
//
// The forms come from the morphology's paradigms (LearnerForms) and from a
// small table of the paradigms that spelling dictionaries list as words of
// their own (шёл, пошла, ушла, возьму, людей).
#pragma once

#include "tools/mkdata/morphology.h"
#include "tools/mkdata/term_index.h"
#include "tools/mkdata/term_ranking.h"

#include <string>

namespace mkdata {

struct FormsTable {
    std::string bytes;      // the file
    std::size_t lines = 0;  // forms listed
};

// frequency may be null.
FormsTable WriteFormsTable(const TermIndex::Built& built, const Morphology& morphology,
                           const EnglishFrequency* frequency);

// How central a term is to the dictionary: the more headwords it translates
// near the top of their articles, the larger.
double TermWeight(const TermIndex::Term& term, const EnglishFrequency* frequency);

}  // namespace mkdata
