// dictlookup define on the real Mueller dictionary (Debian's mueller7-dict;
// skipped where it is not installed): mkdata compiles it into a data folder
// and for every headword the entry define finds (the
// page's look-up of the headword to the look-up of the next one) must be the
// source's entry, word for word, starting at its own heading. A table of the
// words a learner looks up first checks the real program's output.
//
// The source is read here by the dictd format (tab-separated index of
// base-64 offsets into the gzip'ed text, unpacked with gzip), not with the
// compiler's code.
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/document_view.h"
#include "dictionary/index_loader.h"
#include "dictionary/index_tables.h"
#include "dictionary/page_viewer.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/code_page_decoder.h"
#include "platform/codepage.h"
#include "platform/memory_stream.h"
#include "platform/rtf_reader.h"
#include "platform/text_search.h"
#include "tools/dictlookup/define_entry.cpp"
#include "tools/mkdata/text.cpp"  // ToCp1251Lossy: how a heading becomes its index cell

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kPassword = "73064918250462839157";

std::u16string Utf16(std::string_view utf8) {
    std::u16string units;
    for (const char32_t c : platform::DecodeUtf8(utf8).value_or(U"")) {
        if (c > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// The words of a text: runs of letters and digits of any script, with what
// stands in [..] (the transcription, whose signs the compiler replaces)
// left out. Case folded when fold is set.
void AppendWords(std::u16string_view text, bool fold, std::vector<std::u16string>& words) {
    std::u16string word;
    int bracket = 0;
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (const char16_t c : text) {
        if (c == u'[') ++bracket;
        if (c == u']' && bracket > 0) {
            --bracket;
            flush();
            continue;
        }
        if (bracket == 0 && platform::IsLetterOrDigit(c)) {
            word.push_back(fold ? platform::FoldCase(c) : c);
        } else {
            flush();
        }
    }
    flush();
}

int DecodeBase64Number(std::string_view text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    long long value = 0;
    for (const char c : text) value = value * 64 + static_cast<long long>(digits.find(c));
    return static_cast<int>(value);
}

// The source's entries in index order: heading and body (UTF-8). The heading
// is the entry's first line where that is the index word (letter case
// aside), the index word otherwise, with the whole text as the body.
struct SourceEntry {
    std::string heading;
    std::string body;
};

std::vector<SourceEntry> ReadSource(const test_support::MuellerSource& mueller, const fs::path& work) {
    test_support::Shell("gzip -dc '" + mueller.dict.string() + "' > '" + (work / "mueller7.dict").string() + "'");
    const std::string dict = test_support::ReadFile(work / "mueller7.dict");
    const std::string index = test_support::ReadFile(mueller.index);
    std::vector<SourceEntry> entries;
    std::size_t start = 0;
    while (start < index.size()) {
        std::size_t end = index.find('\n', start);
        if (end == std::string::npos) end = index.size();
        const std::string line = index.substr(start, end - start);
        start = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        const std::string word = line.substr(0, tab1);
        if (word.starts_with("00-database-") || word.starts_with("00database")) continue;
        const int offset = DecodeBase64Number(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const int length = DecodeBase64Number(line.substr(tab2 + 1));
        const std::string text = dict.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        const std::size_t newline = text.find('\n');
        const std::string first = text.substr(0, newline);
        const bool same = first.size() == word.size() &&
                          std::equal(first.begin(), first.end(), word.begin(), [](char a, char b) {
                              auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                              return fold(a) == fold(b);
                          });
        if (same) entries.push_back({first, newline == std::string::npos ? "" : text.substr(newline + 1)});
        else entries.push_back({word, text});
    }
    return entries;
}

// The start offsets of the heading paragraphs of a page, in page order: the
// compiler writes a heading as a paragraph of bold text with 8 points of
// space before it and nothing else.
std::vector<int> HeadingOffsets(const std::string& rtf) {
    const platform::RtfDocument document = platform::ReadRtf(rtf);
    std::vector<int> offsets;
    int offset = 0;
    for (const platform::RtfParagraph& paragraph : document.paragraphs) {
        int length = 0;
        bool bold = !paragraph.runs.empty();
        for (const platform::RtfRun& run : paragraph.runs) {
            length += static_cast<int>(run.text.size());
            if (!run.text.empty() && !run.format.bold) bold = false;
        }
        if (bold && paragraph.format.space_before == 160) offsets.push_back(offset);
        offset += length + 1;
    }
    return offsets;
}

class MuellerDefine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto mueller = test_support::FindMueller();
        if (!mueller) {
            skip_reason_ = "mueller7-dict is not installed";
            return;
        }
        if (!test_support::HaveCommand("gzip")) {
            skip_reason_ = "the program gzip is not installed";
            return;
        }
        dir_ = new test_support::TempDir;
        data_ = *dir_ / "data";
        const auto made = test_support::Run({test_support::ToolPath("mkdata").string(), "--dictd", mueller->index.string(),
                                             mueller->dict.string(), "--out", data_.string()},
                                            {}, {}, 120);
        if (made.exit_code != 0) {
            skip_reason_ = "";
            compile_error_ = "mkdata failed: " + made.err;
            return;
        }
        source_ = new std::vector<SourceEntry>(ReadSource(*mueller, dir_->Path()));
    }
    static void TearDownTestSuite() {
        delete source_;
        delete dir_;
        source_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
        ASSERT_TRUE(compile_error_.empty()) << compile_error_;
    }

    static inline test_support::TempDir* dir_ = nullptr;
    static inline fs::path data_;
    static inline std::vector<SourceEntry>* source_ = nullptr;
    static inline std::string skip_reason_;
    static inline std::string compile_error_;
};

TEST_F(MuellerDefine, EveryHeadwordPrintsItsOwnEntryWordForWord) {
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::LoadIndexTables(data_.string(), terms, words);
    ASSERT_EQ(words.RowCount(), source_->size()) << "one row per source entry";
    // The rows are grouped by page, each page in source order: the entry of a
    // row is the next source entry whose heading makes the row's cell.
    std::map<std::string, std::deque<const SourceEntry*>> by_cell;
    for (const SourceEntry& entry : *source_) {
        std::string cell = mkdata::ToCp1251Lossy(platform::DecodeUtf8(entry.heading).value_or(U""));
        const auto first = cell.find_first_not_of(' ');
        cell = first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1);
        if (cell.starts_with("_")) cell.erase(0, 1);  // a key of the abbreviations page, shown without it
        by_cell[platform::UpperCase1251(cell)].push_back(&entry);
    }
    std::vector<const SourceEntry*> entry_of_row(words.RowCount(), nullptr);
    for (std::size_t row = 0; row < words.RowCount(); ++row) {
        std::string cell(words.CellAt(row, dictionary::WordTable::kHeadword));
        // A key the source split between headword and body ("и" / "пр. et cetera"): whole in its row.
        if (by_cell[cell].empty() && cell.find(' ') != std::string::npos && cell.ends_with("."))
            cell = cell.substr(0, cell.find(' '));
        auto& queue = by_cell[cell];
        ASSERT_FALSE(queue.empty()) << "row " << row << " has no source entry";
        entry_of_row[row] = queue.front();
        queue.pop_front();
    }

    // Rows by page, in table order (the order of the page's headings).
    std::map<std::string, std::vector<std::size_t>> pages;
    for (std::size_t row = 0; row < words.RowCount(); ++row)
        pages[std::string(words.CellAt(row, dictionary::WordTable::kPageCode))].push_back(row);

    dictionary::UnZipPageExtractor extractor(kPassword);
    dictionary::DocumentView view;
    dictionary::PageViewer viewer(extractor, view, (data_ / "").string());
    std::size_t headwords = 0, on_own_heading = 0, word_for_word = 0;
    std::vector<std::string> failures;
    for (const auto& [code, rows] : pages) {
        ASSERT_TRUE(viewer.ShowPage(code + ".cd")) << code;
        platform::MemoryStream stream;
        dictionary::UnZipPageExtractor reader(kPassword);
        reader.SetArchiveFile((data_ / "page" / (code + ".cd")).string());
        reader.ExtractToStream(code + ".rtf", &stream);
        const std::vector<int> headings = HeadingOffsets(std::string(stream.View()));
        ASSERT_EQ(headings.size(), rows.size()) << "page " << code << ": one heading per row";

        for (std::size_t k = 0; k < rows.size(); ++k) {
            const std::size_t row = rows[k];
            const std::string_view headword = words.CellAt(row, dictionary::WordTable::kHeadword);
            // define takes the first row of a headword; the rows right after
            // it with the same headword are entries of the same word.
            if (k > 0 && words.CellAt(rows[k - 1], dictionary::WordTable::kHeadword) == headword) continue;
            ++headwords;
            std::vector<std::u16string> expected;
            for (std::size_t j = k; j < rows.size() && words.CellAt(rows[j], dictionary::WordTable::kHeadword) == headword; ++j) {
                const SourceEntry& entry = *entry_of_row[rows[j]];
                AppendWords(Utf16(entry.heading), true, expected);
                AppendWords(Utf16(entry.body), false, expected);
            }
            const auto range = dictlookup::FindEntryRange(view, words, row);
            const std::string utf8_headword = platform::Cp1251ToUtf8(headword);
            if (!range) {
                failures.push_back(utf8_headword + ": not found on page " + code);
                continue;
            }
            if (range->start == headings[k]) ++on_own_heading;
            const std::string printed = dictlookup::EntryText(view, *range);
            // The printed headings (lines holding the headword alone) are
            // compared with letter case folded, as the index stores them upper-cased.
            std::vector<std::u16string> actual;
            for (std::size_t from = 0; from <= printed.size();) {
                std::size_t to = printed.find('\n', from);
                if (to == std::string::npos) to = printed.size();
                const std::string line = printed.substr(from, to - from);
                from = to + 1;
                const auto line_1251 = platform::Utf8ToCp1251(line);
                AppendWords(Utf16(line), line_1251 && platform::UpperCase1251(*line_1251) == headword, actual);
            }
            if (actual == expected && range->start == headings[k]) {
                ++word_for_word;
            } else if (failures.size() < 40) {
                std::size_t same = 0;
                while (same < actual.size() && same < expected.size() && actual[same] == expected[same]) ++same;
                failures.push_back(utf8_headword + " (page " + code + "): " + std::to_string(actual.size()) + " words printed, " +
                                   std::to_string(expected.size()) + " in the source, equal up to word " +
                                   std::to_string(same) + (range->start == headings[k] ? "" : "; not on its own heading"));
            }
        }
    }
    std::string report;
    for (const std::string& failure : failures) report += "\n  " + failure;
    EXPECT_EQ(on_own_heading, headwords) << "headwords whose look-up lands on their own heading";
    EXPECT_EQ(word_for_word, headwords) << "headwords whose define is their source entry word for word" << report;
    std::cout << "[ figures  ] " << headwords << " headwords: " << on_own_heading << " land on their own heading, "
              << word_for_word << " print their source entry word for word\n";
}

// What a learner looks up first, through the real program: the entry must
// begin with the word's heading and its transcription as a dictionary
// prints it, and hold a line of its own entry (not of a neighbour).
TEST_F(MuellerDefine, LearnerQueriesReachTheirEntries) {
    struct Case {
        const char* query;
        const char* begins;  // the first lines of the output
        const char* holds;   // text further on in the entry
    };
    const std::vector<Case> cases = {
        {"the", "the\n[ðiː] (полная форма); [ðɪ]", "1. определённый артикль"},
        {"of", "of\n[ɒv] (полная форма); [əv] (редуцированная форма) prep.", "1) указывает на принадлежность;"},
        {"to", "to\n[tuː] (полная форма); [tʊ]", "[tə]"},
        {"in", "in\n[ɪn]\n1. prep. в, на\n", "2. adv. внутри; внутрь;"},
        {"it", "it\n[ɪt]\n1. pron.\n", "он, она, оно"},
        {"is", "is\n[ɪz] (полная форма);", "гл. to be"},
        {"with", "with\n[wɪð] prep.\n", "he came with his brother"},
        {"all", "all\n[ɔːl] pron. indef.\n1. как прил.\n", "all day весь день;"},
        {"go", "go\n[ɡəʊ]\n1. v. (went - gone)\n", "1) идти, ходить;"},
        {"good", "good\n[ɡʊd]\n1. a. (better - best)\n", "1) хороший; приятный;"},
        {"put", "put\nI [pʊt] v. (put)\n", "1) класть, положить; поставить;"},
        {"turn", "turn\n[tɜːn]\n1. n.\n", "1) оборот (колеса);"},
        {"done", "done\n[dʌn]\n1. p-p. от do I;", "составлено на английском языке"},
        {"life", "life\n[laɪf] n. (pl. lives)\n", "1) жизнь; существование;"},
        {"connect", "connect\n[kəˈnekt] v.\n", "соединять(ся)"},
        {"affectation", "affectation\n[ˌæfekˈteɪʃən] n.\n", "1) притворство, аффектация, жеманство"},
        {"about", "about\nI [əˈbaʊt]\n1. adv.\n", "1) кругом, вокруг; везде, повсюду;"},
        {"account", "account\n[əˈkaʊnt]\n1. n.\n", "on account в счёт (чего-л.) ср. тж. 5);"},
        {"law", "law\nI [lɔː] n.\n", "1) закон;"},
        {"sofa", "sofa\n[ˈsəʊfə] n. софа, диван", "софа"},
        {"bird", "bird\n[bɜːd] n.\n", "1) птица; пташка"},
        {"dog", "dog\n[dɒɡ]\n1. n.\n", "1) собака, пёс;"},
        {"cat", "cat\nI [kæt]\n1. n.\n", "1) кот; кошка;"},
        {"water", "water\n[ˈwɔːtə]\n1. n.\n", "1) вода;"},
        {"house", "house\n1. n. [haʊs], pl. [ˈhaʊzɪz]\n", "1) дом; жилище; здание"},
        {"Ice-cream", "ice-cream\n[ˌaɪsˈkriːm] n. мороженое", "мороженое"},
    };
    for (const Case& c : cases) {
        const auto result =
            test_support::Run({test_support::ToolPath("dictlookup").string(), "--data", data_.string(), "define", c.query});
        EXPECT_EQ(result.exit_code, 0) << c.query << ": " << result.err;
        EXPECT_TRUE(result.out.starts_with(c.begins)) << c.query << " prints:\n" << result.out.substr(0, 300);
        EXPECT_THAT(result.out, HasSubstr(c.holds)) << c.query;
    }
}

}  // namespace
