// dictlookup page CODE and article N: the text the page view (RichEdit1) or
// the article view (RichEdit2) would show, as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "platform/rtf_reader.h"
#include "tools/dictlookup/lookup_command.h"

namespace dictlookup {

// The archive password of the page archives when no setting names one.
inline constexpr char kDefaultArchivePassword[] = "73064918250462839157";

// The text of a document as a view shows it, in UTF-8: every paragraph
// followed by '\n', a line break inside one as '\n', tabs as tabs.
std::string ViewText(const platform::RtfDocument& document);

// The archive password: `password=` of the [archive] section of the
// dictionary.ini beside the data folder (the program's own folder), or the
// default when there is no such file or key. Never printed.
std::string ArchivePassword(const std::string& data_folder);

int RunPage(Context& context, const std::vector<std::string>& arguments);
int RunArticle(Context& context, const std::vector<std::string>& arguments);

}  // namespace dictlookup
