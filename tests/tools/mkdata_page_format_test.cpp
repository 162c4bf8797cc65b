// The pages mkdata writes, read back by our RTF reader: their formatting
// survives (headwords bold and blue, transcriptions in the phonetic font,
// labels italic, paragraph spacing). Skipped where mkdata is not built.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/memory_stream.h"
#include "platform/rtf_reader.h"
#include "unzip/UnZIP.h"

namespace {

namespace fs = std::filesystem;

// Unpacks one named entry of a page archive into memory and returns its bytes. The password and
// archive are set before the extraction, and the result is copied into a string because the stream
// ends with this function.
std::string ExtractPage(const fs::path& archive, const std::string& entry) {
    unzip::TUnZIP component;
    component.SetFileSpec("*.*");
    component.SetPasswords({"73064918250462839157"});
    component.SetArchiveFile(archive.string());
    platform::MemoryStream stream;
    component.ExtractToStream(entry, &stream);
    return std::string(stream.View());
}

TEST(MkdataPageFormat, HeadwordsTranscriptionsLabels) {
    if (!fs::exists(test_support::ToolPath("mkdata"))) GTEST_SKIP() << "mkdata is not built here";
    test_support::TempDir dir;
    const auto made = test_support::Run(
        {test_support::ToolPath("mkdata").string(), "--sample", "--out", (dir / "data").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;

    int pages = 0, headwords = 0, transcriptions = 0, labels = 0;
    for (const auto& file : fs::directory_iterator(dir / "data" / "page")) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() != ".cd") continue;
        const std::string bytes = ExtractPage(file.path(), name.substr(0, name.size() - 3) + ".rtf");
        ASSERT_TRUE(platform::LooksLikeRtf(bytes)) << name;
        const platform::RtfDocument doc = platform::ReadRtf(bytes);
        ++pages;
        for (const auto& paragraph : doc.paragraphs) {
            // A headword paragraph: one bold run of 12 points in the headword colour.
            // On the abbreviations page the heading is a key, printed as a
            // label: italic, in the labels' colour.
            if (paragraph.format.space_before == 160 && paragraph.runs.size() == 1) {
                const auto& f = paragraph.runs[0].format;
                const bool key = name == "sokr.cd";
                EXPECT_TRUE(f.bold) << name;
                EXPECT_EQ(f.italic, key) << name;
                EXPECT_TRUE(f.has_colour && f.colour == (key ? 0x007000u : 0x0040A0u)) << name;
                EXPECT_EQ(paragraph.runs[0].text.find(u'_'), std::u16string::npos) << name;
                EXPECT_EQ(f.size_half_points, 24) << name;
                EXPECT_EQ(paragraph.format.space_after, 40) << name;
                ++headwords;
            }
            for (const auto& run : paragraph.runs) {
                if (!run.text.empty() && run.text.front() == u'[' && run.format.font >= 0 &&
                    doc.fonts[run.format.font].name == "Lucida Sans Unicode") {
                    EXPECT_EQ(run.format.colour, 0x800000u) << name;
                    EXPECT_FALSE(run.format.bold) << name;
                    ++transcriptions;
                }
                if (run.format.italic) {
                    EXPECT_TRUE(run.format.has_colour && run.format.colour == 0x007000) << name;
                    ++labels;
                }
            }
        }
    }
    EXPECT_GT(pages, 0);
    EXPECT_GT(headwords, 0);
    EXPECT_GT(transcriptions, 0);
    EXPECT_GT(labels, 0);
}

}  // namespace
