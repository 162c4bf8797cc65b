// zipcat and dictlookup under any folder name: the archive, the data folder
// and the tools' own folder are paths, the system's bytes, passed on as they
// stand; a message shows them as UTF-8 with every other byte escaped.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the sample data at its usual place with dictlookup and zipcat, keeps the outputs as a
// reference, then repeats the reads from a copy under each unusual folder name and expects the
// same bytes. Each name comes in two forms: its raw bytes build the real paths, and its shown form
// builds the text expected in messages. zipcat is handed the password on its command line or in a
// list, while dictlookup is given none.
const std::string kPassword = "73064918250462839157";

// Starts the program from its normal place. The working folder matters only to callers that pass a
// relative path.
test_support::CommandResult Tool(const std::string& name, std::vector<std::string> arguments,
                                 const fs::path& working_dir = {}) {
    arguments.insert(arguments.begin(), test_support::ToolPath(name).string());
    return test_support::Run(arguments, {}, working_dir);
}

// Holds the outputs only. Exit statuses are dropped, so a failed read shows up just as an empty or
// short string.
struct Reference {
    std::string page, article, prefix, archive_entry;
};

// The same four reads are made again on the copies, so a change to an argument here must be made
// in the test as well.
Reference Read(const fs::path& data) {
    Reference r;
    r.page = Tool("dictlookup", {"--data", data.string(), "page", "010"}).out;
    r.article = Tool("dictlookup", {"--data", data.string(), "article", "8"}).out;
    r.prefix = Tool("dictlookup", {"--data", data.string(), "prefix", "a"}).out;
    r.archive_entry = Tool("zipcat", {"-P", kPassword, (data / "page" / "010.cd").string()}).out;
    return r;
}

TEST(UnusualFolders, DictlookupAndZipcatReadAsFromAnAsciiFolder) {
    const Reference reference = Read(test_support::SampleDataFolder());
    // Without these checks, a read that failed in both places could compare empty with empty and
    // pass.
    ASSERT_GT(reference.page.size(), 100u);
    ASSERT_GT(reference.article.size(), 3u);
    ASSERT_GT(reference.archive_entry.size(), 100u);

    for (const test_support::FolderName& name : test_support::UnusualFolderNames()) {
        SCOPED_TRACE(name.description);
        // The name is used twice, one folder inside the other, so it has to survive at more than
        // one level of the path.
        test_support::TempDir dir;
        // An unpacked build: <root>/tools/dictlookup beside <root>/app/data.
        const fs::path root = dir / name.bytes / name.bytes;
        fs::create_directories(root / "tools");
        // The recursive copy creates data itself but not its parent, so app must exist first.
        fs::create_directories(root / "app");
        fs::copy(test_support::SampleDataFolder(), root / "app" / "data", fs::copy_options::recursive);
        // A real copy of the program, so that its own folder carries the unusual name when it
        // looks for data without --data.
        fs::copy_file(test_support::ToolPath("dictlookup"), root / "tools" / "dictlookup");
        const fs::path data = root / "app" / "data";

        for (const auto& [command, argument, expected] :
             std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"page", "010", reference.page}, {"article", "8", reference.article}, {"prefix", "a", reference.prefix}}) {
            SCOPED_TRACE(command);
            const auto given = Tool("dictlookup", {"--data", data.string(), command, argument});
            EXPECT_EQ(given.exit_code, 0) << given.err;
            EXPECT_EQ(given.err, "");
            EXPECT_EQ(given.out, expected);
            // Without --data: the data beside the program's own (unusual) folder.
            const auto beside = test_support::Run({(root / "tools" / "dictlookup").string(), command, argument});
            EXPECT_EQ(beside.exit_code, 0) << beside.err;
            EXPECT_EQ(beside.out, expected);
        }

        // zipcat takes the archive's path, full or relative, as it stands.
        const fs::path archive = data / "page" / "010.cd";
        // In the second case the path is plain ASCII and the unusual name is only in the working
        // folder. Output must be the same either way.
        for (const auto& [path, working_dir] : std::vector<std::pair<std::string, fs::path>>{
                 {archive.string(), {}}, {"010.cd", data / "page"}}) {
            SCOPED_TRACE(path);
            const auto entry = Tool("zipcat", {"-P", kPassword, path}, working_dir);
            EXPECT_EQ(entry.exit_code, 0) << entry.err;
            EXPECT_EQ(entry.err, "");
            EXPECT_EQ(entry.out, reference.archive_entry);
            // No password is given: the kind of an archive can be told without opening an entry.
            const auto kind = Tool("zipcat", {"--kind", path}, working_dir);
            EXPECT_EQ(kind.exit_code, 0) << kind.err;
            EXPECT_EQ(kind.out, "ZIP\t1\t0\n");
        }
        // A password list under the folder, too.
        test_support::WriteFile(dir / name.bytes / (name.bytes + ".txt"), "wrong\n" + kPassword + "\n");
        const auto listed =
            Tool("zipcat", {"--password-file", (dir / name.bytes / (name.bytes + ".txt")).string(), archive.string()});
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_EQ(listed.out, reference.archive_entry);

        // A message names the file as UTF-8, bytes that are not UTF-8 escaped:
        // the archive's name part, and its full path in zipcat's own words.
        const fs::path shown_folder = dir.Path() / name.shown / name.shown;
        test_support::WriteFile(root / (name.bytes + ".cd"), "this is no archive at all");
        const auto refused = Tool("zipcat", {(root / (name.bytes + ".cd")).string()});
        EXPECT_EQ(refused.exit_code, 1);
        // Standard error is compared whole, so one stray byte of the raw name or any extra line
        // fails.
        EXPECT_EQ(refused.err, "zipcat: " + (shown_folder / (name.shown + ".cd")).string() +
                                   ": Invalid or unsupported archive type for this operation (25242)\n");
        const auto missing = Tool("zipcat", {"-P", kPassword, archive.string(), "nothere.rtf"});
        EXPECT_EQ(missing.exit_code, 1);
        EXPECT_EQ(missing.err, "zipcat: " + (shown_folder / "app" / "data" / "page" / "010.cd").string() +
                                   ": no entry matches nothere.rtf\n");
        // The progress line gives the entry's name joined to the archive's folder, which is why it
        // ends in 010.rtf and not 010.cd. Other events share standard error, so this is searched
        // for, not compared whole.
        const auto events = Tool("zipcat", {"--events", "-P", kPassword, archive.string()});
        EXPECT_EQ(events.exit_code, 0) << events.err;
        EXPECT_NE(events.err.find("OnProgress\t" + (shown_folder / "app" / "data" / "page" / "010.rtf").string() +
                                  "\t100\n"),
                  std::string::npos)
            << events.err;
        // The message must name the file that was looked for, so the article number appears as
        // term/999.txt under the shown folder.
        const auto no_article = Tool("dictlookup", {"--data", data.string(), "article", "999"});
        EXPECT_EQ(no_article.exit_code, 1);
        EXPECT_NE(no_article.err.find((shown_folder / "app" / "data" / "term" / "999.txt").string()), std::string::npos)
            << no_article.err;
    }
}

}  // namespace
