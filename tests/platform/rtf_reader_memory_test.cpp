// The reader's peak memory on pages made to hurt, in bytes: each page is read
// in a child process, which resets its peak resident size once the page is
// in memory and reports how far above that the read went. The text of a page
// of one letter is two bytes a byte (UTF-16), so twice the input is the
// floor; a reader that copies its text as it grows needs four times.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/rtf_reader.h"
#include "tests/support/test_support.h"
#include "tests/platform/rtf_reference_reader.h"

namespace {

using test_support::kSanitized;

long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length);
    return -1;
}

struct Peak {
    double input_bytes = 0;
    double above_input_bytes = 0;  // the peak resident size while reading, above what was resident before
    std::size_t text_length = 0;
    std::size_t paragraphs = 0;
};

// Reads the page make_page() builds in a child process.
Peak MeasureRead(const std::function<std::string()>& make_page) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string page = make_page();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = StatusKilobytes("VmRSS:");
        Peak peak;
        {
            const platform::RtfDocument doc = platform::ReadRtf(page);
            const long at_peak = StatusKilobytes("VmHWM:");
            peak.input_bytes = static_cast<double>(page.size());
            peak.above_input_bytes = static_cast<double>(at_peak - before) * 1024;
            peak.text_length = doc.TextLength();
            peak.paragraphs = doc.paragraphs.size();
        }
        const bool written = write(fds[1], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak);
        _exit(written && peak.above_input_bytes > 0 ? 0 : 1);
    }
    close(fds[1]);
    Peak peak;
    const bool got = read(fds[0], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child measured nothing";
    return peak;
}

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

struct Shape {
    const char* description;
    std::function<std::string()> make_page;
    std::size_t text_length;  // of the document read
    double bound;             // the peak above the input, over the input
};

TEST(RtfReaderMemory, PagesMadeToHurtStayWithinTheirBound) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps freed memory; peaks are measured in the plain build";
    const std::string head = "{\\rtf1\\ansi\\ansicpg1251 ";
    const Shape shapes[] = {
        {"one paragraph of 64 MB of one letter",
         [&] {
             std::string page = head;
             page.append(64 * kMegabyte, 'a');
             return page + "}";
         },
         64 * kMegabyte, 2.2},
        {"one paragraph of one letter, a line end every 80 bytes",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page.append(79, 'a').append("\r\n");
             return page + "}";
         },
         0, 2.2},
        {"one paragraph of one letter, a control word every 1000 letters",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page.append(1000, 'a').append("\\b0 ");
             return page + "}";
         },
         0, 2.2},
        {"one run of Cyrillic escapes",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page += "\\'e0";
             return page + "}";
         },
         0, 1.2},
        {"63 MB of dictionary paragraphs",
         [&] {
             std::string page = head + "{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset204 Lucida;}}"
                                       "{\\colortbl ;\\red0\\green64\\blue160;\\red128\\green0\\blue0;}";
             const std::string entry =
                 "\\pard\\sb160\\sa40{\\b\\cf1\\fs24 sabbath}\\par\n"
                 "\\pard\\li0 {\\f1\\cf2 [\\u712's\\u230ab\\u604e\\u952t]} {\\i\\cf4 n.}\\par\n"
                 "\\pard\\li0 {\\b\\cf3 1)} \\'f1\\'f3\\'e1\\'e1\\'ee\\'f2\\'e0 (\\'f3 \\'e5\\'e2\\'f0\\'e5\\'e5\\'e2)\\par\n"
                 "\\pard\\li360 the river makes a great S \\'f0\\'e5\\'ea\\'e0 \\'ef\\'f0\\'e8\\'f5\\'ee\\'f2\\par\n";
             while (page.size() < 63 * kMegabyte) page += entry;
             return page + "}";
         },
         0, 3.0},
        // The model's structure has a budget (2.5 bytes a byte of input):
        // these would take 10 to 24 times the input without it.
        {"64 MB of empty paragraphs",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page += "\\par ";
             return page + "}";
         },
         0, 3.5},
        // Two bytes a paragraph end: past the budget, a line break of two
        // bytes for each, as much as text of one letter costs.
        {"64 MB of paragraph ends as backslash and line feed",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page += "\\\n";
             return page + "}";
         },
         0, 3.75},
        {"64 MB of a format change for every letter",
         [&] {
             std::string page = head;
             while (page.size() < 64 * kMegabyte) page += "\\b a\\b0 b";
             return page + "}";
         },
         0, 3.5},
    };
    for (const Shape& shape : shapes) {
        const Peak peak = MeasureRead(shape.make_page);
        if (shape.text_length != 0) {
            EXPECT_EQ(peak.text_length, shape.text_length) << shape.description;
        }
        const double factor = peak.above_input_bytes / peak.input_bytes;
        EXPECT_LE(factor, shape.bound) << shape.description << ": " << peak.above_input_bytes << " bytes above "
                                       << peak.input_bytes << " of input";
        std::cout << "[ peak     ] " << shape.description << ": " << factor << " times the input\n";
    }
}

// Past the budget the text stays whole: a paragraph end becomes a line break
// (so every offset into the text is what it was) and a format change keeps
// the run it would have ended. Compared with the reference reader, which has
// no budget.
std::u16string ParagraphEndsAsLineBreaks(std::u16string text) {
    for (char16_t& unit : text)
        if (unit == u'\n') unit = 0x2028;
    return text;
}

std::size_t StructureBytes(const platform::RtfDocument& doc) {
    std::size_t bytes = doc.paragraphs.size() * sizeof(platform::RtfParagraph);
    for (const auto& paragraph : doc.paragraphs) bytes += paragraph.runs.size() * sizeof(platform::RtfRun);
    return bytes;
}

TEST(RtfReaderMemory, PastTheStructureBudgetTheTextStaysWhole) {
    const std::string head = "{\\rtf1\\ansi ";
    struct Case {
        const char* description;
        std::string piece;
    };
    const Case cases[] = {
        {"empty paragraphs", "\\par "},
        {"paragraphs of a word", "word\\par "},
        {"a format change for every letter", "\\b a\\b0 b"},
        {"paragraphs of two runs", "\\pard\\li20{\\b x}y\\par "},
    };
    for (const Case& c : cases) {
        std::string page = head;
        while (page.size() < 8 * kMegabyte) page += c.piece;
        page += "}";
        const platform::RtfDocument ours = platform::ReadRtf(page);
        const platform::RtfDocument reference = rtf_reference::ReadRtf(page);
        const std::size_t budget = page.size() / 2 * 5 + (std::size_t{4} << 20);
        EXPECT_LE(StructureBytes(ours), budget + sizeof(platform::RtfParagraph) + sizeof(platform::RtfRun))
            << c.description;
        ASSERT_GT(StructureBytes(reference), budget) << c.description << ": the case does not reach the budget";
        const std::u16string text = ParagraphEndsAsLineBreaks(ours.PlainText());
        const std::u16string expected = ParagraphEndsAsLineBreaks(reference.PlainText());
        // The last paragraph end read past the budget is a line break at the
        // very end, where the reference ends its last paragraph.
        EXPECT_TRUE(text == expected || text == expected + u'\u2028') << c.description;
        // Up to the budget, paragraphs and runs are the reference's; the last
        // paragraph's last run may hold what followed.
        ASSERT_FALSE(ours.paragraphs.empty());
        for (std::size_t p = 0; p < ours.paragraphs.size(); ++p) {
            const auto& a = ours.paragraphs[p];
            const auto& b = reference.paragraphs.at(p);
            const bool last = p + 1 == ours.paragraphs.size();
            ASSERT_TRUE(a.format == b.format || last) << c.description << " paragraph " << p;
            ASSERT_TRUE(last ? a.runs.size() <= std::max<std::size_t>(b.runs.size(), 1) : a.runs.size() == b.runs.size())
                << c.description << " paragraph " << p;
            for (std::size_t r = 0; r + (last ? 1 : 0) < a.runs.size(); ++r)
                ASSERT_TRUE(a.runs[r].text == b.runs[r].text && a.runs[r].format == b.runs[r].format)
                    << c.description << " paragraph " << p << " run " << r;
        }
    }
}

// \row takes away the empty run its last cell's tab leaves; when the budget
// ends right there, the paragraph end that follows is a line break that
// goes to the run before. Pages of every length over a stretch of 160 bytes
// of budget (what one row costs) put the end of the budget at every point of
// a row once.
TEST(RtfReaderMemory, BudgetEndingInsideATableRow) {
    const std::string row = "\\trowd{\\b A}\\cell\\row ";
    std::string rows = "{\\rtf1\\ansi ";
    while (rows.size() < kMegabyte) rows += row;
    for (int padding = 0; padding < 64; ++padding) {
        const std::string page = rows + "{\\*\\x " + std::string(static_cast<std::size_t>(padding), 'p') + "}}";
        const std::u16string text = ParagraphEndsAsLineBreaks(platform::ReadRtf(page).PlainText());
        const std::u16string expected = ParagraphEndsAsLineBreaks(rtf_reference::ReadRtf(page).PlainText());
        ASSERT_TRUE(text == expected || text == expected + u'\u2028') << "padding " << padding;
    }
}

}  // namespace
