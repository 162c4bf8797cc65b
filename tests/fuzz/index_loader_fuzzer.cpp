// The start-up load of a data folder's index files and title from arbitrary
// bytes, through the files themselves: the five index files and main.cfg are
// written to a scratch data folder, some of them missing or a folder in their
// place, and loaded as the main window loads them. The tables must hold what
// the line rules make of each file that was read (the same as the in-memory
// load of its bytes), the load must stop at the first file that cannot be
// read, with exactly the splash-bar advances made until then, and the title
// must be the file's lines joined.
//
// Input: for each of lb.bs, lb_1.bs, text.cd, cross.cd, page.cd, main.cfg in
// turn a 16-bit little-endian length and that many bytes (cut at the end of
// the input). Length 0xFFFF puts a folder in the file's place; a file whose
// length is not there at all is missing.
//
// The seeds in tests/fuzz/corpus/index_loader/ are written by
// tests/fuzz/make_index_loader_corpus.py: the sample folder's kinds of lines
// (CR LF, LF only, byte 26, 1251 letters), with each file in turn missing or
// a folder; the files named by their SHA-1 are inputs the fuzzer itself
// found, minimised.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "dictionary/index_loader.h"
#include "dictionary/index_tables.h"
#include "platform/byte_file.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {dictionary::kTermFile,      dictionary::kArticleNumberFile, dictionary::kHeadwordFile,
                              dictionary::kCrosswordFile, dictionary::kPageCodeFile,      dictionary::kTitleFile};
// Advances made before the load of file i stops (the splash-bar table).
constexpr int kAdvancesBefore[] = {0, 4, 6, 8, 9};
constexpr int kAllAdvances = 10;
constexpr std::uint16_t kFolder = 0xFFFF;

void Check(bool condition) {
    if (!condition) std::abort();
}

const fs::path& Scratch() {
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/index-loader-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    static const bool cleaned_at_exit = [] {
        // Nothing is left behind when the fuzzer ends normally.
        return std::atexit([] {
                   std::error_code ignored;
                   fs::remove_all(Scratch(), ignored);
               }) == 0;
    }();
    (void)cleaned_at_exit;
    return folder;
}

// The title the line rules give: every line joined, line ends dropped.
std::string ModelTitle(std::string_view bytes) {
    std::string title;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        title += bytes[i];
    }
    return title;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path& root = Scratch();
    std::error_code ignored;
    fs::remove_all(root / "cfg", ignored);
    fs::create_directories(root / "cfg");

    enum class State { kMissing, kFolder, kFile };
    State states[6] = {};
    std::string contents[6];
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        if (at + 2 > input.size()) break;
        const auto length = static_cast<std::uint16_t>(static_cast<unsigned char>(input[at]) |
                                                       static_cast<unsigned char>(input[at + 1]) << 8);
        at += 2;
        const fs::path path = root / kFiles[i];
        if (length == kFolder) {
            states[i] = State::kFolder;
            fs::create_directories(path);
            continue;
        }
        states[i] = State::kFile;
        contents[i] = std::string(input.substr(at, length));
        at += contents[i].size();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) std::abort();
        if (!contents[i].empty() && std::fwrite(contents[i].data(), 1, contents[i].size(), file) != contents[i].size())
            std::abort();
        std::fclose(file);
    }

    dictionary::TermTable terms;
    dictionary::WordTable words;
    int advances = 0;
    bool failed = false;
    try {
        dictionary::LoadIndexTables(root.string(), terms, words, [&] { ++advances; });
    } catch (const platform::EInOutError&) {
        failed = true;
    }
    int first_unread = 5;
    for (int i = 0; i < 5; ++i) {
        if (states[i] != State::kFile) {
            first_unread = i;
            break;
        }
    }
    Check(failed == (first_unread < 5));
    Check(advances == (first_unread < 5 ? kAdvancesBefore[first_unread] : kAllAdvances));

    // Each file read must be in its column as the in-memory load puts it;
    // the files after the first failure are not read.
    dictionary::TermTable model_terms;
    dictionary::WordTable model_words;
    const int table_of[] = {0, 0, 1, 1, 1};
    const int column_of[] = {0, 1, 0, 1, 2};
    for (int i = 0; i < first_unread; ++i)
        dictionary::LoadIndexBytes(contents[i], table_of[i] == 0 ? static_cast<dictionary::IndexTable&>(model_terms)
                                                                  : model_words,
                                   column_of[i]);
    for (int t = 0; t < 2; ++t) {
        const dictionary::IndexTable& got = t == 0 ? static_cast<const dictionary::IndexTable&>(terms) : words;
        const dictionary::IndexTable& want =
            t == 0 ? static_cast<const dictionary::IndexTable&>(model_terms) : model_words;
        Check(got.RowCount() == want.RowCount());
        Check(got.RowCount() <= dictionary::kMaxRows);
        for (std::size_t row = 0; row < got.RowCount(); ++row)
            for (int column = 0; column < got.ColumnCount(); ++column)
                Check(got.CellAt(row, column) == want.CellAt(row, column));
    }

    const std::string title_path = dictionary::DataPath(root.string(), dictionary::kTitleFile);
    try {
        const std::string title = dictionary::ReadTitle(title_path);
        Check(states[5] == State::kFile);
        Check(title == ModelTitle(contents[5]));
    } catch (const platform::EInOutError&) {
        Check(states[5] != State::kFile);
    }
    return 0;
}
