/*
 * Follows a double click in a result list to the text it selects. The click picks one item of the
 * list, opens the page or term article that the item names unless it is already shown, and then
 * looks for the item's word in the view as an entry of its own. Pages go through a real PageViewer
 * with a fake extractor, while articles are real files in a temporary folder. The number of the
 * current article is kept even when its file fails, which decides whether a later click tries the
 * file again. The last test checks the plain document view's own loading from a file.
 */
#include "dictionary/search_hits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dictionary/document_view.h"
#include "platform/byte_file.h"
#include "tests/dictionary/fake_page_extractor.h"
#include "tests/dictionary/fake_rich_text_view.h"
#include "tests/support/test_support.h"

namespace {

using dictionary::ChosenItem;
using dictionary::CrosswordHit;
using dictionary::PrefixHit;
using dictionary::TermHit;
using test_support::FakeExtractor;
using test_support::FakeRichTextView;

TEST(ChosenItem, IsTheLastSelectedItemOrItemZero) {
    struct Case {
        const char* description;
        std::size_t count;
        std::vector<std::size_t> selected;
        std::optional<std::size_t> expected;
    };
    // With {2, 0} selected the answer is 2: the highest position counts, not the order in which
    // items were selected. Positions at or past the count are dropped first, so {7} in a list of
    // three falls back to item 0, and an empty list has no answer at all.
    const std::vector<Case> cases = {
        {"empty list", 0, {}, std::nullopt},
        {"empty list with a stale selection", 0, {0}, std::nullopt},
        {"nothing selected", 3, {}, 0},
        {"one selected", 3, {1}, 1},
        {"several selected: the last in list order", 3, {2, 0}, 2},
        {"a selection past the end is no selection", 3, {7}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenItem(c.count, c.selected), c.expected) << c.description;
}

// A data folder with three pages and two term articles.
struct Fixture {
    // The order of the members matters: the root is taken from the folder, the viewer needs the
    // root and both page fakes, and the hits need the viewer.
    test_support::TempDir dir;
    FakeExtractor extractor;
    FakeRichTextView page_view;
    // The starting text does not count as a load, so LoadCount is 0 until an article is really
    // read.
    FakeRichTextView article_view{"old article\n"};
    std::string root = dir.Path().string() + "/";
    dictionary::PageViewer pages{extractor, page_view, root + "data/"};
    dictionary::SearchHits hits{pages, page_view, article_view, root + "data/"};
    int panel_shown = 0;

    Fixture() {
        // The texts hold the word inside other words and in mid-line before its own entry.
        // "abstract: not act" and its line end take 18 characters, so the entry "act" starts at
        // 18, and "actor" after it is a further decoy.
        extractor.pages[root + "data/page/010.cd"] = "abstract: not act\nact: deed\nactor: one who acts\n";
        extractor.pages[root + "data/page/030.cd"] = "kot\ncattle: cows\ncat: a pet\n";
        test_support::WriteFile(dir / "data/term/7.txt", "see CAT and DOG\nCAT: a pet\nDOG: another pet\n");
        pages.SetListing({"010.cd", "030.cd"});
        // Each test thus begins with 010.cd shown and one load and one extraction already counted.
        pages.ShowPage("010.cd");
    }
    std::function<void()> ShowPanel() {
        // The callback holds a pointer to this fixture, so it must not be used after the fixture
        // is gone.
        return [this] { ++panel_shown; };
    }
};

TEST(SearchHits, PrefixHitOpensItsPageAndSelectsTheHeadwordsEntry) {
    Fixture f;
    const std::vector<PrefixHit> hits = {{0, "ACT", "010"}, {1, "CAT", "030"}};
    f.hits.PrefixHitDblClick(hits, {1});
    EXPECT_EQ(f.pages.CurrentPage(), "030.cd");
    EXPECT_EQ(f.page_view.SelStart(), 17);  // "cat: a pet", not inside "cattle"
    EXPECT_EQ(f.page_view.Selected(), "cat");
    // The search text keeps the capitals of the hit, although the match in the page is in lower
    // case.
    EXPECT_EQ(f.hits.PageFindText(), "CAT");
}

TEST(SearchHits, PrefixHitOnThePageShownDoesNotReloadIt) {
    Fixture f;
    const std::vector<PrefixHit> hits = {{0, "ACT", "010"}};
    ASSERT_EQ(f.page_view.LoadCount(), 1);
    // Nothing is selected, so the click falls back to item 0.
    f.hits.PrefixHitDblClick(hits, {});
    EXPECT_EQ(f.page_view.LoadCount(), 1);
    EXPECT_EQ(f.extractor.entries.size(), 1u);
    EXPECT_EQ(f.page_view.SelStart(), 18);
    EXPECT_EQ(f.page_view.SelLength(), 3);
}

TEST(SearchHits, CrosswordHitLooksUpTheHeadwordNotTheCrosswordForm) {
    Fixture f;
    // Page 030 holds both words: "kot" at 0 and the entry "cat" at 17. Searching for the wrong
    // field would therefore still find something, but select "kot".
    const std::vector<CrosswordHit> hits = {{5, "KOT", "030", "CAT"}};
    f.hits.CrosswordHitDblClick(hits, {0});
    EXPECT_EQ(f.pages.CurrentPage(), "030.cd");
    EXPECT_EQ(f.page_view.Selected(), "cat");
}

TEST(SearchHits, HitOnAPageThatFailsSelectsNothing) {
    Fixture f;
    // No page is registered for 040, so the click leads to an empty text in which there is nothing
    // to find.
    const std::vector<PrefixHit> hits = {{0, "DOG", "040"}};
    f.hits.PrefixHitDblClick(hits, {0});
    EXPECT_EQ(f.pages.CurrentPage(), "040.cd");
    EXPECT_EQ(f.page_view.Text(), "");
    EXPECT_EQ(f.page_view.SelLength(), 0);
}

TEST(SearchHits, DoubleClickOnAnEmptyListDoesNothing) {
    Fixture f;
    f.hits.PrefixHitDblClick({}, {});
    f.hits.CrosswordHitDblClick({}, {});
    f.hits.TermHitDblClick({}, {}, f.ShowPanel());
    EXPECT_EQ(f.pages.CurrentPage(), "010.cd");
    EXPECT_EQ(f.page_view.LoadCount(), 1);
    // Even the panel stays hidden: with no item chosen, the click ends before the callback.
    EXPECT_EQ(f.panel_shown, 0);
    EXPECT_EQ(f.hits.CurrentArticle(), "");
}

TEST(SearchHits, PageHitDuringAnExtractionIsIgnored) {
    Fixture f;
    const std::vector<PrefixHit> hits = {{1, "CAT", "030"}};
    // Set after the fixture has opened its first page, so it runs only within the ShowPage below.
    // The viewer refuses the nested click's page, and the click must then stop before it stores a
    // search text or touches the selection.
    f.extractor.during_extraction = [&] { f.hits.PrefixHitDblClick(hits, {0}); };
    f.pages.ShowPage("010.cd");
    EXPECT_EQ(f.extractor.deepest, 1);
    EXPECT_EQ(f.pages.CurrentPage(), "010.cd");
    EXPECT_EQ(f.hits.PageFindText(), "");
}

TEST(SearchHits, TwoTermsOfOneArticleLoadItOnceAndSelectTheSecondTerm) {
    Fixture f;
    const std::vector<TermHit> hits = {{0, "CAT", "7"}, {1, "DOG", "7"}};
    f.hits.TermHitDblClick(hits, {0}, f.ShowPanel());
    EXPECT_EQ(f.article_view.LoadCount(), 1);
    EXPECT_EQ(f.article_view.SelStart(), 16);  // "CAT: a pet", not "see CAT"
    f.hits.TermHitDblClick(hits, {1}, f.ShowPanel());
    // The article number is unchanged, so the file is not read again, but the search runs anew and
    // moves on to the second term.
    EXPECT_EQ(f.article_view.LoadCount(), 1);
    EXPECT_EQ(f.article_view.SelStart(), 27);
    EXPECT_EQ(f.article_view.Selected(), "DOG");
    EXPECT_EQ(f.hits.CurrentArticle(), "7");
    EXPECT_EQ(f.hits.ArticleFindText(), "DOG");
    // The panel is shown on each click, whether or not the article had to be loaded.
    EXPECT_EQ(f.panel_shown, 2);
}

TEST(SearchHits, MissingArticleFailsOnceThenSearchesTheOldText) {
    Fixture f;
    const std::vector<TermHit> hits = {{0, "OLD", "99"}};
    EXPECT_THROW(f.hits.TermHitDblClick(hits, {0}, f.ShowPanel()), platform::EInOutError);
    // The panel is shown before the article is read, so it is already open when the failure
    // arrives.
    EXPECT_EQ(f.panel_shown, 1);
    // The number is stored although its file failed; this is what keeps the next click from trying
    // the file again.
    EXPECT_EQ(f.hits.CurrentArticle(), "99");
    EXPECT_EQ(f.article_view.Text(), "old article\n");
    // The same number is not tried again; the old text is searched.
    EXPECT_NO_THROW(f.hits.TermHitDblClick(hits, {0}, f.ShowPanel()));
    EXPECT_EQ(f.article_view.Selected(), "old");
}

TEST(SearchHits, ArticleNumberThatIsAPathNamesNoFile) {
    Fixture f;
    test_support::WriteFile(f.dir / "data/secret.txt", "outside the term folder");
    // "../term/7" would lead back to the existing article 7.txt and is refused all the same: the
    // form of the number decides, not where the path ends. One fixture serves all three because
    // each number differs from the one before and so counts as a new article.
    for (const char* number : {"../secret", "../term/7", "..\\secret"}) {
        const std::vector<TermHit> hits = {{0, "CAT", number}};
        EXPECT_THROW(f.hits.TermHitDblClick(hits, {0}, f.ShowPanel()), platform::EInOutError) << number;
        EXPECT_EQ(f.hits.CurrentArticle(), number);
        EXPECT_EQ(f.article_view.Text(), "old article\n");
    }
}

TEST(SearchHits, EmptyArticleNumberNamesAMissingFile) {
    Fixture f;
    const std::vector<TermHit> hits = {{0, "CAT", ""}};
    // CurrentArticle starts empty, so an empty number loads nothing at all.
    EXPECT_NO_THROW(f.hits.TermHitDblClick(hits, {0}, f.ShowPanel()));
    EXPECT_EQ(f.article_view.LoadCount(), 0);
    // Once another article is current, the empty number is a change like any other, so a file is
    // looked for and the failure appears.
    f.hits.ShowArticle("7");
    EXPECT_THROW(f.hits.ShowArticle(""), platform::EInOutError);
}

// An article file that is no readable article fails at once with its path
// and the reason, leaves the view's text alone and names the failed number,
// so the same term does not try it again.
TEST(SearchHits, HostileArticleFilesFailAtOnceAndKeepTheOldText) {
    struct Case {
        const char* description;
        // ASSERT_EQ leaves the enclosing function with a plain return, so a maker that uses it has
        // to return void. It ends only the maker, not the test.
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO nobody writes to", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "a folder, not a file"},
        {"a file beyond the bound (sparse)",
         [](const std::filesystem::path& p) {
             test_support::WriteFile(p, "");
             // Growing the empty file sets its size without writing 16 MiB of data. One byte over
             // the bound is enough to be refused; the test below covers the exact bound.
             std::filesystem::resize_file(p, dictionary::kMaxTermArticleBytes + 1);
         },
         "larger than 16 MiB"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Fixture f;
        const std::string number = std::to_string(100 + n++);
        const std::filesystem::path path = f.dir / "data" / "term" / (number + ".txt");
        c.make(path);
        const std::vector<TermHit> hits = {{0, "OLD", number}};
        try {
            f.hits.TermHitDblClick(hits, {0}, f.ShowPanel());
            ADD_FAILURE() << "no failure reported";
        } catch (const platform::EInOutError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("Cannot open file"), std::string::npos) << text;
            EXPECT_NE(text.find(path.string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
        EXPECT_EQ(f.panel_shown, 1);
        EXPECT_EQ(f.hits.CurrentArticle(), number);
        EXPECT_EQ(f.article_view.Text(), "old article\n");
        EXPECT_EQ(f.article_view.LoadCount(), 0);
        // The number is already current, so this click does not go near the file and searches the
        // text still in the view.
        EXPECT_NO_THROW(f.hits.TermHitDblClick(hits, {0}, f.ShowPanel()));
        EXPECT_EQ(f.article_view.Selected(), "old");
    }
}

TEST(SearchHits, AnArticleAtItsBoundIsShown) {
    Fixture f;
    // "FAR: away" has 9 characters, so the article is exactly as long as the bound allows. The
    // term stands at the very end, so a text cut short on the way would make the search miss it.
    std::string article(dictionary::kMaxTermArticleBytes - 9, ' ');
    article += "FAR: away";
    test_support::WriteFile(f.dir / "data/term/8.txt", article);
    f.hits.TermHitDblClick({{0, "FAR", "8"}}, {0}, f.ShowPanel());
    EXPECT_EQ(f.article_view.TextLength(), static_cast<int>(dictionary::kMaxTermArticleBytes));
    EXPECT_EQ(f.article_view.Selected(), "FAR");
}

// The plain document view reads files by the page view's rules: a FIFO or a
// file past the page's bound raises and leaves its text as it was.
TEST(DocumentView, LoadFromFileRefusesWhatIsNoPageAndKeepsItsText) {
    test_support::TempDir dir;
    const std::filesystem::path fifo = dir / "fifo.txt", big = dir / "big.txt", good = dir / "good.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test_support::WriteFile(big, "");
    // One byte past the limit for pages, which is also the limit the viewer hands to the
    // extractor.
    std::filesystem::resize_file(big, dictionary::kPageStreamLimit + 1);
    test_support::WriteFile(good, "a page\n");
    dictionary::DocumentView view;
    view.LoadFromFile(good.string());
    // The 7 characters of "a page\n" are what both refused loads below must leave in place.
    ASSERT_EQ(view.TextLength(), 7);
    for (const std::filesystem::path& path : {fifo, big}) {
        EXPECT_THROW(view.LoadFromFile(path.string()), platform::EInOutError) << path;
        EXPECT_EQ(view.TextLength(), 7) << path;
    }
}

}  // namespace
