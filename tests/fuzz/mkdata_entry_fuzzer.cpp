// The data compiler's reading of dictionary entries: any bytes as a source in
// the sample format (headword line, indented text, empty line between
// entries), each entry through the markup parser, the RTF writer and the term
// extraction. Invariants: an invalid source is refused with MkdataError only;
// every page written is 7-bit RTF with balanced groups; every term is a
// Russian word.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this target directly.
#include "tools/mkdata/dictd_source.cpp"  // DecodeDictdNumber
#include "tools/mkdata/entry_markup.cpp"
#include "tools/mkdata/entry_rtf.cpp"
#include "tools/mkdata/rtf_writer.cpp"
#include "tools/mkdata/sample_source.cpp"
#include "tools/mkdata/source.cpp"
#include "tools/mkdata/text.cpp"
#include "tools/mkdata/transcription.cpp"

#include <cstdlib>

namespace mkdata {
extern const unsigned char kSampleText[] = {0};
extern const std::size_t kSampleTextSize = 0;
}  // namespace mkdata

namespace {

void CheckRtf(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c >= 0x80) std::abort();  // every byte of the upper half is escaped
        if (c == '\\') {
            ++i;  // an escaped brace or backslash does not count
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) std::abort();
    }
    if (depth != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::uint64_t number = 0;
    (void)mkdata::DecodeDictdNumber(bytes.substr(0, 12), number);
    mkdata::Source source;
    try {
        source = mkdata::ParseSample(bytes, "fuzz");
    } catch (const mkdata::MkdataError&) {
        return 0;
    }
    mkdata::RtfWriter rtf;
    mkdata::HeadwordSet headwords;  // the entries' own: their cross-references link
    for (const mkdata::SourceEntry& entry : source.entries)
        headwords.insert(platform::UpperCase1251(mkdata::ToCp1251Lossy(entry.headword)));
    const mkdata::HeadwordLetters letters = mkdata::LettersIndex(headwords);
    for (const mkdata::SourceEntry& entry : source.entries) {
        auto paragraphs = mkdata::SplitParagraphs(source.Body(entry));
        const bool abbreviation = mkdata::IsAbbreviationHeadword(entry.headword);
        const std::u32string key = abbreviation ? mkdata::AbbreviationKey(entry.headword, paragraphs) : entry.headword;
        mkdata::WriteEntryRtf(rtf, mkdata::ToCp1251Lossy(key), paragraphs, headwords, nullptr, abbreviation, &letters);
        for (const auto& paragraph : paragraphs)
            for (const std::u32string& word : mkdata::TranslationWords(paragraph))
                for (const char32_t c : word)
                    if (!mkdata::IsRussianLetter(c) && c != U'-') std::abort();
    }
    CheckRtf(rtf.Finish());
    return 0;
}
