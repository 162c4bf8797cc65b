// The command table of dictlookup and what a command is given to run.
//
// A command is one entry of the table in commands.cpp: its name, the
// arguments it takes, a one-line summary for the usage text and the routine
// that runs it. A routine returns the exit code (kExitOk, kExitFailure,
// kExitUsage) and writes its results to out, its errors to err.
#pragma once

#include "dictionary/english_forms.h"
#include "dictionary/index_tables.h"

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dictlookup {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the data could not be read
inline constexpr int kExitUsage = 2;    // a wrong call or a query code page 1251 cannot hold

class Context {
public:
    Context(std::string data_folder, std::ostream& out, std::ostream& err);
    ~Context();

    // The data folder itself (the one holding cfg/, page/ and term/).
    const std::string& DataFolder() const { return data_folder_; }
    // The most bytes a page may take once extracted (--max-size); the page
    // view's own limit unless the call names another.
    std::size_t MaxPageBytes() const { return max_page_bytes_; }
    void SetMaxPageBytes(std::size_t bytes) { max_page_bytes_ = bytes; }
    std::ostream& Out() { return out_; }
    std::ostream& Err() { return err_; }

    // The index tables, loaded from the data folder on first use as the
    // program does at start-up; raises platform::EInOutError when a file
    // cannot be read.
    const dictionary::TermTable& Terms();
    const dictionary::WordTable& Words();
    // The English forms of the headwords, read on first use as the window
    // reads them; a forms file that cannot be read is left out with a
    // warning on err.
    const dictionary::EnglishForms& EnglishForms();

private:
    void LoadTables();

    std::string data_folder_;
    std::size_t max_page_bytes_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<dictionary::TermTable> terms_;
    std::unique_ptr<dictionary::WordTable> words_;
    std::unique_ptr<dictionary::EnglishForms> english_forms_;
};

struct Command {
    std::string_view name;
    std::string_view arguments;  // for the usage text, e.g. "QUERY"
    std::size_t argument_count;
    std::string_view summary;
    int (*run)(Context& context, const std::vector<std::string>& arguments);
};

std::span<const Command> Commands();

// Writes 1251 cell bytes as UTF-8 with a backslash, TAB, LF, CR and NUL
// written as \\, \t, \n, \r and \0, so that a cell always stays on one line.
void WriteCell(std::string& out, std::string_view cell);

// UTF-8 command-line text to 1251 bytes; on failure writes a clear error to
// err and returns false.
bool QueryToCp1251(Context& context, std::string_view utf8, std::string& query);

// The routines of the commands (one source file each).
int RunPrefix(Context& context, const std::vector<std::string>& arguments);
int RunCross(Context& context, const std::vector<std::string>& arguments);
int RunTerm(Context& context, const std::vector<std::string>& arguments);

}  // namespace dictlookup
