// The data compiler's Hunspell reader together with the term build: any
// bytes, split at the first NUL into an affix file and a dictionary file,
// read as the morphology; then a fixed source of Russian senses goes through
// the term extraction and the term index with that morphology, as the page
// build runs them. Invariants: a bad morphology is refused with MkdataError
// only; every term and spelling is upper-case 1251 Russian letters and
// hyphens; rows are unique and within the bound asked for; an article is
// RTF without control bytes, its groups balanced.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this target directly.
#include "tools/mkdata/entry_markup.cpp"
#include "tools/mkdata/morphology.cpp"
#include "tools/mkdata/rtf_writer.cpp"
#include "tools/mkdata/sample_source.cpp"
#include "tools/mkdata/sense_terms.cpp"
#include "tools/mkdata/source.cpp"
#include "tools/mkdata/term_article.cpp"
#include "tools/mkdata/term_index.cpp"
#include "tools/mkdata/term_ranking.cpp"
#include "tools/mkdata/text.cpp"

#include <cstdlib>

#include "tests/fuzz/term_build_checks.h"

namespace mkdata {
extern const unsigned char kSampleText[] = {0};
extern const std::size_t kSampleTextSize = 0;
}  // namespace mkdata

using namespace term_build_checks;

namespace {

// Senses in the sample's markup: single words, phrases, forms and Ё.
constexpr char kSource[] =
    "book\n  _n. 1) книга; 2) книги, книгой\n"
    "city\n  _n. город, большой город; группа людей\n"
    "run\n  _v. бежать, бежал; пробежать\n"
    "yellow\n  _a. жёлтый, желтый цвет\n"
    "people\n  _n. люди; старые люди, дети\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mkdata::Source source = mkdata::ParseSample(kSource, "fuzz");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view aff = bytes.substr(0, split);
    const std::string_view dic = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    std::optional<mkdata::Morphology> morphology;
    try {
        morphology.emplace(mkdata::Morphology::Parse(aff, dic, "fuzz.aff", "fuzz.dic"));
    } catch (const mkdata::MkdataError&) {
        return 0;
    }
    mkdata::TermIndex index;
    for (const mkdata::SourceEntry& entry : source.entries) {
        const auto paragraphs = mkdata::SplitParagraphs(source.Body(entry));
        for (const mkdata::SenseTerm& term : mkdata::SenseTerms(paragraphs, &*morphology)) {
            CheckWord(term.term);
            CheckContext(term.context);
            index.Add(term.term, mkdata::ToCp1251Lossy(entry.headword), term.rank, term.context);
        }
    }
    const std::size_t max_rows = 1 + size % 256;
    mkdata::TermIndex::Built built = index.Build(max_rows, &*morphology);
    CheckBuilt(built, max_rows);
    return 0;
}
