// The start-up load of the five index files into TermTable and WordTable,
// in this order, with the splash-bar advances (one call of advance per step;
// ten steps in all, so a bar of step 10 passes 20, 40, 60, 70, 80, 90, 100):
//
//   file            table, column         advances
//   cfg/lb.bs       TermTable, 0          2 after it is opened, 2 after it is closed
//   cfg/lb_1.bs     TermTable, 1          2 after it is closed
//   cfg/text.cd     WordTable, 0          1 after it is opened, 1 after it is closed
//   cfg/cross.cd    WordTable, 1          1 after it is closed
//   cfg/page.cd     WordTable, 2          1 after it is closed
//
// The paths are relative to the data folder (the folder holding cfg/, page/
// and term/).
#pragma once

#include "dictionary/index_tables.h"

#include <functional>
#include <string>

namespace dictionary {

// Relative paths inside the data folder.
inline constexpr const char* kTermFile = "cfg/lb.bs";
inline constexpr const char* kArticleNumberFile = "cfg/lb_1.bs";
inline constexpr const char* kHeadwordFile = "cfg/text.cd";
inline constexpr const char* kCrosswordFile = "cfg/cross.cd";
inline constexpr const char* kPageCodeFile = "cfg/page.cd";
inline constexpr const char* kTitleFile = "cfg/main.cfg";

// The data folder joined with a relative path such as kTermFile.
std::string DataPath(const std::string& data_folder, const char* relative_path);

// Loads the five files in the order above, calling advance (when given) once
// per splash-bar step. Stops at the first file that cannot be opened or read
// and lets its platform::EInOutError propagate: the tables keep the rows
// filled so far, the later files are not read and no further advance runs.
// The tables are not cleared first.
void LoadIndexTables(const std::string& data_folder, TermTable& terms, WordTable& words,
                     const std::function<void()>& advance = {});

}  // namespace dictionary
