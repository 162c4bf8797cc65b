// The data compiler's Russian term index: any bytes as a source in the sample
// format, every entry through the term extraction (with and without a small
// morphology), the index built with few rows so that its limits are met, and
// every article written. Invariants: an invalid source is refused with
// MkdataError only; every term and spelling is upper-case 1251 Russian
// letters and hyphens; rows are unique; an article is 7-bit RTF with
// balanced groups; what an article drops is one of its term's spellings.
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

constexpr char kAff[] =
    "SET UTF-8\n"
    "SFX A Y 3\nSFX A а у а\nSFX A а ы а\nSFX A а ами а\n"
    "SFX B Y 3\nSFX B 0 а [^ь]\nSFX B 0 у .\nSFX B 0 ом .\n"
    "SFX V Y 2\nSFX V ать ал ать\nSFX V ать авший ать\n";
constexpr char kDic[] = "5\nкнига/A\nгород/B\nчеловек/B\nбежать/V\nжёлтый\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mkdata::Morphology morphology = mkdata::Morphology::Parse(kAff, kDic, "fuzz.aff");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    mkdata::Source source;
    try {
        source = mkdata::ParseSample(bytes, "fuzz");
    } catch (const mkdata::MkdataError&) {
        return 0;
    }
    for (const mkdata::Morphology* forms : {static_cast<const mkdata::Morphology*>(nullptr), &morphology}) {
        mkdata::TermIndex index;
        for (const mkdata::SourceEntry& entry : source.entries) {
            const auto paragraphs = mkdata::SplitParagraphs(source.Body(entry));
            for (const mkdata::SenseTerm& term : mkdata::SenseTerms(paragraphs, forms)) {
                CheckWord(term.term);
                CheckContext(term.context);
                index.Add(term.term, mkdata::ToCp1251Lossy(entry.headword), term.rank, term.context);
            }
        }
        // Few rows: the limits of the table are met as often as not.
        mkdata::TermIndex::Built built = index.Build(1 + size % 64, forms);
        CheckBuilt(built, 1 + size % 64);
    }
    return 0;
}
