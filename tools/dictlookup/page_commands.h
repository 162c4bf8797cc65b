// dictlookup page CODE and article N: the text the page view (RichEdit1) or
// the article view (RichEdit2) would show, as UTF-8.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/rtf_reader.h"
#include "tools/dictlookup/lookup_command.h"

namespace dictlookup {

// The text of a document as a view shows it, in UTF-8: every paragraph
// followed by '\n', a line break inside one as '\n', tabs as tabs.
std::string ViewText(const platform::RtfDocument& document);
// The same text written to out as it is converted, a block at a time, so
// that printing a page costs no copy of it.
void WriteViewText(std::ostream& out, const platform::RtfDocument& document);

// The archive password: the setting in the dictionary.ini beside the data
// folder (the program's own folder), or the default. Never printed. A
// settings file that is there but cannot be read (a FIFO, a device, a folder,
// more than 1 MiB) raises platform::EInOutError naming it.
std::string ArchivePassword(const std::string& data_folder);

int RunPage(Context& context, const std::vector<std::string>& arguments);
int RunArticle(Context& context, const std::vector<std::string>& arguments);

}  // namespace dictlookup
