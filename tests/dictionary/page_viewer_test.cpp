/*
 * Checks how page requests turn into extractions and loaded text, using a fake extractor that
 * records its calls and a fake view that counts its loads. A request names an archive in the page
 * folder; the viewer makes it current, has its entry extracted and loads the result into the view.
 * Stepping back and forth depends on the listing and the current page together, so the tests set
 * the listing first. Requests made while an extraction is running are refused, also when they come
 * from inside it. The last tests cover the folder listing and the names that are accepted as page
 * files.
 */
#include "dictionary/page_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/memory_stream.h"
#include "tests/dictionary/fake_page_extractor.h"
#include "tests/dictionary/fake_rich_text_view.h"
#include "tests/support/test_support.h"

namespace {

using dictionary::PageViewer;
using test_support::FakeExtractor;
using test_support::FakeRichTextView;

const std::string kRoot = "root/";
// The path the viewer is expected to build from its data folder and a file name, written out here
// separately so that a change in the viewer's rule shows up.
std::string Archive(const std::string& file) { return kRoot + "data/page/" + file; }

// The viewer is declared last because members are built in order and it is given the other two.
// Tests change the fakes after construction and the viewer sees it, so it works on these very
// objects.
struct Fixture {
    FakeExtractor extractor;
    FakeRichTextView view;
    PageViewer viewer{extractor, view, kRoot + "data/"};
    Fixture(std::vector<std::string> listing) {
        // Every listed file gets a page whose text names it, so the view's text shows which
        // archive was loaded. The loop has to come before the listing is moved away.
        for (const std::string& file : listing) extractor.pages[Archive(file)] = "page " + file;
        viewer.SetListing(std::move(listing));
    }
};

TEST(PageViewer, ShowPageExtractsTheEntryOfTheArchiveIntoAFreshLimitedStream) {
    Fixture f({"010.cd", "260.cd"});
    // Old text and a caret away from 0 make it visible that the load replaces the one and resets
    // the other.
    f.view.SetText("old page");
    f.view.SetSelStart(3);
    EXPECT_TRUE(f.viewer.ShowPage("260.cd"));
    EXPECT_EQ(f.viewer.CurrentPage(), "260.cd");
    EXPECT_EQ(f.extractor.archives, std::vector<std::string>{Archive("260.cd")});
    EXPECT_EQ(f.extractor.entries, std::vector<std::string>{"260.rtf"});
    EXPECT_EQ(f.extractor.last_limit, dictionary::kPageStreamLimit);
    EXPECT_EQ(f.view.Text(), "page 260.cd");
    EXPECT_EQ(f.view.SelStart(), 0);
}

TEST(PageViewer, EveryRequestRunsAFreshDetectionAndReloads) {
    Fixture f({"010.cd"});
    f.viewer.ShowPage("010.cd");
    f.view.SetSelStart(4);
    f.viewer.ShowPage("010.cd");
    EXPECT_EQ(f.extractor.archives, (std::vector<std::string>{Archive("010.cd"), Archive("010.cd")}));
    EXPECT_EQ(f.view.LoadCount(), 2);
    EXPECT_EQ(f.view.SelStart(), 0);  // a letter button for the page shown puts the view back at the top
}

TEST(PageViewer, AMissingArchiveShowsAnEmptyPageAndIsStillCurrent) {
    Fixture f({"010.cd"});
    f.viewer.ShowPage("010.cd");
    // No page is registered for this archive. The request still counts as served, so the result is
    // true and the old text is gone.
    EXPECT_TRUE(f.viewer.ShowPage("040.cd"));
    EXPECT_EQ(f.viewer.CurrentPage(), "040.cd");
    EXPECT_EQ(f.view.Text(), "");
}

TEST(PageViewer, TheSearchFormSkipsThePageShown) {
    Fixture f({"010.cd", "020.cd"});
    f.viewer.ShowPage("010.cd");
    // A code is the file name without ".cd". False here means that nothing was done because the
    // page is already shown; ShowPage with the same name would load it again.
    EXPECT_FALSE(f.viewer.ShowPageOfCode("010"));
    EXPECT_EQ(f.view.LoadCount(), 1);
    EXPECT_TRUE(f.viewer.ShowPageOfCode("020"));
    EXPECT_EQ(f.viewer.CurrentPage(), "020.cd");
    EXPECT_EQ(f.view.LoadCount(), 2);
}

TEST(PageViewer, PreviousAndNextStayInsideTheListing) {
    struct Case {
        const char* description;
        std::vector<std::string> listing;
        std::string current;
        std::string previous, next;
    };
    // A current page that is not found counts as the first item: previous gives item 0 and next
    // item 1. At either end the step stays on the same item and reloads it. With equal names the
    // last one counts: 020.cd matches items 1 and 2, item 2 is taken, so previous is 020.cd and
    // next 030.cd; taking item 1 would give 010.cd and 020.CD.
    const std::vector<Case> cases = {
        {"middle", {"010.cd", "020.cd", "030.cd"}, "020.cd", "010.cd", "030.cd"},
        {"first item: previous reloads it", {"010.cd", "020.cd", "030.cd"}, "010.cd", "010.cd", "020.cd"},
        {"last item: next reloads it", {"010.cd", "020.cd", "030.cd"}, "030.cd", "020.cd", "030.cd"},
        {"not in the listing", {"010.cd", "020.cd", "030.cd"}, "040.cd", "010.cd", "020.cd"},
        {"nothing shown yet", {"010.cd", "020.cd", "030.cd"}, "", "010.cd", "020.cd"},
        {"letter case of the listing ignored", {"010.CD", "020.CD", "030.CD"}, "020.cd", "010.CD", "030.CD"},
        {"sokr last: next reloads it", {"010.cd", "260.cd", "sokr.cd"}, "sokr.cd", "260.cd", "sokr.cd"},
        {"the last equal item wins", {"010.cd", "020.cd", "020.CD", "030.cd"}, "020.cd", "020.cd", "030.cd"},
        {"one item", {"010.cd"}, "010.cd", "010.cd", "010.cd"},
        {"two items, from the first", {"010.cd", "020.cd"}, "010.cd", "010.cd", "020.cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        {
            // Each direction gets its own fixture, since a step changes the current page and the
            // other step would start from the wrong place.
            Fixture f(c.listing);
            if (!c.current.empty()) f.viewer.ShowPage(c.current);
            EXPECT_TRUE(f.viewer.PreviousPage());
            EXPECT_EQ(f.viewer.CurrentPage(), c.previous);
            EXPECT_EQ(f.view.Text(), "page " + c.previous);
        }
        {
            Fixture f(c.listing);
            if (!c.current.empty()) f.viewer.ShowPage(c.current);
            EXPECT_TRUE(f.viewer.NextPage());
            EXPECT_EQ(f.viewer.CurrentPage(), c.next);
        }
    }
}

TEST(PageViewer, PreviousAndNextDoNothingOnAnEmptyListing) {
    Fixture f({});
    f.viewer.ShowPage("010.cd");
    EXPECT_FALSE(f.viewer.PreviousPage());
    EXPECT_FALSE(f.viewer.NextPage());
    // The single extraction is the one from ShowPage; neither step added another.
    EXPECT_EQ(f.extractor.entries.size(), 1u);
}

TEST(PageViewer, ARequestDuringAnExtractionNeverStartsASecondOne) {
    Fixture f({"010.cd", "020.cd", "030.cd"});
    std::vector<bool> accepted;
    // Runs in the middle of the extraction of 020.cd and tries every way of asking for a page.
    // Each must be refused at once and not kept for later, which is why 020.cd is still current at
    // the end.
    f.extractor.during_extraction = [&] {
        accepted.push_back(f.viewer.ShowPage("030.cd"));
        accepted.push_back(f.viewer.NextPage());
        accepted.push_back(f.viewer.PreviousPage());
        accepted.push_back(f.viewer.ShowPageOfCode("030"));
        EXPECT_TRUE(f.viewer.Extracting());
    };
    f.viewer.ShowPage("020.cd");
    EXPECT_EQ(accepted, std::vector<bool>(4, false));
    EXPECT_EQ(f.extractor.deepest, 1);
    EXPECT_EQ(f.viewer.CurrentPage(), "020.cd");
    EXPECT_EQ(f.view.Text(), "page 020.cd");
    EXPECT_FALSE(f.viewer.Extracting());
    // Once the extraction is over, requests are served again.
    f.extractor.during_extraction = nullptr;
    EXPECT_TRUE(f.viewer.NextPage());
    EXPECT_EQ(f.viewer.CurrentPage(), "030.cd");
}

TEST(PageViewer, AFailureInsideTheExtractionEndsTheGuard) {
    Fixture f({"010.cd"});
    // The exception leaves ShowPage from the middle of the extraction. If the busy mark were not
    // taken back on that way out, every later request would be refused.
    f.extractor.during_extraction = [] { throw std::runtime_error("reader failure"); };
    EXPECT_THROW(f.viewer.ShowPage("010.cd"), std::runtime_error);
    EXPECT_FALSE(f.viewer.Extracting());
    f.extractor.during_extraction = nullptr;
    EXPECT_TRUE(f.viewer.ShowPage("010.cd"));
}

TEST(PageViewer, EntryNameDropsTheLastThreeCharacters) {
    // The last three characters go whatever they are, and the new ending is in lower case even for
    // "010.CD". A name shorter than three characters leaves just the ending.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"010.cd", "010.rtf"}, {"sokr.cd", "sokr.rtf"}, {"010.CD", "010.rtf"}, {"ab", ".rtf"}, {"", ".rtf"}};
    for (const auto& [file, entry] : cases) EXPECT_EQ(dictionary::EntryNameOf(file), entry) << file;
}

// The hidden file and the subfolder are left out, although the folder's name ends like a page.
// "Readme" comes after "b.cd" because case is ignored; by byte value the capital R would come
// first.
TEST(PageViewer, ListingHoldsOrdinaryFilesSortedWithCaseIgnored) {
    test_support::TempDir dir;
    for (const char* name : {"sokr.cd", "020.cd", "010.CD", "Readme", ".hidden", "b.cd"}) test_support::WriteFile(dir / name, "x");
    std::filesystem::create_directory(dir / "sub.cd");
    EXPECT_EQ(dictionary::ListPageFolder(dir.Path().string()),
              (std::vector<std::string>{"010.CD", "020.cd", "b.cd", "Readme", "sokr.cd"}));
}

TEST(PageViewer, AMissingPageFolderFailsAndLeavesTheListingEmpty) {
    test_support::TempDir dir;
    FakeExtractor extractor;
    FakeRichTextView view;
    PageViewer viewer(extractor, view, dir.Path().string() + "/");
    // The old listing must not survive the failure, or stepping would go on through files of a
    // folder that could not be read.
    viewer.SetListing({"stale.cd"});
    EXPECT_THROW(viewer.ListPages(), platform::EInOutError);
    EXPECT_TRUE(viewer.Listing().empty());
    EXPECT_FALSE(viewer.NextPage());
}

}  // namespace

namespace {

TEST(PageViewer, ANameThatIsNotAPlainFileNameShowsAnEmptyPage) {
    // The explicit length 6 keeps the NUL inside the name; without it the string would end after
    // "01".
    const std::vector<std::string> names = {"../010.cd", "sub/010.cd", "..\\010.cd", std::string("01\0.cd", 6), "..", ""};
    for (const std::string& name : names) {
        Fixture f({"010.cd"});
        f.extractor.pages[kRoot + "data/010.cd"] = "outside the page folder";
        f.viewer.ShowPage("010.cd");
        EXPECT_TRUE(f.viewer.ShowPage(name));
        EXPECT_EQ(f.viewer.CurrentPage(), name);
        // The one archive is 010.cd, opened just before. A refused name still becomes the current
        // page, and the view is emptied as for a missing archive.
        EXPECT_EQ(f.extractor.archives.size(), 1u) << name;  // no extraction for it
        EXPECT_EQ(f.view.Text(), "");
    }
}

TEST(PageViewer, PlainFileNames) {
    // Dots rule a name out only when it is exactly "." or "..", so "..cd" is accepted. Both kinds
    // of slash are refused, on any platform.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"010.cd", true}, {"sokr.cd", true}, {".cd", true}, {"..cd", true}, {"a b.cd", true},
        {"", false},      {".", false},      {"..", false}, {"a/b", false}, {"a\\b", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(dictionary::IsPlainFileName(name), plain) << name;
}

}  // namespace
