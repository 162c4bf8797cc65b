// A word handed to the window from outside (`dictionary WORD`, the
// selection of another program, a second start): shown as a double-click on
// its prefix hit shows it.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "dictionary/word_search.h"

class TForm1;

namespace app {

// The hit that stands for the query: the first of the base_rows rows of its
// base forms that lead the list (the query is an inflected form: went, cats),
// else the one whose headword is the query itself (letter case ignored), else
// the first. Nothing when there is none.
std::optional<std::size_t> HitForWord(const std::vector<dictionary::PrefixHit>& hits, std::size_t base_rows,
                                      std::string_view query_1251);

// Types the word into поиск (its panel shown) and opens its hit (HitForWord),
// selected in the list, through the list's double-click handler. When nothing
// matches, поиск keeps the word with its empty list and the focus.
void LookUpWord(TForm1& form, const QString& word);

// Brings the window to the front, out of its minimised state.
void BringToFront(TForm1& form);

}  // namespace app
