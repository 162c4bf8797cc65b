// The dictionary search as a learner uses it: a word in any of its forms,
// typed with Е or Ё, with stray blanks around it, lists the rows of its
// dictionary forms first (ВОДЫ: the row ВОДА), then every hit of the prefix
// search of the typed word in line order, each row once.
#pragma once

#include "dictionary/index_tables.h"
#include "dictionary/russian_forms.h"
#include "dictionary/word_search.h"

#include <string_view>
#include <vector>

namespace dictionary {

// Empties results; a query of blanks only stops there. Otherwise, with q the
// query without its leading and trailing blanks (space, TAB, CR, LF, the
// no-break space) and k its FormsKey:
//   1. when q holds a Ё, the rows whose term is q upper-cased (НЁБО);
//   2. the rows whose term is one of the dictionary forms of k (forms may be
//      null: none), in the order of the forms, each in line order;
//   3. when q holds a Ё, the rows whose term is k (ЧЁРНЫЙ finds ЧЕРНЫЙ);
//   4. the hits of DictionarySearch for q not listed already, in line order.
// No row is listed twice.
void LearnerTermSearch(const TermTable& terms, RussianForms* forms, std::string_view query,
                       std::vector<TermHit>& results);

// The query without its leading and trailing blanks.
std::string_view TrimQuery(std::string_view query);

}  // namespace dictionary
