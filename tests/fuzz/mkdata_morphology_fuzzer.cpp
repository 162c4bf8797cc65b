// The data compiler's reader of Hunspell dictionaries: any bytes, split at the
// first NUL into an affix file and a dictionary file, then the forms and the
// dictionary forms of the dictionary's first words and of words cut from the
// input. Invariants: malformed affix rules are refused with MkdataError only;
// no form is empty or equal to its stem; a word's dictionary forms are stems.
#include "tools/mkdata/morphology.cpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view aff = bytes.substr(0, split);
    const std::string_view dic = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    try {
        const mkdata::Morphology morphology = mkdata::Morphology::Parse(aff, dic, "fuzz.aff");
        std::size_t start = 0;
        for (int n = 0; n < 16 && start < dic.size(); ++n) {
            std::size_t end = dic.find('\n', start);
            if (end == std::string_view::npos) end = dic.size();
            std::string_view line = dic.substr(start, end - start);
            start = end + 1;
            line = line.substr(0, line.find('/'));
            const auto word = platform::Utf8ToCp1251(line);
            if (!word) continue;
            const std::string lower = mkdata::LowerCase1251(*word);
            for (const std::string& form : morphology.Forms(lower)) {
                if (form.empty() || form == lower) std::abort();
                for (const std::string& lemma : morphology.Lemmas(form))
                    if (!morphology.IsLemma(lemma)) std::abort();
            }
            for (const std::string& lemma : morphology.Lemmas(lower))
                if (!morphology.IsLemma(lemma)) std::abort();
        }
    } catch (const mkdata::MkdataError&) {
    }
    return 0;
}
