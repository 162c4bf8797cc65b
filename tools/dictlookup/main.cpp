// dictlookup [--data DIR] [--max-size BYTES] COMMAND ARGUMENT...
//
// The dictionary's look-ups from the terminal, on the same tables and with
// the same rules as the window. Text arrives and leaves as UTF-8; the data is
// code page 1251. Without --data the data folder is the one beside the
// dictionary program: the installed one, or that of the same build (this
// program lives in <build>/tools/, that one in <build>/app/).
#include "tools/dictlookup/lookup_command.h"

#include "dictionary/page_viewer.h"
#include "platform/byte_file.h"
#include "platform/executable_path.h"
#include "platform/shown_text.h"
#include "platform/size_text.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dictlookup;

void PrintUsage(std::ostream& out) {
    out << "usage: dictlookup [--data DIR] [--max-size BYTES] COMMAND ARGUMENT...\n"
           "\n"
           "Looks words up in the dictionary's data folder. Queries and results are UTF-8;\n"
           "a backslash, TAB, LF, CR or NUL inside a cell is written as \\\\, \\t, \\n, \\r, \\0.\n"
           "\n"
           "commands:\n";
    for (const Command& command : Commands()) {
        std::string call = std::string(command.name) + " " + std::string(command.arguments);
        if (call.size() < 16) call.resize(16, ' ');
        out << "  " << call << "  " << command.summary << "\n";
    }
    out << "\n"
           "options:\n"
           "  --data DIR        the data folder itself (holding cfg/, page/ and term/);\n"
           "                    default: the data folder beside the installed dictionary program,\n"
           "                    or beside the one of this build\n"
           "  --max-size BYTES  the most bytes a page may take once extracted (page);\n"
           "                    default: the page view's own limit, " << dictionary::kPageStreamLimit << "\n"
           "  --help            this text\n"
           "\n"
           "exit status: 0 done, 1 the data could not be read, 2 a wrong call or a query\n"
           "that code page 1251 cannot hold\n";
}

int WrongCall(const std::string& why) {
    std::cerr << "dictlookup: " << why << "\n\n";
    PrintUsage(std::cerr);
    return kExitUsage;
}

// Found through the real path of this program, so that a link to it from
// another folder still finds the data. Installed, this program is
// <prefix>/bin/dictlookup and the data folder lies beside the installed
// dictionary program (DICT_DATA_FROM_BIN, relative to bin/); in a build tree
// it is <build>/app/data.
std::string DefaultDataFolder() {
    const std::string self = platform::ExecutablePath();
    if (self.empty()) return "data";
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
#ifdef DICT_DATA_FROM_BIN
    std::error_code error;
    const std::filesystem::path installed = folder / DICT_DATA_FROM_BIN;
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal().string();
#endif
    return (folder.parent_path() / "app" / "data").string();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string data_folder;
    bool data_given = false;
    std::size_t max_page_bytes = dictionary::kPageStreamLimit;
    std::size_t next = 0;
    while (next < arguments.size() && arguments[next].starts_with("--")) {
        const std::string& option = arguments[next];
        if (option == "--help") {
            PrintUsage(std::cout);
            return kExitOk;
        }
        if (option == "--data") {
            if (next + 1 >= arguments.size()) return WrongCall("--data needs a folder");
            data_folder = arguments[next + 1];
            data_given = true;
            next += 2;
        } else if (option.starts_with("--data=")) {
            data_folder = option.substr(7);
            data_given = true;
            next += 1;
        } else if (option == "--max-size" || option.starts_with("--max-size=")) {
            const bool joined = option != "--max-size";
            if (!joined && next + 1 >= arguments.size()) return WrongCall("--max-size needs a number of bytes");
            const auto size = platform::ParseSize(joined ? option.substr(11) : arguments[next + 1]);
            if (!size) return WrongCall("--max-size needs a number of bytes");
            max_page_bytes = *size;
            next += joined ? 1 : 2;
        } else if (option == "--") {
            next += 1;
            break;
        } else {
            return WrongCall("unknown option " + option);
        }
    }
    if (next >= arguments.size()) return WrongCall("no command given");
    if (data_given && data_folder.empty()) return WrongCall("--data needs a folder");
    const std::string& name = arguments[next];
    const std::vector<std::string> command_arguments(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                                                     arguments.end());
    for (const Command& command : Commands()) {
        if (command.name != name) continue;
        if (command_arguments.size() != command.argument_count)
            return WrongCall(std::string(command.name) + " takes " + std::string(command.arguments));
        Context context(data_given ? data_folder : DefaultDataFolder(), std::cout, std::cerr);
        context.SetMaxPageBytes(max_page_bytes);
        try {
            const int code = command.run(context, command_arguments);
            std::cout.flush();
            return code;
        } catch (const std::bad_alloc&) {
            // Every input has its bound; this is the machine running short.
            std::cerr << "dictlookup: not enough memory for this data\n";
            return kExitFailure;
        } catch (const std::exception& error) {
            // Failures name files: the system's bytes, shown escaped where they are not UTF-8.
            std::cerr << "dictlookup: " << platform::ShownText(error.what()) << "\n";
            return kExitFailure;
        }
    }
    return WrongCall("unknown command " + name);
}
