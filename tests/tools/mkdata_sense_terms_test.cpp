// The translations a term article shows beside each headword, taken from
// entries in the sample source's markup: the text as the article prints it
// (code page 1251), with nothing left dangling where a label went and no
// character the code page lacks turned into punctuation beside a blank.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this test directly.
#include "tools/mkdata/entry_markup.cpp"
#include "tools/mkdata/morphology.cpp"
#include "tools/mkdata/rtf_writer.cpp"
#include "tools/mkdata/sample_source.cpp"
#include "tools/mkdata/sense_terms.cpp"
#include "tools/mkdata/source.cpp"
#include "tools/mkdata/term_ranking.cpp"
#include "tools/mkdata/text.cpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"

namespace mkdata {
// The built-in sample is not needed here: the entries come from each case.
extern const unsigned char kSampleText[] = {0};
extern const std::size_t kSampleTextSize = 0;
}  // namespace mkdata

namespace {

// The contexts of every term of the sample entries, in UTF-8.
std::vector<std::string> Contexts(const std::string& sample_utf8) {
    const mkdata::Source source = mkdata::ParseSample(sample_utf8, "test");
    std::vector<std::string> contexts;
    for (const mkdata::SourceEntry& entry : source.entries) {
        const auto paragraphs = mkdata::SplitParagraphs(source.Body(entry));
        for (const mkdata::SenseTerm& term : mkdata::SenseTerms(paragraphs, nullptr))
            contexts.push_back(platform::Cp1251ToUtf8(term.context));
    }
    return contexts;
}

TEST(SenseTermContexts, NoHoleWhereALabelOrASignWithoutACodeWent) {
    struct Case {
        const char* entry;    // headword line, then the body
        const char* context;  // the context of the entry's first term
    };
    const Case cases[] = {
        // A secondary stress mark stands as "," in 1251: no blank before it.
        {"word\n    _n. слово ˌчасть\n", "слово,часть"},
        {"word\n    _n. слово ˌ\n", "слово"},
        {"word\n    _n. ˌслово\n", "слово"},
        // A label taken out leaves no blank before the punctuation after it.
        {"word\n    _n. слово _разг. , речь\n", "слово разг., речь"},
        {"word\n    _n. (_pl.) слова\n", "(pl.) слова"},
        {"word\n    _n. ( _n. ) слово\n", "(n.) слово"},  // a label in a remark stays
    };
    for (const Case& c : cases) {
        const std::vector<std::string> contexts = Contexts(c.entry);
        ASSERT_FALSE(contexts.empty()) << c.entry;
        EXPECT_EQ(contexts.front(), c.context) << c.entry;
        for (const std::string& context : contexts)
            for (const char* hole : {"( ", " )", "()", "  ", " ,", " ;"})
                EXPECT_EQ(context.find(hole), std::string::npos) << "\"" << hole << "\" in " << context;
    }
}

}  // namespace
