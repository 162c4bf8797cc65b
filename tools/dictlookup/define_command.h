// dictlookup define WORD: the headword's entry as the window finds it. The
// page of the headword (its first row in table order) is shown in a view
// without a window, the automatic look-up selects the headword, and the text
// runs from there to where the look-up would select the next headword of the
// same page in table order (or to the page's end): define_entry.h.
#pragma once

#include <string>
#include <vector>

#include "tools/dictlookup/lookup_command.h"

namespace dictlookup {

int RunDefine(Context& context, const std::vector<std::string>& arguments);

}  // namespace dictlookup
