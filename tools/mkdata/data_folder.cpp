/*
 * Compiles the entries of a source into pages, index tables and term articles, in two passes over
 * the entries. The first pass settles every entry's printed headword and page code, because the
 * set of headwords must be complete before any RTF is written. The second goes page by page,
 * archives the RTF and gathers index rows and terms on the way. Term articles follow, since
 * writing them decides which spellings stay in the term index, and the forms table is made from
 * what remains. The existing target is touched only by the renames at the end.
 */
#include "tools/mkdata/data_folder.h"

#include "dictionary/english_forms.h"
#include "dictionary/page_viewer.h"
#include "platform/codepage.h"
#include "tools/mkdata/entry_markup.h"
#include "tools/mkdata/entry_rtf.h"
#include "tools/mkdata/forms_table.h"
#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/page_archive.h"
#include "tools/mkdata/sense_terms.h"
#include "tools/mkdata/term_article.h"
#include "tools/mkdata/term_index.h"
#include "tools/mkdata/text.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace mkdata {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kAbbreviationsPage = "sokr";
constexpr std::string_view kOtherSignsPage = "301";

// In code page 1251 the bytes from 0xC0 up are А to я; Ё (0xA8) and ё (0xB8) lie apart from them.
// Other Cyrillic letters below 0xC0, such as the Ukrainian ones, do not count.
bool IsCyrillic1251Letter(unsigned char byte) { return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8; }
bool IsAsciiLetter(unsigned char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

// The stream is tested once, after close, so a failed open, a short write and a failed last flush
// all end in the same error.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw MkdataError(path.string() + ": cannot write the file");
}

// The last line gets its CR LF too, and no lines give an empty file. A line break inside a cell
// would shift every later row against the other files of its table.
void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += kLineEnd;
    }
    WriteBytes(path, bytes);
}

void MakeFolder(const fs::path& path) {
    std::error_code error;
    // create_directory returns false without an error when the folder is already there. That
    // counts as a failure here, and the message then carries no system reason.
    if (!fs::create_directory(path, error) || error)
        throw MkdataError(path.string() + ": cannot create the folder" + (error ? " (" + error.message() + ")" : ""));
}

// The headword as a cell: 1251 bytes, controls (which would break the line
// structure of the index) as blanks, outer blanks trimmed.
std::string HeadwordCell(const std::u32string& headword) {
    std::string cell = ToCp1251Lossy(headword);
    for (char& c : cell)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // For a tab, "cat" and a line feed, the loop above leaves " cat "; first is 1, the last
    // non-blank is 3, and substr(1, 3) gives "cat". A cell of blanks only comes back empty, which
    // the caller has to check.
    const auto first = cell.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

// A hidden name beside the target, unique to this process: ".data.mkdata-1234".
fs::path SiblingPath(const fs::path& out, std::string_view kind) {
    // The name stays in the target's own parent folder, so that the later renames do not cross
    // file systems, where rename fails.
    std::string name(1, '.');
    name += out.filename().string();
    name += kind;
    name += std::to_string(::getpid());
    return out.parent_path() / name;
}

// Removes the temporary folder unless the build succeeded.
class TemporaryFolder {
public:
    explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {
        std::error_code error;
        // The error is ignored because a leftover that could not be removed makes MakeFolder throw
        // on the next line.
        fs::remove_all(path_, error);  // a leftover of a killed run with the same process number
        MakeFolder(path_);
    }
    ~TemporaryFolder() {
        if (!kept_) {
            // Uses the error code form so that a failed removal does not throw a filesystem error
            // while another exception is unwinding.
            std::error_code error;
            fs::remove_all(path_, error);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    fs::path path_;
    bool kept_ = false;
};

// An existing target is replaced only when it is a data folder (or empty):
// a mistyped --out must not remove someone's files.
void CheckTarget(const fs::path& out) {
    std::error_code error;
    const fs::path parent = out.parent_path();
    if (!fs::is_directory(parent, error))
        throw MkdataError(parent.string() + ": the folder to hold the data folder does not exist");
    // The temporary folder and both renames need write access to the parent, so this is asked
    // before the long work starts.
    if (::access(parent.c_str(), W_OK) != 0)
        throw MkdataError(parent.string() + ": cannot write into this folder");
    // symlink_status does not follow links: a link to a folder is refused below as not being a
    // folder, and a dangling link still counts as existing.
    const auto status = fs::symlink_status(out, error);
    if (!fs::exists(status)) return;
    if (!fs::is_directory(status))
        throw MkdataError(out.string() + ": exists and is not a folder; not replacing it");
    // When the folder cannot be read, is_empty returns false, so the target must still show a cfg
    // folder to be replaced.
    const bool empty = fs::is_empty(out, error);
    if (!empty && !fs::is_directory(out / "cfg", error))
        throw MkdataError(out.string() + ": exists and is not a data folder (no cfg/ inside); not replacing it");
}

}  // namespace

std::string PageCodeOf(std::string_view headword_1251) {
    const auto first = static_cast<unsigned char>(headword_1251.front());
    if (first == '_' || IsCyrillic1251Letter(first)) return std::string(kAbbreviationsPage);
    if (IsAsciiLetter(first)) {
        // Setting bit 0x20 folds upper case to lower. For 'C' letter is 2 and code is 30, padded
        // to "030"; 'Z' gives 260, which needs no padding.
        const int letter = (first | 0x20) - 'a';
        const int code = (letter + 1) * 10;
        std::string text = std::to_string(code);
        return std::string(3 - text.size(), '0') + text;
    }
    return std::string(kOtherSignsPage);
}

std::string CrosswordForm(std::string_view headword_1251) {
    // A headword without letters, such as "911", gives an empty form. Its row is still written as
    // an empty line, which keeps the tables aligned.
    std::string letters;
    for (const char c : headword_1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiLetter(byte) || IsCyrillic1251Letter(byte)) letters += static_cast<char>(platform::UpperCase1251(byte));
    }
    return letters;
}

CompileSummary CompileDataFolder(const Source& source, const CompileOptions& options) {
    fs::path out = fs::absolute(options.out).lexically_normal();
    if (out.filename().empty()) out = out.parent_path();  // "data/" names the folder data
    // Catches the root folder, which has no name to build a sibling from and no parent to rename
    // within.
    if (out.filename().empty() || out == out.root_path())
        throw MkdataError(options.out.string() + ": not a folder name");
    CheckTarget(out);
    if (source.entries.size() > kMaxRows)
        throw MkdataError("the source has " + std::to_string(source.entries.size()) +
                          " entries; the index holds at most " + std::to_string(kMaxRows));

    // Pages in the order of the page listing (names ascending): 010 ... 260, 301, sokr.
    std::map<std::string, std::vector<std::size_t>> pages;
    // Both vectors are indexed like source.entries and are filled in the first pass for use in the
    // second.
    std::vector<std::string> cells(source.entries.size());
    std::vector<bool> abbreviation(source.entries.size());
    for (std::size_t i = 0; i < source.entries.size(); ++i) {
        const std::u32string& headword = source.entries[i].headword;
        cells[i] = HeadwordCell(headword);
        if (cells[i].empty()) throw MkdataError(source.entries[i].origin + ": the headword is empty");
        // The code is taken before an abbreviation's key may replace the cell below, so the key
        // changes the row's text but not its page.
        std::string code = PageCodeOf(cells[i]);
        const std::size_t first = headword.find_first_not_of(U' ');
        abbreviation[i] = code == kAbbreviationsPage && first != std::u32string::npos &&
                          IsAbbreviationHeadword(std::u32string_view(headword).substr(first));
        if (abbreviation[i]) {
            // The key as the page shows it is the row's headword.
            std::vector<Paragraph> paragraphs = SplitParagraphs(source.Body(source.entries[i]));
            const std::string key = HeadwordCell(AbbreviationKey(headword.substr(first), paragraphs));
            if (!key.empty()) cells[i] = key;
        }
        pages[code].push_back(i);
    }
    // Every letter button and the abbreviations button find a page.
    for (int letter = 1; letter <= 26; ++letter) pages.try_emplace(PageCodeOf(std::string(1, static_cast<char>('a' + letter - 1))));
    // try_emplace leaves a page that already has entries as it is. Page 301 is not added here, so
    // it exists only when some headword needs it.
    pages.try_emplace(std::string(kAbbreviationsPage));

    // From here on an exception removes the half-built folder through the destructor; the checks
    // above fail before anything is written.
    TemporaryFolder temporary(SiblingPath(out, ".mkdata-"));
    const fs::path cfg = temporary.path() / "cfg";
    const fs::path page_folder = temporary.path() / "page";
    const fs::path term_folder = temporary.path() / "term";
    MakeFolder(cfg);
    MakeFolder(page_folder);
    MakeFolder(term_folder);

    HeadwordSet headwords;
    for (const std::string& cell : cells) headwords.insert(platform::UpperCase1251(cell));
    const HeadwordLetters letters = LettersIndex(headwords);

    std::vector<std::string> text_lines, cross_lines, page_lines;
    TermIndex terms;
    EntryStats stats;
    // Rows follow page order, not source order: with zebra before apple in the source, page 010
    // comes before 260 and APPLE is the earlier row. Within a page the source order stays.
    for (const auto& [code, members] : pages) {
        RtfWriter rtf;
        if (members.empty()) rtf.Raw("\\pard ");
        for (const std::size_t i : members) {
            // One entry decoded at a time: the source holds its bytes once.
            const SourceEntry& entry = source.entries[i];
            std::vector<Paragraph> paragraphs = SplitParagraphs(source.Body(entry));
            if (abbreviation[i]) {
                const std::u32string& headword = entry.headword;
                // The returned key is dropped because the first pass has already used it. The call
                // is repeated because the paragraphs have been decoded afresh.
                AbbreviationKey(std::u32string_view(headword).substr(headword.find_first_not_of(U' ')), paragraphs);
            }
            WriteEntryRtf(rtf, cells[i], paragraphs, headwords, &stats, abbreviation[i], &letters);
            // A page the page view cannot read whole would show as empty.
            if (rtf.Size() > dictionary::kPageStreamLimit)
                throw MkdataError(entry.origin + ": page " + code + " grows past " +
                                  std::to_string(dictionary::kPageStreamLimit >> 20) +
                                  " MiB of RTF with this entry, more than the page view reads");
            // These three lines must be added together for every entry, since line i of the three
            // files describes one row.
            text_lines.push_back(platform::UpperCase1251(cells[i]));
            cross_lines.push_back(CrosswordForm(cells[i]));
            page_lines.push_back(code);
            for (const SenseTerm& term : SenseTerms(paragraphs, options.morphology))
                terms.Add(term.term, cells[i], term.rank, term.context);
        }
        if (members.empty()) rtf.Raw("\\par\n");
        // The entry inside the archive must be named after the page code, because the reader asks
        // <code>.cd for <code>.rtf with the same password.
        WritePageArchive(page_folder / (code + ".cd"), code + ".rtf", rtf.Finish(), options.password);
    }
    WriteLines(cfg / "text.cd", text_lines);
    WriteLines(cfg / "cross.cd", cross_lines);
    WriteLines(cfg / "page.cd", page_lines);
    std::size_t word_classes = 0, irregular_forms = 0;
    if (options.english != nullptr) {
        const EnglishLexicon::Files english = options.english->ForHeadwords(text_lines);
        WriteLines(temporary.path() / dictionary::kWordClassFile, english.word_classes);
        WriteLines(temporary.path() / dictionary::kIrregularFormFile, english.irregular_forms);
        word_classes = english.word_classes.size();
        irregular_forms = english.irregular_forms.size();
    }

    // Articles first: writing one tells which spellings its look-up cannot
    // reach, and those leave the index before it is written.
    // The forms of the terms go to cfg/forms, which the search reads beside
    // the table: the table's rows are the terms and their Е spellings.
    TermIndex::Built built = terms.Build(kMaxRows, nullptr, options.frequency);
    // Collected over all articles and removed after the loop, so that built stays unchanged while
    // the loop's indexes point into it.
    std::vector<std::pair<std::size_t, std::string>> dropped;
    std::size_t missed_terms = 0;
    // Takes each run of neighbouring terms with the same article number. Articles 1, 1, 2 give
    // members {0, 1}, then {2}. Terms of one article must be adjacent: a second run with the same
    // number would overwrite the first run's file.
    for (std::size_t first = 0; first < built.terms.size();) {
        std::size_t last = first;
        while (last < built.terms.size() && built.terms[last].article == built.terms[first].article) ++last;
        std::vector<std::size_t> members(last - first);
        for (std::size_t k = 0; k < members.size(); ++k) members[k] = first + k;
        TermArticle article = WriteTermArticle(built, members);
        WriteBytes(term_folder / (std::to_string(built.terms[first].article) + ".txt"), article.rtf);
        dropped.insert(dropped.end(), article.dropped.begin(), article.dropped.end());
        missed_terms += article.missed_terms;
        first = last;
    }
    // Must come before the rows are written out and before the forms table is made, since both
    // read built.
    DropSpellings(built, dropped);
    std::vector<std::string> term_lines, article_lines;
    for (const TermIndex::Row& row : built.rows) {
        term_lines.push_back(row.text);
        article_lines.push_back(std::to_string(built.terms[row.term].article));
    }
    // Takes the last article number as the count, which relies on numbers rising from 1 without
    // gaps. The empty case is split off because back() needs an element.
    const std::size_t article_count = built.terms.empty() ? 0 : built.terms.back().article;
    WriteLines(cfg / "lb.bs", term_lines);
    WriteLines(cfg / "lb_1.bs", article_lines);

    std::size_t form_lines = 0;
    if (options.morphology != nullptr) {
        const FormsTable forms = WriteFormsTable(built, *options.morphology, options.frequency);
        WriteBytes(cfg / "forms", forms.bytes);
        form_lines = forms.lines;
    }

    WriteLines(cfg / "main.cfg", {options.title_1251});
    WritePictures(cfg / "splash.bmp", cfg / "splash_about.bmp", options.pictures);

    // Into place: an old data folder is moved aside first and removed after.
    std::error_code error;
    const fs::path old = SiblingPath(out, ".mkdata-old-");
    const bool replacing = fs::exists(fs::symlink_status(out, error));
    // A folder cannot be renamed onto one that has contents, so the old data moves aside first. If
    // that move fails, the old folder stays where it was and the new one is discarded.
    if (replacing) {
        fs::remove_all(old, error);
        fs::rename(out, old, error);
        if (error) throw MkdataError(out.string() + ": cannot move the old data folder aside (" + error.message() + ")");
    }
    fs::rename(temporary.path(), out, error);
    if (error) {
        // Puts the old data back under its name. Should this rename fail as well, the data remains
        // in the hidden .mkdata-old- folder, and the error reported is the first one.
        std::error_code restore;
        if (replacing) fs::rename(old, out, restore);
        throw MkdataError(out.string() + ": cannot rename the new data folder into place (" + error.message() + ")");
    }
    temporary.Keep();
    // The new data is already in place, so failing to remove the old folder does not fail the
    // build.
    if (replacing) fs::remove_all(old, error);

    CompileSummary summary;
    summary.headwords = text_lines.size();
    // Counts the empty pages too, so it is at least 27: 26 letters and the abbreviations.
    summary.pages = pages.size();
    summary.terms = built.terms.size();
    // Counted after the unreachable spellings have left: 13 rows for 10 terms make 3 other
    // spellings.
    summary.spellings = built.rows.size() - built.terms.size();
    summary.articles = article_count;
    summary.terms_dropped = built.terms_dropped;
    summary.spellings_unreachable = dropped.size();
    summary.terms_missed = missed_terms;
    summary.entries = stats;
    summary.word_classes = word_classes;
    summary.irregular_forms = irregular_forms;
    summary.forms = form_lines;
    return summary;
}

}  // namespace mkdata
