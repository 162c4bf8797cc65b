/*
 * Joins the data folder with five relative names and loads each file into its own table column,
 * reporting progress between loads.
 */
#include "dictionary/index_loader.h"

namespace dictionary {
namespace {

void Advance(const std::function<void()>& advance, int steps) {
    // Calling an empty std::function throws, and the lambdas passed to LoadIndexFile are non-empty
    // even when advance is empty.
    if (!advance) return;
    for (int step = 0; step < steps; ++step) advance();
}

}  // namespace

std::string DataPath(const std::string& data_folder, const char* relative_path) {
    // This also keeps back() off an empty string; "data" and "data/" both give "data/cfg/lb.bs".
    if (data_folder.empty()) return relative_path;
    std::string path = data_folder;
    if (path.back() != '/') path += '/';
    path += relative_path;
    return path;
}

void LoadIndexTables(const std::string& data_folder, TermTable& terms, WordTable& words,
                     const std::function<void()>& advance) {
    LoadIndexFile(DataPath(data_folder, kTermFile), terms, TermTable::kTerm, [&] { Advance(advance, 2); });
    Advance(advance, 2);
    LoadIndexFile(DataPath(data_folder, kArticleNumberFile), terms, TermTable::kArticleNumber);
    Advance(advance, 2);
    LoadIndexFile(DataPath(data_folder, kHeadwordFile), words, WordTable::kHeadword, [&] { Advance(advance, 1); });
    Advance(advance, 1);
    // Only line position pairs the files: line i here fills row i, beside headword i.
    LoadIndexFile(DataPath(data_folder, kCrosswordFile), words, WordTable::kCrosswordForm);
    Advance(advance, 1);
    LoadIndexFile(DataPath(data_folder, kPageCodeFile), words, WordTable::kPageCode);
    Advance(advance, 1);
}

}  // namespace dictionary
