// mkdata: the data compiler.
//
//   mkdata --dictd INDEX DICT_DZ --out DIR [--ini FILE] [--title TEXT] [--forms AFF DIC] [--english DIR]
//                [--frequency DIR] [--report]
//   mkdata --sample --out DIR [--ini FILE] [--title TEXT] [--forms AFF DIC] [--english DIR]
//                [--frequency DIR] [--report]
//
// Exit status: 0 when the folder was built, 1 when the source or the target
// was at fault (nothing is left behind), 2 for a wrong call.
#include "platform/codepage.h"
#include "platform/shown_text.h"
#include "tools/mkdata/data_folder.h"
#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/english_forms.h"
#include "tools/mkdata/morphology.h"
#include "tools/mkdata/settings.h"
#include "dictionary/settings.h"
#include "tools/mkdata/source.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// main returns 0 itself for a finished build and for --help; these two keep a build that failed
// apart from a call that never started one, so that a script can tell which it was.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Goes to standard output for --help, as text that was asked for, and to standard error after the
// problem when Usage prints it. The bounds in it are written out by hand: whoever changes a limit
// where it is enforced has to change the figure here as well.
constexpr const char* kUsage =
    "usage: mkdata --dictd INDEX DICT_DZ --out DIR [--ini FILE] [--title TEXT] [--forms AFF DIC] [--english DIR]\n"
    "                    [--frequency DIR] [--report]\n"
    "       mkdata --sample --out DIR [--ini FILE] [--title TEXT] [--forms AFF DIC] [--english DIR]\n"
    "                    [--frequency DIR] [--report]\n"
    "\n"
    "Builds the dictionary's data folder DIR (DIR/cfg, DIR/page, DIR/term) from a\n"
    "dictd dictionary (its .index and .dict.dz) or from the sample dictionary\n"
    "built into mkdata. The folder is written beside DIR under a temporary name\n"
    "and renamed to DIR at the end; an existing data folder DIR is replaced.\n"
    "\n"
    "  --ini FILE    read the archive password from FILE ([archive] password=...);\n"
    "                without it, from dictionary.ini beside DIR (where the program\n"
    "                that reads DIR lives) when that file exists, else the default\n"
    "  --title TEXT  the title line (UTF-8) instead of the source's own\n"
    "  --forms AFF DIC\n"
    "                a Russian Hunspell dictionary (Debian's hunspell-ru: ru_RU.aff,\n"
    "                ru_RU.dic): the Russian search then also finds the forms of\n"
    "                a term (книгу, бежал), and words of phrases become terms in\n"
    "                their dictionary form; without it, terms only\n"
    "  --english DIR WordNet's folder (Debian's wordnet-base: index.noun, noun.exc\n"
    "                and the others): the prefix search then also lists the\n"
    "                headword of an English form first (books, went, bigger);\n"
    "                without it, it guesses base forms with fewer checks\n"
    "  --frequency DIR\n"
    "                WordNet's folder (wordnet-base: its sense counts, cntlist.rev)\n"
    "                or that of SCOWL's size-graded word lists (scowl): the\n"
    "                everyday English words then lead a term's article; without\n"
    "                it, the order of the senses\n"
    "  --report      also print what the pages' build changed in the source's\n"
    "                text: transcriptions per rule, cross-references linked\n"
    "\n"
    "Every input is a regular file (not a FIFO, a device or a folder) within a\n"
    "bound: the dictd index at most 64 MiB; the dictionary body at most 128 MiB\n"
    "as stored and at most 128 MiB unpacked; a settings file at most 1 MiB; a\n"
    "word-frequency file (--frequency) at most 16 MiB.\n"
    "\n"
    "Limits: at most 80000 entries; an entry at most 64 MiB and all entries\n"
    "together at most 1024 MiB of text (an entry counts each time the index names\n"
    "it); a page at most 64 MiB of RTF, what the page view reads.\n";

// These two are used only when --title is absent. They are UTF-8; main converts the chosen title
// to 1251 for the data folder and hands the UTF-8 text to the pictures.
const char* const kMuellerTitle = "Англо-русский словарь В. К. Мюллера";
const char* const kSampleTitle = "Англо-русский словарь (учебный образец)";

// Returns the exit status as well as printing, so that main can leave with a single return
// statement.
int Usage(const std::string& problem) {
    std::cerr << "mkdata: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// Chooses the credits by where the data came from, not by the title: a title given with --title
// changes texts.title alone. The sample is asked about first, so its branch does not depend on the
// source's name.
mkdata::PictureTexts PicturesFor(bool sample, const mkdata::Source& source, const std::string& title) {
    mkdata::PictureTexts texts;
    texts.title = title;
    if (sample) {
        texts.credits = {
            "Учебный образец словаря: около 150 статей, составленных разработчиками программы.",
            "Распространяется вместе с программой.",
        };
    } else if (source.short_name.find("Mueller") != std::string::npos) {
        // The credits the package's copyright file asks for.
        texts.credits = {
            "В. К. Мюллер. Англо-русский словарь, 7-е издание. Москва, 1961.",
            "Электронная версия: © 1996 S. Starostin; © 1999–2000 E. S. Cymbalyuk.",
            "Распространяется на условиях GNU General Public License, версия 2 или (по вашему выбору) любая более поздняя.",
            "Данные из пакета Debian mueller7-dict.",
        };
    } else {
        // A dictd source of another name is credited by that name, or by a general line when it
        // has none; the second line sends the reader to the dictionary's own description for
        // authors and terms.
        texts.credits = {source.short_name.empty() ? "Словарь в формате dictd." : source.short_name,
                         "Авторы и условия распространения указаны в описании словаря (00-database-info)."};
    }
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name is dropped, so args[0] is the first option. The loop below only
    // records what was asked; no input is opened until the whole call has been checked, so a wrong
    // call leaves the disk as it was.
    std::vector<std::string> args(argv + 1, argv + argc);
    bool sample = false;
    std::optional<std::pair<fs::path, fs::path>> dictd;
    std::optional<fs::path> out, ini;
    std::optional<std::pair<fs::path, fs::path>> forms;
    std::vector<fs::path> frequency_folders;
    std::optional<std::string> title;
    bool report = false;
    std::optional<fs::path> english;
    // An option that takes values moves i past them, so the loop's own ++i lands on the next
    // option. A repeated option replaces its earlier value, except --frequency, whose folders add
    // up in the order given.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Makes sure that count more arguments follow the option before any is read. With five
        // arguments and the option at i = 3, value(1) passes (3 + 1 < 5) and value(2) throws,
        // since args[5] would be past the end. The throw is caught within the same turn of the
        // loop and becomes a usage error.
        auto value = [&](std::size_t count) {
            if (i + count >= args.size()) throw std::invalid_argument(arg + " needs " + std::to_string(count) + " value(s)");
        };
        try {
            // Takes effect as soon as it is reached, before the checks after the loop, so --help
            // needs neither a source nor --out. An unknown argument standing before it is still
            // reported first.
            if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (arg == "--sample") {
                sample = true;
            } else if (arg == "--dictd") {
                value(2);
                dictd.emplace(args[i + 1], args[i + 2]);
                i += 2;
            } else if (arg == "--forms") {
                value(2);
                forms.emplace(args[i + 1], args[i + 2]);
                i += 2;
            } else if (arg == "--english") {
                value(1);
                english = args[++i];
            } else if (arg == "--frequency") {
                value(1);
                frequency_folders.push_back(args[++i]);
            } else if (arg == "--out") {
                value(1);
                out = args[++i];
            } else if (arg == "--ini") {
                value(1);
                ini = args[++i];
            } else if (arg == "--report") {
                report = true;
            } else if (arg == "--title") {
                value(1);
                title = args[++i];
            } else {
                return Usage("unknown argument " + arg);
            }
        } catch (const std::invalid_argument& error) {
            return Usage(error.what());
        }
    }
    // Equal values mean that both sources were named or neither was, and one comparison refuses
    // both cases. Past this line dictd holds a value exactly when sample is false, which the
    // dereference at ReadDictd relies on.
    if (sample == dictd.has_value()) return Usage("give either --sample or --dictd INDEX DICT_DZ");
    if (!out || out->empty()) return Usage("--out DIR is missing");

    try {
        mkdata::CompileOptions options;
        options.out = *out;
        // Made absolute first, so that a bare folder name such as data has a parent in which to
        // look for the settings file.
        fs::path target = fs::absolute(*out).lexically_normal();
        // A path that ends in a slash has an empty last part: the parent of /x/data/ is /x/data,
        // and the settings file would be sought inside the target. Stepping up once makes both
        // spellings name the folder itself.
        if (target.filename().empty()) target = target.parent_path();
        const fs::path beside = target.parent_path() / dictionary::kSettingsFileName;
        // The order of precedence: a file named with --ini, then the settings file next to the
        // target, then the built-in default. The neighbour is not looked at when --ini is given,
        // even if it exists.
        if (ini) {
            options.password = mkdata::ArchivePasswordFromFile(*ini);
        } else if (fs::exists(beside)) {
            options.password = mkdata::ArchivePasswordFromFile(beside);
        } else {
            options.password = dictionary::kDefaultArchivePassword;
        }

        const mkdata::Source source = sample ? mkdata::ReadSample() : mkdata::ReadDictd(dictd->first, dictd->second);
        // The first that applies wins, so the source has to be read before this. Only a --title
        // given as an empty string can leave title_text empty, because the last choice is a
        // general word.
        std::string title_text = title ? *title
                                 : sample ? kSampleTitle
                                 : source.short_name.find("Mueller") != std::string::npos ? kMuellerTitle
                                 : !source.short_name.empty() ? source.short_name
                                                              : "Словарь";
        // Converted before the compile starts, so that a title the data folder cannot hold ends
        // the run early. The UTF-8 text is kept beside it for the pictures.
        const auto title_1251 = platform::Utf8ToCp1251(title_text);
        if (!title_1251) throw mkdata::MkdataError("the title is not UTF-8 text that code page 1251 can hold");
        // The cast matters: where char is signed, a Russian letter (0xC0 and up) is negative and
        // would count as below 0x20. Tabs and other control characters are refused along with line
        // breaks.
        for (const char c : *title_1251)
            if (static_cast<unsigned char>(c) < 0x20) throw mkdata::MkdataError("the title must be one line");
        options.title_1251 = *title_1251;
        options.pictures = PicturesFor(sample, source, title_text);

        // This optional and the two after it stand outside their if blocks because options keeps
        // plain pointers into them: they have to outlive the CompileDataFolder call below. A
        // pointer is set only when its option was given.
        std::optional<mkdata::Morphology> morphology;
        if (forms) {
            morphology = mkdata::Morphology::Load(forms->first, forms->second);
            options.morphology = &*morphology;
        }
        std::optional<mkdata::EnglishLexicon> lexicon;
        if (english) {
            lexicon = mkdata::EnglishLexicon::Load(*english);
            options.english = &*lexicon;
        }
        std::optional<mkdata::EnglishFrequency> frequency;
        if (!frequency_folders.empty()) {
            frequency.emplace();
            for (const fs::path& folder : frequency_folders) frequency->Load(folder);
            options.frequency = &*frequency;
        }
        const mkdata::CompileSummary summary = mkdata::CompileDataFolder(source, options);
        std::cout << "mkdata: " << platform::ShownText(target.string()) << ": " << summary.headwords
                  << " headwords on " << summary.pages << " pages, " << summary.terms << " terms in "
                  << summary.articles << " articles, " << summary.spellings << " other spellings, " << summary.forms
                  << " forms\n";
        const mkdata::TranscriptionChanges& t = summary.entries.transcriptions;
        std::cout << "mkdata: " << t.changed << " of " << t.transcriptions
                  << " transcriptions in today's notation; " << summary.entries.links << " cross-references linked\n";
        // by_rule is indexed by the rule's enum value, so casting the loop index back gives the
        // name that belongs to each count.
        if (report) {
            for (std::size_t r = 0; r < mkdata::kTranscriptionRuleCount; ++r)
                std::cout << "mkdata:   " << mkdata::TranscriptionRuleName(static_cast<mkdata::TranscriptionRule>(r))
                          << ": " << t.by_rule[r] << "\n";
            std::cout << "mkdata:   references naming no headword: " << summary.entries.references_unlinked
                      << "\nmkdata:   examples under a phrase's sub-sense: " << summary.entries.sub_sense_examples
                      << ", the phrase's next phrases beside it: " << summary.entries.phrases_after_sub_sense << "\n";
        }
        if (english)
            std::cout << "mkdata: English forms: " << summary.word_classes << " headwords with word classes, "
                      << summary.irregular_forms << " irregular forms\n";
        if (summary.spellings_unreachable > 0)
            std::cout << "mkdata: " << summary.spellings_unreachable
                      << " forms left out: their article's look-up would not reach them\n";
        // This warning and the next go to standard error but leave the exit status at 0: the build
        // has finished by then.
        if (summary.terms_missed > 0)
            std::cerr << "mkdata: warning: the look-up of " << summary.terms_missed
                      << " terms would not land on their heading\n";
        if (summary.terms_dropped > 0)
            std::cerr << "mkdata: warning: " << summary.terms_dropped
                      << " terms past the table's 80000 rows were left out\n";
        return 0;
    } catch (const mkdata::MkdataError& error) {
        // The handlers run from the particular to the general: MkdataError and bad_alloc both
        // derive from std::exception, whose handler would take them if it came first. Each prints
        // one line and falls through to the failure status at the end.
        std::cerr << "mkdata: " << platform::ShownText(error.what()) << "\n";
    } catch (const std::bad_alloc&) {
        // Every input has its bound; this is the machine running short.
        std::cerr << "mkdata: not enough memory to compile this dictionary\n";
    } catch (const std::exception& error) {
        std::cerr << "mkdata: " << platform::ShownText(error.what()) << "\n";
    }
    return kExitFailure;
}
