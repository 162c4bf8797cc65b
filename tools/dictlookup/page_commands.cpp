#include "tools/dictlookup/page_commands.h"

#include "dictionary/search_hits.h"
#include "dictionary/settings.h"

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/memory_stream.h"
#include "platform/shown_text.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"

namespace dictlookup {
namespace {

namespace fs = std::filesystem;

// UTF-16 units converted and written at a time.
constexpr std::size_t kWriteBlock = 1 << 16;

// A page code or an article number names a file in its folder; a path
// separator or a leading dot would name another one.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

void WriteViewText(std::ostream& out, const platform::RtfDocument& document) {
    if (document.TextLength() == 0) return;
    std::u16string block;
    block.reserve(kWriteBlock);
    for (const auto& paragraph : document.paragraphs) {
        for (const auto& run : paragraph.runs) {
            const std::u16string_view text = run.text;
            for (std::size_t at = 0; at < text.size();) {
                std::size_t count = std::min(kWriteBlock, text.size() - at);
                // Never part a surrogate pair (the model holds no lone one).
                if (at + count < text.size() && text[at + count - 1] >= 0xD800 && text[at + count - 1] <= 0xDBFF)
                    --count;
                block.assign(text.substr(at, count));
                for (char16_t& unit : block)
                    if (unit == 0x2028) unit = u'\n';
                out << platform::Utf16ToUtf8(block);
                at += count;
            }
        }
        out << '\n';
    }
}

std::string ViewText(const platform::RtfDocument& document) {
    std::ostringstream out;
    WriteViewText(out, document);
    return std::move(out).str();
}

std::string ArchivePassword(const std::string& data_folder) {
    // dictionary.ini lies beside the data folder, where the program that
    // reads the folder lives ("DIR/" and "DIR" name the same folder).
    std::string folder = data_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string problem;
    std::string password = dictionary::ArchivePasswordBeside(fs::path(folder).parent_path().string(), &problem);
    // A tool does not go on with a password the user may not have meant.
    if (!problem.empty()) throw platform::EInOutError(EIO, "settings file " + problem);
    return password;
}

int RunPage(Context& context, const std::vector<std::string>& arguments) {
    const std::string& code = arguments.at(0);
    if (!IsPlainName(code)) {
        context.Err() << "dictlookup: a page code is a file name, not a path\n";
        return kExitUsage;
    }
    std::string entry;
    if (!QueryToCp1251(context, code, entry)) return kExitUsage;
    entry += ".rtf";
    const std::string archive = (fs::path(context.DataFolder()) / "page" / (code + ".cd")).string();

    // The page viewer's extraction: detection by assigning ArchiveFile, then
    // ExtractToStream of <code>.rtf with the one archive password.
    unzip::TUnZIP component;
    component.SetFileSpec("*.*");
    component.SetPasswords({ArchivePassword(context.DataFolder())});
    bool reported = false;
    // Messages name the archive, then for a failure of the entry the entry:
    // "dictlookup: ARCHIVE: ENTRY: TEXT (CODE)", the form of zipcat's.
    const std::string shown_archive = platform::ShownText(archive);
    const std::string shown_entry = platform::ShownText(platform::Cp1251ToUtf8(entry));
    component.SetOnError([&](unzip::TZipCommon&, const std::string& name, const std::string&, const std::string&,
                             std::int32_t code_of_error) {
        reported = true;
        context.Err() << "dictlookup: " << shown_archive << ": ";
        if (!name.empty() && name != unzip::ToBackslashes(archive)) context.Err() << shown_entry << ": ";
        context.Err() << unzip::MessageText(code_of_error) << " (" << code_of_error << ")\n";
    });
    // The page's bytes live only until the document is read from them: the
    // printing then holds the document and one block of its text.
    platform::RtfDocument document;
    {
        platform::MemoryStream stream(context.MaxPageBytes());
        try {
            component.SetArchiveFile(archive);
            component.ExtractToStream(entry, &stream);
        } catch (const unzip::E_RAISE&) {
            return kExitFailure;  // OnError has told
        } catch (const std::exception& error) {
            context.Err() << "dictlookup: " << shown_archive << ": " << platform::ShownText(error.what()) << "\n";
            return kExitFailure;
        }
        if (stream.Size() == 0 && !reported) {
            context.Err() << "dictlookup: " << shown_archive << ": " << shown_entry
                          << ": nothing extracted (no such entry, or the archive password does not open it)\n";
            return kExitFailure;
        }
        document = platform::ReadRtf(stream.View());
    }
    // What was delivered is what the view would show, even after a failure.
    WriteViewText(context.Out(), document);
    return reported ? kExitFailure : kExitOk;
}

int RunArticle(Context& context, const std::vector<std::string>& arguments) {
    const std::string& number = arguments.at(0);
    if (!IsPlainName(number)) {
        context.Err() << "dictlookup: an article number is a file name, not a path\n";
        return kExitUsage;
    }
    const std::string path = (fs::path(context.DataFolder()) / "term" / (number + ".txt")).string();
    std::string bytes;
    try {
        bytes = dictionary::ReadTermArticle(path);
    } catch (const platform::EInOutError& error) {
        context.Err() << "dictlookup: article " << number << ": " << platform::ShownText(error.what()) << "\n";
        return kExitFailure;
    }
    context.Out() << ViewText(platform::ReadRtf(bytes));
    return kExitOk;
}

}  // namespace dictlookup
