// The dictionary unpacked under any folder name: a path is the system's bytes,
// so the index load, the page listing, the page viewer (detection and the
// archive walk), the term articles and the reader's names see the same files
// under a Cyrillic, Greek or Japanese folder, under bytes that are not UTF-8,
// under blanks and under a name of 200 bytes as under a plain ASCII one. The
// data is a complete folder compiled by mkdata --sample; what is read from
// an ASCII path is the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/document_view.h"
#include "dictionary/index_loader.h"
#include "dictionary/index_tables.h"
#include "dictionary/page_viewer.h"
#include "dictionary/search_hits.h"
#include "dictionary/settings.h"
#include "dictionary/unzip_page_extractor.h"
#include "tests/support/test_support.h"
#include "unzip/AwkMain.h"
#include "unzip/UnZIP.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"
#include "platform/memory_stream.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
    std::size_t terms = 0, words = 0;
    std::string last_headword, last_article_number;
    std::vector<std::string> listing;
    std::u16string first_page, article;
    std::string current_page;
};

// Everything the window reads at start-up and on its first look-ups, from the
// data folder (with its trailing "/", as DataRoot + "data/" has it).
Seen ReadThrough(const std::string& data_folder) {
    Seen seen;
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::LoadIndexTables(data_folder, terms, words);
    seen.terms = terms.RowCount();
    seen.words = words.RowCount();
    seen.last_headword = std::string(words.CellAt(words.RowCount() - 1, dictionary::WordTable::kHeadword));
    seen.last_article_number = std::string(terms.CellAt(terms.RowCount() - 1, dictionary::TermTable::kArticleNumber));

    dictionary::UnZipPageExtractor extractor(dictionary::kDefaultArchivePassword);
    dictionary::DocumentView page_view, article_view;
    dictionary::PageViewer viewer(extractor, page_view, data_folder);
    viewer.ListPages();
    seen.listing = viewer.Listing();
    viewer.ShowPage(dictionary::kFirstPage);
    seen.first_page = page_view.Text();
    seen.current_page = viewer.CurrentPage();

    dictionary::SearchHits hits(viewer, page_view, article_view, data_folder);
    hits.ShowArticle(seen.last_article_number);
    seen.article = article_view.Text();
    return seen;
}

class UnusualFolders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reference_ = ReadThrough(test_support::SampleDataFolder().string() + "/"); }
    static Seen reference_;
};
Seen UnusualFolders::reference_;

TEST_F(UnusualFolders, TheReferenceHasTextEverywhere) {
    EXPECT_GT(reference_.terms, 100u);
    EXPECT_GT(reference_.words, 100u);
    EXPECT_GT(reference_.listing.size(), 20u);
    EXPECT_GT(reference_.first_page.size(), 100u) << "the first page shows text";
    EXPECT_GT(reference_.article.size(), 3u);
}

TEST_F(UnusualFolders, IndexPagesAndArticlesReadAsFromAnAsciiFolder) {
    for (const test_support::FolderName& name : test_support::UnusualFolderNames()) {
        SCOPED_TRACE(name.description);
        test_support::TempDir dir;
        // Two levels of the name: the user's folder and the unpacked program's.
        const fs::path root = dir / name.bytes / name.bytes;
        fs::create_directories(root);
        fs::copy(test_support::SampleDataFolder(), root / "data", fs::copy_options::recursive);

        const Seen seen = ReadThrough((root / "data").string() + "/");
        EXPECT_EQ(seen.terms, reference_.terms);
        EXPECT_EQ(seen.words, reference_.words);
        EXPECT_EQ(seen.last_headword, reference_.last_headword);
        EXPECT_EQ(seen.listing, reference_.listing);
        EXPECT_EQ(seen.current_page, "010.cd");
        EXPECT_EQ(seen.first_page, reference_.first_page) << "the first page is blank or differs";
        EXPECT_EQ(seen.article, reference_.article);
    }
}

// Detection opens the path as it stands; its extension test and the names
// the reader reports are those bytes.
TEST_F(UnusualFolders, DetectionAndTheReadersNames) {
    for (const test_support::FolderName& name : test_support::UnusualFolderNames()) {
        SCOPED_TRACE(name.description);
        test_support::TempDir dir;
        const fs::path folder = dir / name.bytes;
        fs::create_directories(folder);
        fs::copy_file(test_support::SampleDataFolder() / "page" / "010.cd", folder / "010.cd");
        // No signature: the kind comes from the extension alone.
        test_support::WriteFile(folder / (name.bytes + ".uue"), "begin 644 x\nno signature here\n");
        test_support::WriteFile(folder / (name.bytes + ".txt"), "begin 644 x\nno signature here\n");

        unzip::TUnZIP component;
        std::vector<std::string> error_names;
        component.SetOnError([&](unzip::TZipCommon&, const std::string& FN, const std::string&, const std::string&,
                                 std::int32_t) { error_names.push_back(FN); });

        const std::string archive = (folder / "010.cd").string();
        component.SetArchiveFile(archive);
        EXPECT_EQ(component.ArcType(), unzip::atZIP);
        EXPECT_EQ(component.ArchiveFile(), unzip::ToBackslashes(archive)) << "the reader's form keeps every byte";
        EXPECT_EQ(component.ArchiveSystemPath(), archive);

        component.SetArchiveFile((folder / (name.bytes + ".uue")).string());
        EXPECT_EQ(component.ArcType(), unzip::atUUE);
        component.SetArchiveFile((folder / (name.bytes + ".txt")).string());
        EXPECT_EQ(component.ArcType(), unzip::atUnknown);

        // Not a ZIP: the walk refuses it by the archive's name, bytes unchanged.
        platform::MemoryStream stream(1 << 20);
        component.ExtractToStream("x", &stream);
        ASSERT_EQ(error_names.size(), 1u);
        EXPECT_EQ(error_names[0], unzip::ToBackslashes((folder / (name.bytes + ".txt")).string()));

        // The page's entry, extracted from under the folder.
        component.SetArchiveFile(archive);
        component.SetPasswords({dictionary::kDefaultArchivePassword});
        component.ExtractToStream("010.rtf", &stream);
        EXPECT_EQ(error_names.size(), 1u) << "no failure extracting the page";
        EXPECT_GT(stream.Size(), 100u);
    }
}

}  // namespace
