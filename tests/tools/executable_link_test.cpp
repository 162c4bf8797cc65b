// A tool started through a link from another folder finds the data of the
// folder it really lies in: dictlookup's default data folder is the build's
// app/data, reached from the real path of the program (links followed), not
// from the folder of the link.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ExecutableLink, DictlookupFindsTheDataBesideItsRealFile) {
    test_support::TempDir dir;
    // A build tree of its own under a Cyrillic folder with a blank in its name:
    // <tree>/tools/dictlookup and <tree>/app/data (the committed sample's tables).
    const fs::path tree = dir / "Мои программы";
    fs::create_directories(tree / "tools");
    fs::create_directories(tree / "app" / "data");
    fs::copy_file(test_support::ToolPath("dictlookup"), tree / "tools" / "dictlookup");
    fs::copy(test_support::SourceDir() / "tests" / "data" / "cfg", tree / "app" / "data" / "cfg",
             fs::copy_options::recursive);

    // Links from elsewhere: a relative one, and a link to that link.
    fs::create_directories(dir / "elsewhere" / "bin");
    fs::create_symlink(fs::path("..") / ".." / "Мои программы" / "tools" / "dictlookup",
                       dir / "elsewhere" / "bin" / "lookup");
    fs::create_symlink(dir / "elsewhere" / "bin" / "lookup", dir / "second-link");
    // The folder of the links holds a data folder of its own that must not be read.
    fs::create_directories(dir / "elsewhere" / "app" / "data" / "cfg");

    for (const fs::path& program : {tree / "tools" / "dictlookup", dir / "elsewhere" / "bin" / "lookup",
                                    dir / "second-link"}) {
        SCOPED_TRACE(program.string());
        const auto result = test_support::Run({program.string(), "prefix", "qu"}, {}, dir / "elsewhere");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "QUEEN\t170\nQUESTION\t170\nQUICK\t170\nQUIET\t170\nQUITE\t170\n");
    }
}

}  // namespace
