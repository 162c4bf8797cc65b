// Faults of the byte file under the archive reader, injected through the
// byte file's test hook: a read that fails or comes up short at each read of
// the walk in turn, a seek that fails at each seek in turn, the archive gone
// or cut short between detection and the walk, and a read failure during
// detection. The walk absorbs every one of them: ExtractToStream returns
// normally, OnDeactivate fires once whenever the walk had opened the archive,
// the stream is rewound and holds at most a prefix of the entry, and no file
// handle is left open. Detection, by contrast, lets a read failure through to
// whoever assigned ArchiveFile, after closing the file; the page viewer then
// passes it on and is ready for the next page.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/page_viewer.h"
#include "dictionary/unzip_page_extractor.h"
#include "tests/dictionary/fake_rich_text_view.h"
#include "tests/reliability/extraction.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ByteFileOp;
using reliability::Extract;
using reliability::ExtractOptions;

constexpr const char* kPagePassword = "73064918250462839157";

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// About 200 KB of words, so that the entry takes several 32 KB refills.
std::string PageText() {
    std::string text = "{\\rtf1\\ansi ";
    unsigned seed = 12345;
    while (text.size() < 200000) {
        seed = seed * 1103515245u + 12345u;
        const int length = 2 + static_cast<int>((seed >> 16) % 9);
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
        text += (seed >> 24) % 11 == 0 ? "\\par\r\n" : " ";
    }
    return text + "}";
}

class ByteFaults : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        REQUIRE_COMMAND("zip");
        text_ = PageText();
        test_support::WriteFile(dir_ / "010.rtf", text_);
        test_support::Shell(std::string("zip -q ") + GetParam() + " -P " + kPagePassword + " 010.cd 010.rtf",
                            dir_.Path());
        archive_ = (dir_ / "010.cd").string();
        fs::remove(dir_ / "010.rtf");
    }

    ExtractOptions Options() const {
        ExtractOptions options;
        options.entry = "010.rtf";
        options.passwords = {kPagePassword};
        return options;
    }

    // How often the walk (after detection) calls op.
    int WalkCalls(ByteFileOp op) {
        int calls = 0;
        bool walking = false;
        ExtractOptions options = Options();
        options.between = [&] { walking = true; };
        options.faults = [&](ByteFileOp seen, const std::string&, std::size_t&) {
            if (walking && seen == op) ++calls;
            return 0;
        };
        const auto got = Extract(archive_, options);
        EXPECT_TRUE(got.crc_pass);
        EXPECT_EQ(got.stream_size, text_.size());
        return calls;
    }

    // What holds for every absorbed fault.
    void CheckAbsorbed(const reliability::Extraction& got, const std::string& what) {
        EXPECT_FALSE(got.escaped) << what << ": " << got.escaped_text;
        EXPECT_EQ(got.deactivated, 1) << what;
        EXPECT_LE(got.activated, 1) << what;
        EXPECT_EQ(got.stream_position, 0u) << what;
        EXPECT_LE(got.stream_size, text_.size()) << what;
        EXPECT_EQ(got.head, text_.substr(0, got.head.size())) << what << ": not a prefix of the entry";
    }

    // Runs the extraction with fault(op, nth call of the walk) deciding each call.
    reliability::Extraction WithFault(ByteFileOp op, int nth, const std::function<int(std::size_t&)>& fault) {
        int calls = 0;
        bool walking = false;
        ExtractOptions options = Options();
        options.between = [&] { walking = true; };
        options.faults = [&](ByteFileOp seen, const std::string&, std::size_t& count) {
            if (!walking || seen != op) return 0;
            return ++calls == nth ? fault(count) : 0;
        };
        return Extract(archive_, options);
    }

    test_support::TempDir dir_;
    std::string text_;
    std::string archive_;
};

TEST_P(ByteFaults, ReadFailingAtEachReadOfTheWalkIsAbsorbed) {
    const int reads = WalkCalls(ByteFileOp::kRead);
    ASSERT_GT(reads, 4);  // end record, central header, name, local header, data refills
    const std::size_t open_before = OpenDescriptors();
    for (int nth = 1; nth <= reads; ++nth) {
        const auto got = WithFault(ByteFileOp::kRead, nth, [](std::size_t&) { return EIO; });
        CheckAbsorbed(got, "read " + std::to_string(nth) + " fails");
        EXPECT_FALSE(got.crc_pass && got.stream_size == text_.size()) << "read " << nth;
    }
    EXPECT_EQ(OpenDescriptors(), open_before);
}

TEST_P(ByteFaults, ReadComingUpShortAtEachReadOfTheWalkIsAbsorbed) {
    const int reads = WalkCalls(ByteFileOp::kRead);
    for (const bool to_nothing : {false, true}) {
        for (int nth = 1; nth <= reads; ++nth) {
            const auto got = WithFault(ByteFileOp::kRead, nth, [&](std::size_t& count) {
                count = to_nothing ? 0 : count / 2;
                return 0;
            });
            CheckAbsorbed(got, "read " + std::to_string(nth) + (to_nothing ? " reads nothing" : " reads half"));
        }
    }
}

TEST_P(ByteFaults, SeekFailingAtEachSeekOfTheWalkIsAbsorbed) {
    const int seeks = WalkCalls(ByteFileOp::kSeek);
    ASSERT_GT(seeks, 1);
    const std::size_t open_before = OpenDescriptors();
    for (int nth = 1; nth <= seeks; ++nth) {
        const auto got = WithFault(ByteFileOp::kSeek, nth, [](std::size_t&) { return EIO; });
        CheckAbsorbed(got, "seek " + std::to_string(nth) + " fails");
        EXPECT_FALSE(got.crc_pass && got.stream_size == text_.size()) << "seek " << nth;
    }
    EXPECT_EQ(OpenDescriptors(), open_before);
}

// The archive is gone when the walk opens it: 25235 "Error opening file",
// nothing opened, so neither OnActivate nor OnDeactivate, nothing written.
TEST_P(ByteFaults, ArchiveVanishingAfterDetectionIsReported) {
    ExtractOptions options = Options();
    options.between = [&] { fs::remove(archive_); };
    const auto got = Extract(archive_, options);
    EXPECT_FALSE(got.escaped) << got.escaped_text;
    EXPECT_EQ(got.codes, std::vector<std::int32_t>{25235});
    EXPECT_EQ(got.activated, 0);
    EXPECT_EQ(got.deactivated, 0);
    EXPECT_EQ(got.stream_size, 0u);
}

// The same through the hook: the open fails as for a file that is gone.
TEST_P(ByteFaults, OpenFailingInTheWalkIsReported) {
    bool walking = false;
    ExtractOptions options = Options();
    options.between = [&] { walking = true; };
    options.faults = [&](ByteFileOp op, const std::string&, std::size_t&) {
        return walking && op == ByteFileOp::kOpen ? ENOENT : 0;
    };
    const auto got = Extract(archive_, options);
    EXPECT_FALSE(got.escaped) << got.escaped_text;
    EXPECT_EQ(got.codes, std::vector<std::int32_t>{25235});
    EXPECT_EQ(got.deactivated, 0);
    EXPECT_EQ(got.stream_size, 0u);
}

// Cut short between detection and the walk, at several places that take
// away something the entry needs (its data, its central header, the end
// record's signature): the walk, still going by the size detection saw, gets
// short reads and absorbs whatever it lacks.
TEST_P(ByteFaults, ArchiveCutShortAfterDetectionIsAbsorbed) {
    const std::string whole = test_support::ReadFile(archive_);
    for (const std::size_t keep : {std::size_t{0}, std::size_t{10}, std::size_t{100}, whole.size() / 2,
                                   whole.size() - 100, whole.size() - 22}) {
        test_support::WriteFile(archive_, whole);
        ExtractOptions options = Options();
        options.between = [&] { fs::resize_file(archive_, keep); };
        const auto got = Extract(archive_, options);
        const std::string what = "cut to " + std::to_string(keep) + " of " + std::to_string(whole.size());
        EXPECT_FALSE(got.escaped) << what << ": " << got.escaped_text;
        EXPECT_EQ(got.deactivated, 1) << what;
        EXPECT_EQ(got.stream_position, 0u) << what;
        EXPECT_EQ(got.head, text_.substr(0, got.head.size())) << what;
        EXPECT_FALSE(got.crc_pass && got.stream_size == text_.size()) << what;
    }
}

// Detection's own read failing: the platform's error reaches the assigner,
// after the file has been closed.
TEST_P(ByteFaults, ReadFailingInDetectionReachesTheAssigner) {
    const std::size_t open_before = OpenDescriptors();
    reliability::HookGuard guard([](ByteFileOp op, const std::string&, std::size_t&) {
        return op == ByteFileOp::kRead ? EIO : 0;
    });
    unzip::TUnZIP component;
    EXPECT_THROW(component.SetArchiveFile(archive_), platform::EInOutError);
    EXPECT_EQ(OpenDescriptors(), open_before);
}

// Through the page viewer: a read failing in the middle of the page shows
// what was decoded before it (or nothing), the viewer is ready at once for
// the next request, and that one shows the whole page. A failure of
// detection leaves ShowPage (the window's default report shows it) and does
// not leave the viewer stuck in its extraction.
TEST_P(ByteFaults, PageViewerRecoversFromEveryFault) {
    // Counted first, with a component of its own that is gone before the
    // viewer's is made.
    const int reads = WalkCalls(ByteFileOp::kRead);
    test_support::TempDir root;
    fs::create_directories(root / "data/page");
    fs::copy_file(archive_, root / "data/page/010.cd");
    dictionary::UnZipPageExtractor extractor(kPagePassword);
    test_support::FakeRichTextView view("old text");
    dictionary::PageViewer viewer(extractor, view, (root / "data").string() + "/");
    for (int nth = 1; nth <= reads; ++nth) {
        int calls = 0;
        {
            // Detection opens the archive first, the walk second; the nth
            // read from the walk's open on fails.
            int opens = 0;
            reliability::HookGuard guard([&](ByteFileOp op, const std::string&, std::size_t&) {
                if (op == ByteFileOp::kOpen) ++opens;
                if (op == ByteFileOp::kRead && opens >= 2 && ++calls == nth) return EIO;
                return 0;
            });
            EXPECT_TRUE(viewer.ShowPage("010.cd"));
        }
        EXPECT_FALSE(viewer.Extracting());
        EXPECT_EQ(viewer.CurrentPage(), "010.cd");
        EXPECT_EQ(view.Text(), text_.substr(0, view.Text().size())) << "read " << nth;
        EXPECT_LT(view.Text().size(), text_.size()) << "read " << nth;
        EXPECT_TRUE(viewer.ShowPage("010.cd"));
        EXPECT_EQ(view.Text(), text_) << "after read " << nth;
    }
    {
        reliability::HookGuard guard([](ByteFileOp op, const std::string&, std::size_t&) {
            return op == ByteFileOp::kRead ? EIO : 0;
        });
        EXPECT_THROW(viewer.ShowPage("010.cd"), platform::EInOutError);
    }
    EXPECT_FALSE(viewer.Extracting());
    EXPECT_TRUE(viewer.ShowPage("010.cd"));
    EXPECT_EQ(view.Text(), text_);
}

INSTANTIATE_TEST_SUITE_P(Methods, ByteFaults, testing::Values("-9", "-0"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "-0" ? "stored" : "deflated";
                         });

}  // namespace
