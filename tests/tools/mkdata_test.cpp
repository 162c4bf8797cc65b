// mkdata, the data compiler, from the outside: it is run on the sample and on
// small dictd dictionaries made here, and what it writes is checked with
// Info-ZIP unzip and with readers written for this test (index files by the
// loader's line rules, RTF by its group structure, ZIP by its central
// directory), never with the compiler's own code.
#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "platform/codepage.h"
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::ToolPath;
using test_support::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kDefaultPassword = "73064918250462839157";

std::string Cp1251(const std::string& utf8) {
    const auto bytes = platform::Utf8ToCp1251(utf8);
    EXPECT_TRUE(bytes.has_value()) << utf8;
    return bytes.value_or("");
}
std::string Utf8(const std::string& cp1251) { return platform::Cp1251ToUtf8(cp1251); }

test_support::CommandResult Mkdata(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ToolPath("mkdata").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::Run(argv, {}, {}, 120);
}

// An index file read by the program's line rules: a line ends at CR, an LF
// right after the CR belongs to the line end, a byte 26 ends the data. The
// compiler must end every line with CR LF and put neither LF nor 26 inside.
std::vector<std::string> ReadIndexFile(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << ": the last line does not end with CR LF";
            break;
        }
        std::string line = bytes.substr(start, end - start);
        EXPECT_EQ(line.find_first_of(std::string("\r\n\x1a", 3)), std::string::npos)
            << path << " line " << lines.size() << " holds a line-end or end-of-data byte";
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

// The text an RTF reader shows: groups and control words removed, \'hh as its
// byte, \uN as "?" with its one fallback character skipped (\uc1), \par as
// LF, the font and colour tables dropped. Fails the test on unbalanced groups.
std::string RtfPlainText(const std::string& rtf, const std::string& what) {
    std::string text;
    int depth = 0;
    std::vector<bool> skip{false};  // per group: a destination whose text is not shown
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            skip.push_back(skip.back());
            continue;
        }
        if (c == '}') {
            --depth;
            if (depth < 0) {
                ADD_FAILURE() << what << ": a '}' closes no group at offset " << i;
                return text;
            }
            skip.pop_back();
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (c != '\\') {
            if (!skip.back()) text += c;
            continue;
        }
        if (i + 1 >= rtf.size()) {
            ADD_FAILURE() << what << ": a lone backslash ends the document";
            return text;
        }
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            if (!skip.back()) text += next;
            ++i;
            continue;
        }
        if (next == '*') {  // a destination the page does not show (a link's instruction)
            skip.back() = true;
            ++i;
            continue;
        }
        if (next == '\'') {
            const std::string hex = rtf.substr(i + 2, 2);
            if (!skip.back()) text += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 3;
            continue;
        }
        std::size_t k = i + 1;
        while (k < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[k]))) ++k;
        const std::string word = rtf.substr(i + 1, k - i - 1);
        std::size_t digits = k;
        if (digits < rtf.size() && rtf[digits] == '-') ++digits;
        while (digits < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[digits]))) ++digits;
        i = digits;
        if (i < rtf.size() && rtf[i] != ' ') --i;  // the delimiter is part of the text unless a blank
        if (word.empty()) {
            ADD_FAILURE() << what << ": a backslash before '" << next << "' at offset " << k;
            continue;
        }
        if (word == "fonttbl" || word == "colortbl") skip.back() = true;
        if (skip.back()) continue;
        if (word == "par" || word == "line") text += '\n';
        if (word == "tab") text += '\t';
        if (word == "u") {
            text += '?';
            ++i;  // the fallback character
        }
    }
    EXPECT_EQ(depth, 0) << what << ": groups are not balanced";
    return text;
}

// The paragraph (1251) where the program's automatic look-up of word selects
// in the view; empty when it selects nothing.
std::string LandingParagraph(dictionary::RichTextView& view, const std::string& word) {
    auto& document = static_cast<dictionary::DocumentView&>(view);
    const int at = dictionary::FindInView(view, word);
    if (at < 0) return {};
    const std::u16string& text = document.Text();
    std::size_t start = text.rfind(u'\n', static_cast<std::size_t>(at));
    start = start == std::u16string::npos ? 0 : start + 1;
    std::size_t end = text.find(u'\n', static_cast<std::size_t>(at));
    if (end == std::u16string::npos) end = text.size();
    std::string paragraph;
    for (std::size_t k = start; k < end; ++k) paragraph += static_cast<char>(platform::UnicodeToCp1251(text[k]).value_or('?'));
    return paragraph;
}

// A list of other spellings: lower-case words separated by ", ", one of which
// is the spelling.
bool ListsSpelling(const std::string& paragraph, const std::string& spelling) {
    std::size_t start = 0;
    while (start <= paragraph.size()) {
        std::size_t end = paragraph.find(", ", start);
        if (end == std::string::npos) end = paragraph.size();
        const std::string word = paragraph.substr(start, end - start);
        if (word != platform::UpperCase1251(word) && platform::UpperCase1251(word) == spelling) return true;
        start = end + 2;
    }
    return false;
}

// eight_bit: the text may be 1251 bytes as they are, as the term articles
// write it (the header's code page names them); the pages escape everything
// beyond ASCII.
void ExpectRtfHeader(const std::string& rtf, const std::string& what, bool eight_bit = false) {
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1251")) << what << ": " << rtf.substr(0, 40);
    // Every font of the table is a Cyrillic one.
    std::size_t fonts = 0;
    for (std::size_t at = rtf.find("\\fcharset"); at != std::string::npos; at = rtf.find("\\fcharset", at + 1)) {
        ++fonts;
        EXPECT_EQ(rtf.substr(at, 12), "\\fcharset204") << what;
    }
    EXPECT_GT(fonts, 0u) << what << ": no font table";
    if (eight_bit) {
        // No control byte but the line ends between groups.
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r';
        })) << what << ": a control byte";
        return;
    }
    // Everything beyond ASCII is escaped.
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << what << ": a raw byte of the upper half";
}

struct ZipEntryInfo {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
};

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(k)));
    return value;
}

// The entries of a ZIP's central directory: the end record (PK\5\6, without
// a comment) gives the directory's offset and entry count; each header
// (PK\1\2) holds the flags at 8, the method at 10 and the name length at 28,
// the name at 46.
std::vector<ZipEntryInfo> ZipDirectory(const std::string& zip) {
    std::vector<ZipEntryInfo> entries;
    if (zip.size() < 22 || Le(zip, zip.size() - 22, 4) != 0x06054b50) {
        ADD_FAILURE() << "no end-of-central-directory record at the end";
        return entries;
    }
    const std::size_t count = Le(zip, zip.size() - 22 + 10, 2);
    std::size_t at = Le(zip, zip.size() - 22 + 16, 4);
    for (std::size_t i = 0; i < count; ++i) {
        if (Le(zip, at, 4) != 0x02014b50) {
            ADD_FAILURE() << "central header " << i << " lacks its signature";
            break;
        }
        ZipEntryInfo entry;
        entry.flags = static_cast<std::uint16_t>(Le(zip, at + 8, 2));
        entry.method = static_cast<std::uint16_t>(Le(zip, at + 10, 2));
        const std::size_t name_length = Le(zip, at + 28, 2);
        entry.name = zip.substr(at + 46, name_length);
        entries.push_back(entry);
        at += 46 + name_length + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    }
    return entries;
}

// The page text extracted with Info-ZIP unzip.
std::string UnzipPage(const fs::path& archive, const std::string& entry, const std::string& password) {
    const auto result = test_support::Run({"unzip", "-p", "-P", password, archive.string(), entry});
    EXPECT_EQ(result.exit_code, 0) << archive << ": " << result.err;
    return result.out;
}

std::string LetterPageCode(char letter) {
    const int code = (letter - 'A' + 1) * 10;
    return std::string(code < 100 ? "0" : "") + std::to_string(code);
}

// Listing order of the page folder (names ascending, case ignored).
std::vector<std::string> ExpectedPageCodes(bool with_other_signs) {
    std::vector<std::string> codes;
    for (char letter = 'A'; letter <= 'Z'; ++letter) codes.push_back(LetterPageCode(letter));
    if (with_other_signs) codes.push_back("301");
    codes.push_back("sokr");
    return codes;
}

// The order of the Russian alphabet, Ё after Е; the hyphen before the letters.
bool RussianOrdered(const std::string& a, const std::string& b) {
    static const std::string alphabet = Cp1251("-АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    std::vector<std::size_t> ka, kb;
    for (const char c : a) ka.push_back(alphabet.find(c));
    for (const char c : b) kb.push_back(alphabet.find(c));
    return ka < kb;
}

// The checks every compiled folder must pass, whatever its source.
struct FolderFacts {
    std::vector<std::string> headwords, crosswords, page_codes, terms, articles;
    std::map<std::string, std::string> page_text;     // code -> upper-cased plain text
    std::map<std::string, std::string> article_text;  // number -> plain text
};

void CheckDataFolder(const fs::path& data, const std::string& password, FolderFacts& facts) {
    for (const char* name : {"text.cd", "cross.cd", "page.cd", "lb.bs", "lb_1.bs", "main.cfg", "splash.bmp", "splash_about.bmp"})
        EXPECT_TRUE(fs::is_regular_file(data / "cfg" / name)) << name;
    facts.headwords = ReadIndexFile(data / "cfg" / "text.cd");
    facts.crosswords = ReadIndexFile(data / "cfg" / "cross.cd");
    facts.page_codes = ReadIndexFile(data / "cfg" / "page.cd");
    facts.terms = ReadIndexFile(data / "cfg" / "lb.bs");
    facts.articles = ReadIndexFile(data / "cfg" / "lb_1.bs");
    EXPECT_EQ(facts.crosswords.size(), facts.headwords.size());
    EXPECT_EQ(facts.page_codes.size(), facts.headwords.size());
    EXPECT_EQ(facts.articles.size(), facts.terms.size());
    EXPECT_LE(facts.headwords.size(), 80000u);
    EXPECT_LE(facts.terms.size(), 80000u);

    // Pages: one archive per code, holding exactly "<code>.rtf", deflated and encrypted.
    std::set<std::string> codes;
    for (const auto& file : fs::directory_iterator(data / "page")) {
        const std::string name = file.path().filename().string();
        ASSERT_TRUE(name.ends_with(".cd")) << name;
        const std::string code = name.substr(0, name.size() - 3);
        codes.insert(code);
        const auto directory = ZipDirectory(ReadFile(file.path()));
        ASSERT_EQ(directory.size(), 1u) << name;
        EXPECT_EQ(directory[0].name, code + ".rtf");
        EXPECT_EQ(directory[0].method, 8) << name << ": not deflated";
        EXPECT_EQ(directory[0].flags & 1, 1) << name << ": not encrypted";
        const std::string rtf = UnzipPage(file.path(), code + ".rtf", password);
        ExpectRtfHeader(rtf, name);
        if (fs::exists(ToolPath("zipcat"))) {
            // The program's own reader delivers the same page.
            const auto zipcat = test_support::Run({ToolPath("zipcat").string(), "-P", password, file.path().string(), code + ".rtf"});
            EXPECT_EQ(zipcat.exit_code, 0) << name << ": " << zipcat.err;
            EXPECT_TRUE(zipcat.out == rtf) << name << ": zipcat and unzip deliver different bytes";
        }
        facts.page_text[code] = platform::UpperCase1251(RtfPlainText(rtf, name));
    }
    for (const char* absent : {"302", "303", "304", "305", "306", "330"}) EXPECT_EQ(codes.count(absent), 0u) << absent;
    for (const std::string& code : ExpectedPageCodes(false)) EXPECT_EQ(codes.count(code), 1u) << code;

    // Rows: upper-cased headwords, their letters, in page order, found in their page.
    std::vector<std::string> listing(codes.begin(), codes.end());
    std::size_t last_page = 0;
    std::size_t search_from = 0;  // rows follow their page's order: each entry comes after the one before
    for (std::size_t i = 0; i < facts.headwords.size(); ++i) {
        const std::string& headword = facts.headwords[i];
        EXPECT_EQ(platform::UpperCase1251(headword), headword) << "row " << i;
        std::string letters;
        for (const char c : headword)
            if (std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0 ||
                static_cast<unsigned char>(c) == 0xA8)
                letters += c;
        EXPECT_EQ(facts.crosswords[i], letters) << "row " << i;
        const auto page = std::find(listing.begin(), listing.end(), facts.page_codes[i]);
        ASSERT_NE(page, listing.end()) << "row " << i << " names the missing page " << facts.page_codes[i];
        const auto page_index = static_cast<std::size_t>(page - listing.begin());
        EXPECT_GE(page_index, last_page) << "row " << i << " is out of page order";
        if (page_index != last_page || i == 0) search_from = 0;
        last_page = page_index;
        const char first = headword.empty() ? '\0' : headword[0];
        if (facts.page_codes[i] == "sokr") {
            // A key of the abbreviations page ("A.", "РАЗГ."), shown without the source's "_".
            EXPECT_NE(first, '_') << Utf8(headword);
            EXPECT_EQ(headword.back(), '.') << Utf8(headword);
        } else if (first >= 'A' && first <= 'Z') {
            EXPECT_EQ(facts.page_codes[i], LetterPageCode(first)) << Utf8(headword);
        }
        const std::size_t found = facts.page_text[facts.page_codes[i]].find(headword, search_from);
        EXPECT_NE(found, std::string::npos) << Utf8(headword) << " does not occur in page " << facts.page_codes[i]
                                            << " after the headword before it";
        if (found != std::string::npos) search_from = found;
    }

    // Rows: unique, upper-cased, in alphabetical order; the program's own
    // look-up of each row in its article lands on the row's heading, or on
    // the list of other spellings under it that names the row.
    for (std::size_t i = 0; i < facts.terms.size(); ++i) {
        EXPECT_EQ(platform::UpperCase1251(facts.terms[i]), facts.terms[i]);
        if (i > 0) {
            EXPECT_TRUE(RussianOrdered(facts.terms[i - 1], facts.terms[i]))
                << Utf8(facts.terms[i - 1]) << " before " << Utf8(facts.terms[i]);
        }
    }
    std::size_t article_files = 0;
    std::map<std::string, std::string> article_rtf;
    for (const auto& file : fs::directory_iterator(data / "term")) {
        ++article_files;
        const std::string name = file.path().filename().string();
        ASSERT_TRUE(name.ends_with(".txt")) << name;
        const std::string rtf = ReadFile(file.path());
        ExpectRtfHeader(rtf, name, true);
        facts.article_text[name.substr(0, name.size() - 4)] = RtfPlainText(rtf, name);
        article_rtf[name.substr(0, name.size() - 4)] = rtf;
    }
    EXPECT_LE(article_files, 2000u);
    std::map<std::string, dictionary::DocumentView> views;
    for (std::size_t i = 0; i < facts.terms.size(); ++i) {
        const auto rtf = article_rtf.find(facts.articles[i]);
        ASSERT_NE(rtf, article_rtf.end()) << "article " << facts.articles[i] << " is missing";
        auto [view, fresh] = views.try_emplace(facts.articles[i]);
        if (fresh) view->second.LoadFromBytes(rtf->second);
        const std::string landing = LandingParagraph(view->second, facts.terms[i]);
        EXPECT_TRUE(landing == facts.terms[i] || ListsSpelling(landing, facts.terms[i]))
            << Utf8(facts.terms[i]) << " lands on \"" << Utf8(landing) << "\" in article " << facts.articles[i];
    }
}

// A compiled sample folder, shared by the tests that only read it.
class SampleFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir();
        const auto result = Mkdata({"--sample", "--out", (temp_->Path() / "data").string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        output_ = result.out + result.err;
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }
    void SetUp() override {
        if (!test_support::HaveCommand("unzip")) GTEST_SKIP() << "the program unzip is not installed";
        ASSERT_TRUE(fs::is_directory(Data())) << "the sample did not compile";
    }
    static fs::path Data() { return temp_->Path() / "data"; }
    static TempDir* temp_;
    static std::string output_;
};
TempDir* SampleFolder::temp_ = nullptr;
std::string SampleFolder::output_;

// The headwords of the sample source, as the source writes them.
// The row of a source headword: a key of the abbreviations page without the
// source's "_" ("_a." is the row "A.").
std::string RowOf(const std::string& headword) { return headword.starts_with("_") ? headword.substr(1) : headword; }

std::vector<std::string> SampleHeadwords() {
    const std::string source = ReadFile(test_support::SourceDir() / "tools/mkdata/sample/sample.dict");
    std::vector<std::string> headwords;
    bool in_entry = false;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        const std::string line = source.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("#")) continue;
        if (line.empty()) {
            in_entry = false;
        } else if (!in_entry) {
            headwords.push_back(line);
            in_entry = true;
        }
    }
    return headwords;
}

TEST_F(SampleFolder, PassesTheFolderChecks) {
    FolderFacts facts;
    CheckDataFolder(Data(), kDefaultPassword, facts);
    if (HasFatalFailure()) return;
    // Every headword of the source is a row, upper-cased, in the source's order within its page.
    std::vector<std::string> expected;
    for (const std::string& headword : SampleHeadwords()) expected.push_back(platform::UpperCase1251(Cp1251(RowOf(headword))));
    std::vector<std::string> rows = facts.headwords;
    std::sort(expected.begin(), expected.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
    // The sample has a page of other signs, and no page beyond the listed ones.
    std::set<std::string> codes;
    for (const auto& file : fs::directory_iterator(Data() / "page")) codes.insert(file.path().stem().string());
    const auto all = ExpectedPageCodes(true);
    EXPECT_EQ(codes, std::set<std::string>(all.begin(), all.end()));
    // The password is never printed.
    EXPECT_THAT(output_, Not(HasSubstr(kDefaultPassword)));
}

TEST_F(SampleFolder, RowsOfChosenHeadwords) {
    const auto headwords = ReadIndexFile(Data() / "cfg" / "text.cd");
    const auto crosswords = ReadIndexFile(Data() / "cfg" / "cross.cd");
    const auto pages = ReadIndexFile(Data() / "cfg" / "page.cd");
    struct Case {
        const char* headword;  // as text.cd holds it (UTF-8 here)
        const char* crossword;
        const char* page;
    };
    const Case cases[] = {
        {"ICE-CREAM", "ICECREAM", "090"},  {"WATER-CARRIER", "WATERCARRIER", "230"},
        {"'EM", "EM", "301"},              {"-LESS", "LESS", "301"},
        {"24-HOUR", "HOUR", "301"},        {"A.", "A", "sokr"},
        {"РАЗГ.", "РАЗГ", "sokr"},         {"НАПР.", "НАПР", "sokr"},
        {"X-RAY", "XRAY", "240"},          {"ZOO", "ZOO", "260"},
    };
    for (const Case& c : cases) {
        const auto row = std::find(headwords.begin(), headwords.end(), Cp1251(c.headword));
        ASSERT_NE(row, headwords.end()) << c.headword;
        const auto i = static_cast<std::size_t>(row - headwords.begin());
        EXPECT_EQ(Utf8(crosswords[i]), c.crossword) << c.headword;
        EXPECT_EQ(pages[i], c.page) << c.headword;
    }
}

TEST_F(SampleFolder, TermsTranslateTheirHeadwords) {
    const auto terms = ReadIndexFile(Data() / "cfg" / "lb.bs");
    const auto articles = ReadIndexFile(Data() / "cfg" / "lb_1.bs");
    auto article_of = [&](const std::string& term) -> std::string {
        const auto row = std::find(terms.begin(), terms.end(), Cp1251(term));
        if (row == terms.end()) return {};
        const std::string number = articles[static_cast<std::size_t>(row - terms.begin())];
        return Utf8(RtfPlainText(ReadFile(Data() / "term" / (number + ".txt")), number));
    };
    struct Case {
        const char* term;
        const char* headword;  // a headword its article lists after it
    };
    // Single-word translations, from senses, sub-senses, sections and homonyms.
    const Case present[] = {
        {"ЯБЛОКО", "apple"}, {"КОШКА", "cat"},     {"КОТ", "cat"},       {"ЁЖ", "hedgehog"},
        {"ЁЛКА", nullptr},   {"ВОЗ", "cart"},      {"ВОДОВОЗ", "water-carrier"},
        {"МЕДВЕДЬ", "bear"}, {"ТЕРПЕТЬ", "bear"},  {"ВАРЕНЬЕ", "jam"},   {"ЗАТОР", "jam"},
        {"ЛЁГКИЙ", "light"}, {"ОТКРЫТЬ", nullptr}, {"КРУГЛОСУТОЧНЫЙ", "24-hour"},
        {"ПРЕДСЕДАТЕЛЬСТВОВАТЬ", nullptr},         {"ОЧКИ", "glass"},
    };
    for (const Case& c : present) {
        const std::string text = article_of(c.term);
        if (c.headword == nullptr) {
            // ЁЛКА comes from the example "fir tree ёлка"; ПРЕДСЕДАТЕЛЬСТВОВАТЬ and
            // ОТКРЫТЬ ("открыть собрание") translate the example "to take the chair": no terms.
            EXPECT_EQ(text, "") << c.term;
            continue;
        }
        ASSERT_NE(text, "") << c.term << " is not a term";
        const std::size_t heading = text.find(std::string(c.term) + "\n");
        ASSERT_NE(heading, std::string::npos) << c.term;
        // The term's block: its heading, its other spellings, its headwords, up
        // to the next heading (a line without lower-case letters).
        std::size_t list_end = heading + std::string(c.term).size() + 1;
        while (list_end < text.size()) {
            const std::size_t line_end = std::min(text.find('\n', list_end), text.size());
            const std::string line = Cp1251(text.substr(list_end, line_end - list_end));
            if (!line.empty() && platform::UpperCase1251(line) == line) break;
            list_end = line_end + 1;
        }
        const std::string list = text.substr(heading, std::min(list_end, text.size()) - heading);
        EXPECT_THAT(list, HasSubstr(c.headword)) << c.term;
    }
    // Words of examples, labels and remarks are no terms.
    for (const char* absent : {"ПРОГОВОРИТЬСЯ", "РАЗГ", "ЗООЛ", "ДЕЛОВОЙ", "КАРТОЧНАЯ", "ИМЯ ПРИЛАГАТЕЛЬНОЕ"})
        EXPECT_EQ(article_of(absent), "") << absent;
    // Terms of one beginning share an article: ВОДОВОЗ (which contains ВОЗ and
    // sorts before it) and ВОЗ, so the heading order of the article matters.
    const auto vodovoz = std::find(terms.begin(), terms.end(), Cp1251("ВОДОВОЗ"));
    const auto voz = std::find(terms.begin(), terms.end(), Cp1251("ВОЗ"));
    ASSERT_NE(vodovoz, terms.end());
    ASSERT_NE(voz, terms.end());
    EXPECT_EQ(articles[static_cast<std::size_t>(vodovoz - terms.begin())],
              articles[static_cast<std::size_t>(voz - terms.begin())]);
    // Е, Ё, Ж in the order of the alphabet.
    auto index_of = [&](const char* term) {
        return std::find(terms.begin(), terms.end(), Cp1251(term)) - terms.begin();
    };
    EXPECT_LT(index_of("ЕХАТЬ"), index_of("ЁЖ"));
    EXPECT_LT(index_of("ЁЖ"), index_of("ЖЕЛТОК"));
    EXPECT_LT(index_of("ЛЕТО"), index_of("ЛЁД"));
}

TEST_F(SampleFolder, PagesEscapeTextAndMarkTheParts) {
    const std::string rtf = UnzipPage(Data() / "page" / "010.cd", "010.rtf", kDefaultPassword);
    // apple [↗æpl] _n. яблоко: bold coloured headword, the stress and æ as
    // \uN with an ASCII fallback, the label in italics, Russian as \'hh.
    EXPECT_THAT(rtf, HasSubstr("{\\b\\cf1\\fs24 apple}"));
    EXPECT_THAT(rtf, HasSubstr("[\\u712'\\u230apl]"));
    EXPECT_THAT(rtf, HasSubstr("{\\i\\cf4 n.}"));
    EXPECT_THAT(rtf, HasSubstr("\\'ff\\'e1\\'eb\\'ee\\'ea\\'ee"));  // яблоко
    // "{см. тж. pie}": the reference words in italics, no braces, the
    // headword a link to its entry.
    EXPECT_THAT(rtf, HasSubstr("{\\i\\cf4 \\'f1\\'ec.} {\\i\\cf4 \\'f2\\'e6.} "
                               "{\\field{\\*\\fldinst HYPERLINK \"PIE\"}{\\fldrslt pie}}"));
    // Numbered senses are paragraphs of their own: about 1) / 2) under 1. / 2.
    const std::string text = Utf8(RtfPlainText(rtf, "010.rtf"));
    EXPECT_THAT(text, HasSubstr("\n1) вокруг, кругом\n"));
    EXPECT_THAT(text, HasSubstr("\n2. prep. о, об, относительно;\na book about birds книга о птицах\n"));
}

TEST_F(SampleFolder, PagesOpenWithZipcat) {
    if (!fs::exists(ToolPath("zipcat"))) GTEST_SKIP() << "zipcat is not built in this tree";
    FolderFacts facts;
    CheckDataFolder(Data(), kDefaultPassword, facts);  // compares zipcat with unzip page by page
}

TEST_F(SampleFolder, DictlookupFindsSampleWords) {
    if (!fs::exists(ToolPath("dictlookup"))) GTEST_SKIP() << "dictlookup is not built in this tree";
    const auto terms = ReadIndexFile(Data() / "cfg" / "lb.bs");
    const auto articles = ReadIndexFile(Data() / "cfg" / "lb_1.bs");
    const auto hedgehog = std::find(terms.begin(), terms.end(), Cp1251("ЁЖ"));
    ASSERT_NE(hedgehog, terms.end());
    const std::string hedgehog_article = articles[static_cast<std::size_t>(hedgehog - terms.begin())];
    struct Case {
        std::vector<std::string> query;
        std::string expected_line;
    };
    const Case cases[] = {
        {{"prefix", "ice"}, "ICE\t090"},
        {{"prefix", "ice"}, "ICE-CREAM\t090"},
        {{"prefix", "a."}, "A.\tsokr"},
        {{"cross", "c+t"}, "CAT\t030\tCAT"},
        {{"cross", "icecream"}, "ICECREAM\t090\tICE-CREAM"},
        {{"term", "ёж"}, "ЁЖ\t" + hedgehog_article},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{ToolPath("dictlookup").string(), "--data", Data().string()};
        argv.insert(argv.end(), c.query.begin(), c.query.end());
        const auto result = test_support::Run(argv);
        EXPECT_EQ(result.exit_code, 0) << c.query[1] << ": " << result.err;
        EXPECT_THAT(result.out, HasSubstr(c.expected_line + "\n")) << c.query[0] << " " << c.query[1];
    }
}

TEST_F(SampleFolder, WrongPasswordOpensNoPage) {
    const auto result = test_support::Run({"unzip", "-p", "-P", "12345678901234567890", (Data() / "page" / "010.cd").string()});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.out, Not(HasSubstr("\\rtf1")));
}

TEST_F(SampleFolder, TitleAndPictures) {
    EXPECT_EQ(ReadFile(Data() / "cfg" / "main.cfg"), Cp1251("Англо-русский словарь (учебный образец)") + "\r\n");
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"splash.bmp", 349, 249}, Case{"splash_about.bmp", 351, 249}}) {
        const std::string bmp = ReadFile(Data() / "cfg" / c.name);
        ASSERT_GT(bmp.size(), 54u) << c.name;
        EXPECT_EQ(bmp.substr(0, 2), "BM") << c.name;
        EXPECT_EQ(static_cast<int>(Le(bmp, 18, 4)), c.width) << c.name;
        EXPECT_EQ(static_cast<int>(Le(bmp, 22, 4)), c.height) << c.name;
        EXPECT_EQ(Le(bmp, 28, 2), 24u) << c.name;
        EXPECT_EQ(Le(bmp, 30, 4), 0u) << c.name << ": compressed";
    }
    // The splash's progress-bar place (50, 198, 253 x 20) is plain orange
    // background; the title strip is green. 24-bit rows bottom-up, BGR,
    // padded to 4 bytes.
    const std::string bmp = ReadFile(Data() / "cfg" / "splash.bmp");
    const std::size_t offset = Le(bmp, 10, 4);
    const std::size_t row_bytes = (349 * 3 + 3) / 4 * 4;
    auto pixel = [&](int x, int y) {
        const std::size_t at = offset + static_cast<std::size_t>(248 - y) * row_bytes + static_cast<std::size_t>(x) * 3;
        return std::vector<int>{static_cast<unsigned char>(bmp[at + 2]), static_cast<unsigned char>(bmp[at + 1]),
                                static_cast<unsigned char>(bmp[at])};
    };
    for (int y = 198; y < 218; y += 3)
        for (int x = 50; x < 303; x += 7) ASSERT_EQ(pixel(x, y), (std::vector<int>{249, 205, 138})) << x << "," << y;
    EXPECT_EQ(pixel(300, 10), (std::vector<int>{135, 199, 155}));
    // The title is drawn: dark text pixels right of the emblem, in the upper half.
    bool dark = false;
    for (int y = 40; y < 150 && !dark; ++y)
        for (int x = 80; x < 340 && !dark; ++x) {
            const auto rgb = pixel(x, y);
            dark = rgb[0] + rgb[1] + rgb[2] < 150;
        }
    EXPECT_TRUE(dark) << "no title text on the splash picture";
}

// A small dictd dictionary made here: the entries' text, gzipped with the
// real gzip, and an index whose offsets are written in dictd's base64.
struct Dictd {
    fs::path index, dict;
};

using test_support::DictdNumber;

Dictd MakeDictd(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& entries,
                const std::string& extra_index_lines = "") {
    std::string dict, index;
    for (const auto& [key, text] : entries) {
        index += key + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
        dict += text;
    }
    index += extra_index_lines;
    WriteFile(dir / "test.dict", dict);
    WriteFile(dir / "test.index", index);
    test_support::Shell("gzip -9 -n -f test.dict && mv test.dict.gz test.dict.dz", dir);
    return {dir / "test.index", dir / "test.dict.dz"};
}

const std::vector<std::pair<std::string, std::string>> kDictdEntries = {
    {"00-database-short", "00-database-short\n     Test English-Russian\n"},
    {"abc", "ABC\n   [↗ɛɪbi:↗si:] _n. азбука, алфавит\n"},
    {"london", "London\n   [↗lʌndɜn] _n. Лондон\n"},
    {"zoo", "zoo\n   [zu:] _n. зоопарк; _attr. zoo keeper смотритель зоопарка\n"},
};

TEST(MkdataDictd, CompilesADictdDictionary) {
    REQUIRE_COMMAND("gzip");
    REQUIRE_COMMAND("unzip");
    TempDir temp;
    const Dictd dictd = MakeDictd(temp.Path(), kDictdEntries);
    const auto result = Mkdata({"--dictd", dictd.index.string(), dictd.dict.string(), "--out", (temp / "data").string(),
                                "--title", "Проверочный словарь"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    FolderFacts facts;
    CheckDataFolder(temp / "data", kDefaultPassword, facts);
    if (HasFatalFailure()) return;
    // The metadata entry is no word; the headwords as the entries write them.
    EXPECT_EQ(facts.headwords, (std::vector<std::string>{"ABC", "LONDON", "ZOO"}));
    EXPECT_EQ(facts.page_codes, (std::vector<std::string>{"010", "120", "260"}));
    EXPECT_THAT(Utf8(facts.page_text.at("120")), HasSubstr("LONDON\n"));
    const std::string page = UnzipPage(temp / "data" / "page" / "120.cd", "120.rtf", kDefaultPassword);
    EXPECT_THAT(page, HasSubstr("{\\b\\cf1\\fs24 London}"));
    EXPECT_EQ(facts.terms, (std::vector<std::string>{Cp1251("АЗБУКА"), Cp1251("АЛФАВИТ"), Cp1251("ЗООПАРК"),
                                                     Cp1251("ЛОНДОН")}));
    EXPECT_EQ(ReadFile(temp / "data" / "cfg" / "main.cfg"), Cp1251("Проверочный словарь") + "\r\n");
    EXPECT_FALSE(fs::exists(temp / "data" / "page" / "301.cd")) << "no headword needs the page of other signs";
}

// Markup as the Mueller dictionary's dictd edition writes it (cases taken
// from its entries, shortened): two-digit sense numbers without a blank, a
// word broken at its hyphen across lines, a continuation line without
// indentation, homonym numbers glued to the transcription.
TEST(MkdataDictd, ReadsTheMarkupOfMuellerEntries) {
    REQUIRE_COMMAND("gzip");
    REQUIRE_COMMAND("unzip");
    TempDir temp;
    const Dictd dictd = MakeDictd(temp.Path(), {
        {"ad hoc", "ad hoc\n   [↗æd↗hɘk] _лат. _a. специальный; ad hoc\ncommittee специальный комитет\n"},
        {"cab", "cab\n   _I  [kæb] _n. такси\n   _III[kæb] _n. будка\n"},
        {"run", "run\n   [rʌn] _n.\n      9) средний тип\n      10)стадо животных, косяк рыбы\n"
                "      11)тираж; the run of the hills is N. E. холмы тянутся на северо-\n      восток\n"},
    });
    const auto result = Mkdata({"--dictd", dictd.index.string(), dictd.dict.string(), "--out", (temp / "data").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto page_text = [&](const char* code) {
        const std::string archive = std::string(code).append(".cd");
        const std::string entry = std::string(code).append(".rtf");
        std::string text(1, '\n');
        text += Utf8(RtfPlainText(UnzipPage(temp / "data" / "page" / archive, entry, kDefaultPassword), entry));
        return text;
    };
    const std::string a = page_text("010"), c = page_text("030"), r = page_text("180");
    struct Case {
        const std::string* page;
        const char* line;  // a whole paragraph of the page
    };
    const Case cases[] = {
        {&a, "ad hoc"},
        {&a, "ad hoc committee специальный комитет"},
        {&c, "III [k?b] n. будка"},
        {&r, "9) средний тип"},
        {&r, "10) стадо животных, косяк рыбы"},
        {&r, "11) тираж;"},
        {&r, "the run of the hills is N. E. холмы тянутся на северо-восток"},
    };
    for (const Case& k : cases) {
        std::string paragraph(1, '\n');
        paragraph += k.line;
        paragraph += '\n';
        EXPECT_THAT(*k.page, HasSubstr(paragraph)) << k.line;
    }
    std::vector<std::string> terms;
    for (const std::string& term : ReadIndexFile(temp / "data" / "cfg" / "lb.bs")) terms.push_back(Utf8(term));
    // Without a morphology the words of phrases ("стадо животных, косяк рыбы")
    // are terms as written; the example "ad hoc committee ..." gives none.
    EXPECT_EQ(terms, (std::vector<std::string>{"БУДКА", "ЖИВОТНЫХ", "КОСЯК", "РЫБЫ", "СПЕЦИАЛЬНЫЙ", "СРЕДНИЙ", "СТАДО",
                                               "ТАКСИ", "ТИП", "ТИРАЖ"}));
}

TEST(MkdataDictd, PasswordComesFromTheSettingsFile) {
    REQUIRE_COMMAND("unzip");
    TempDir temp;
    struct Case {
        const char* description;
        bool beside;     // dictionary.ini beside the data folder, or --ini
        const char* ini;
        const char* password;
    };
    const Case cases[] = {
        {"--ini with the archive section", false, "[archive]\npassword=Secret-42\n", "Secret-42"},
        {"beside the folder, blanks and case", true, "; comment\n[ARCHIVE]\n  Password = 99887766 \n", "99887766"},
        {"a byte-order mark and CR LF", true, "\xEF\xBB\xBF[archive]\r\npassword=Secret-43\r\n", "Secret-43"},
        {"no password: the default", true, "; nothing set\n[archive]\n", kDefaultPassword},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path root = temp / std::to_string(n++);
        fs::create_directories(root);
        WriteFile(root / (c.beside ? "dictionary.ini" : "other.ini"), c.ini);
        std::vector<std::string> args{"--sample", "--out", (root / "data").string()};
        if (!c.beside) args.insert(args.end(), {"--ini", (root / "other.ini").string()});
        const auto result = Mkdata(args);
        ASSERT_EQ(result.exit_code, 0) << c.description << ": " << result.err;
        EXPECT_THAT(result.out + result.err, Not(HasSubstr(c.password))) << c.description;
        const fs::path archive = root / "data" / "page" / "260.cd";
        EXPECT_EQ(test_support::Run({"unzip", "-t", "-P", c.password, archive.string()}).exit_code, 0) << c.description;
        if (std::string(c.password) != kDefaultPassword) {
            EXPECT_NE(test_support::Run({"unzip", "-t", "-P", kDefaultPassword, archive.string()}).exit_code, 0)
                << c.description;
        }
    }
}

// Bad input: a clear error naming the file (and line), exit status 1, and
// neither the data folder nor a temporary folder left behind.
TEST(MkdataErrors, BadInputLeavesNothing) {
    REQUIRE_COMMAND("gzip");
    struct Case {
        const char* description;
        std::string index_extra;   // lines appended to a good index
        std::string dict_bytes;    // replaces the .dict.dz when not empty
        std::vector<std::pair<std::string, std::string>> entries;
        std::string expected;      // in the error text
    };
    const auto good = kDictdEntries;
    const Case cases[] = {
        {"index line without its three fields", "broken\tA\n", "", good, "test.index:5: expected headword, offset and length"},
        {"index line with no tab", "justaword\n", "", good, "test.index:5:"},
        {"offset past the end", "far\tZZZZ\tB\n", "", good, "test.index:5: the entry (offset"},
        {"length past the end", "long\tA\tZZZ\n", "", good, "lies past the end of"},
        {"offset not base64", "odd\tA!\tB\n", "", good, "test.index:5: offset or length is not a dictd base64"},
        {".dict.dz not gzip", "", "this is plain text, not gzip", good, "test.dict.dz: not a gzip file"},
        {"damaged gzip", "", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage!", 18), good, "test.dict.dz: damaged gzip data"},
        {"entry not UTF-8", "", "", {{"bad", "bad\n   \xff\xfe _n. x\n"}}, "test.index:1: the headword or its entry"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        const Dictd dictd = MakeDictd(temp.Path(), c.entries, c.index_extra);
        if (!c.dict_bytes.empty()) WriteFile(dictd.dict, c.dict_bytes);
        const auto result = Mkdata({"--dictd", dictd.index.string(), dictd.dict.string(), "--out", (temp / "data").string()});
        EXPECT_EQ(result.exit_code, 1) << c.description;
        EXPECT_THAT(result.err, HasSubstr(c.expected)) << c.description;
        std::vector<std::string> left;
        for (const auto& file : fs::directory_iterator(temp.Path())) left.push_back(file.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"test.dict.dz", "test.index"})) << c.description;
    }
}

TEST(MkdataErrors, TargetsThatCannotBeWritten) {
    TempDir temp;
    WriteFile(temp / "plain-file", "x");
    WriteFile(temp / "notes" / "keep.txt", "my notes");
    WriteFile(temp / "empty.ini", "[archive]\npassword=\n");
    WriteFile(temp / "section.ini", "[window]\nsize=1\n[archive]\npassword=Secret-44\n");
    WriteFile(temp / "key.ini", "\xEF\xBB\xBF[archive]\r\npasword=Secret-45\r\n");
    struct Case {
        const char* description;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {"parent is a file", {"--sample", "--out", (temp / "plain-file" / "data").string()}, "plain-file: the folder to hold"},
        {"parent is missing", {"--sample", "--out", (temp / "missing" / "data").string()}, "missing: the folder to hold"},
        {"target is a file", {"--sample", "--out", (temp / "plain-file").string()}, "plain-file: exists and is not a folder"},
        {"target is someone's folder", {"--sample", "--out", (temp / "notes").string()}, "notes: exists and is not a data folder"},
        {"settings file missing", {"--sample", "--out", (temp / "data").string(), "--ini", (temp / "none.ini").string()}, "none.ini: cannot open"},
        {"empty password", {"--sample", "--out", (temp / "data").string(), "--ini", (temp / "empty.ini").string()}, "empty.ini:2: the archive password is empty"},
        {"unknown section", {"--sample", "--out", (temp / "data").string(), "--ini", (temp / "section.ini").string()}, "section.ini:1: unknown section 'window'"},
        {"unknown key", {"--sample", "--out", (temp / "data").string(), "--ini", (temp / "key.ini").string()}, "key.ini:2: unknown key 'pasword' in [archive]"},
    };
    for (const Case& c : cases) {
        const auto result = Mkdata(c.args);
        EXPECT_EQ(result.exit_code, 1) << c.description;
        EXPECT_THAT(result.err, HasSubstr(c.expected)) << c.description;
        EXPECT_THAT(result.err, Not(HasSubstr("Secret"))) << c.description;
    }
    EXPECT_EQ(ReadFile(temp / "notes" / "keep.txt"), "my notes");
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(temp.Path())) left.push_back(file.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"empty.ini", "key.ini", "notes", "plain-file", "section.ini"}));
}

TEST(MkdataErrors, MoreHeadwordsThanTheTableHolds) {
    TempDir temp;
    // 80001 index lines, all naming the one entry of the dictionary.
    std::string index;
    for (int i = 0; i <= 80000; ++i) {
        index += 'w';
        index += std::to_string(i);
        index += "\tA\tF\n";
    }
    WriteFile(temp / "big.index", index);
    WriteFile(temp / "big.dict", "word\n _n. x\n");
    const auto result = Mkdata({"--dictd", (temp / "big.index").string(), (temp / "big.dict").string(), "--out",
                                (temp / "data").string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.err, HasSubstr("80001 entries; the index holds at most 80000"));
    EXPECT_FALSE(fs::exists(temp / "data"));
}

TEST(MkdataErrors, WrongCalls) {
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"--sample"},
        {"--sample", "--dictd", "a", "b", "--out", "x"},
        {"--dictd", "only-index"},
        {"--sample", "--out", "x", "--frobnicate"},
    };
    for (const auto& call : calls) {
        const auto result = Mkdata(call);
        EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(call);
        EXPECT_THAT(result.err, HasSubstr("usage: mkdata")) << ::testing::PrintToString(call);
    }
    EXPECT_EQ(Mkdata({"--help"}).exit_code, 0);
}

TEST(MkdataMueller, TheFullDictionaryPassesTheFolderChecks) {
    REQUIRE_COMMAND("unzip");
    const auto mueller = test_support::FindMueller();
    if (!mueller) GTEST_SKIP() << "mueller7-dict is not installed";
    TempDir temp;
    const auto result = Mkdata({"--dictd", mueller->index.string(), mueller->dict.string(), "--out", (temp / "data").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    FolderFacts facts;
    CheckDataFolder(temp / "data", kDefaultPassword, facts);
    if (HasFatalFailure()) return;
    // The rows are the dictionary's own index words (its metadata aside), upper-cased.
    std::vector<std::string> expected;
    const std::string index = ReadFile(mueller->index);
    std::size_t start = 0;
    while (start < index.size()) {
        std::size_t end = index.find('\n', start);
        if (end == std::string::npos) end = index.size();
        const std::string word = index.substr(start, index.find('\t', start) - start);
        start = end + 1;
        if (!word.starts_with("00-database-")) expected.push_back(platform::UpperCase1251(Cp1251(RowOf(word))));
    }
    // A key the source split between headword and body ("и" / "пр. et
    // cetera") is whole in its row ("И ПР."): counted as its first word.
    const std::set<std::string> known(expected.begin(), expected.end());
    std::vector<std::string> rows;
    for (const std::string& row : facts.headwords) {
        const std::size_t blank = row.find(' ');
        const bool joined = !known.contains(row) && blank != std::string::npos && row.back() == '.' &&
                            known.contains(row.substr(0, blank));
        rows.push_back(joined ? row.substr(0, blank) : row);
    }
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_TRUE(rows == expected) << "text.cd differs from the words of " << mueller->index;
    EXPECT_EQ(ReadFile(temp / "data" / "cfg" / "main.cfg"), Cp1251("Англо-русский словарь В. К. Мюллера") + "\r\n");
    // Well-known words and their translations.
    auto row_of = [&](const char* word) {
        return std::find(facts.headwords.begin(), facts.headwords.end(), Cp1251(word)) - facts.headwords.begin();
    };
    EXPECT_EQ(facts.page_codes.at(static_cast<std::size_t>(row_of("CAT"))), "030");
    EXPECT_EQ(facts.crosswords.at(static_cast<std::size_t>(row_of("ICE-CREAM"))), "ICECREAM");
    const auto term = std::find(facts.terms.begin(), facts.terms.end(), Cp1251("КОШКА"));
    ASSERT_NE(term, facts.terms.end());
    const std::string& article = facts.article_text.at(facts.articles[static_cast<std::size_t>(term - facts.terms.begin())]);
    EXPECT_THAT(article, HasSubstr("cat"));
}

TEST(MkdataRebuild, ReplacesAnOldDataFolder) {
    REQUIRE_COMMAND("unzip");
    TempDir temp;
    ASSERT_EQ(Mkdata({"--sample", "--out", (temp / "data").string()}).exit_code, 0);
    WriteFile(temp / "data" / "page" / "999.cd", "stale");
    const auto result = Mkdata({"--sample", "--out", (temp / "data").string() + "/"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_FALSE(fs::exists(temp / "data" / "page" / "999.cd"));
    EXPECT_TRUE(fs::exists(temp / "data" / "page" / "010.cd"));
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(temp.Path())) left.push_back(file.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"data"}));
}

}  // namespace
