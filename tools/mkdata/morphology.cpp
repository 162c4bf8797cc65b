/*
 * Reads a Hunspell affix file and word list into tables, then answers in both directions: Forms()
 * goes from a dictionary word to its inflected forms, Lemmas() from a form back to the words it
 * may come from. Parse() fills the tables once: the affix rules first, then the words with their
 * flags, then the irregular paradigms, which are checked against those words. Both look-ups apply
 * one rule at a time and share Matches() to decide whether a rule fits a word. Everything stored
 * is lower-case 1251, one byte per letter, so callers must pass words in that form.
 */
#include "tools/mkdata/morphology.h"

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "tools/mkdata/mkdata_error.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace mkdata {
namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    // A regular file within the bound only: a FIFO or a device is refused
    // without waiting on it, a larger file before it is read.
    try {
        return platform::ReadWholeFile(path.string(), Morphology::kMaxFileBytes);
    } catch (const platform::EInOutError& error) {
        // Turned into the compiler's own error so that the message names the file, which the
        // platform's error code alone does not.
        throw MkdataError(path.string() + ": cannot read the morphology file (" +
                          platform::ReadFailureText(error.ErrorCode(), Morphology::kMaxFileBytes) + ")");
    }
}

// The views point into text, which must outlive them. Empty lines are kept, because Parse()
// derives line numbers from the position in this list; "a\r\n\nb\n" gives "a", "", "b", with no
// extra line after the final break.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Splits at runs of blanks and tabs, so no field is ever empty and Parse() may call front() on the
// first one. A line of blanks alone gives an empty list. The fields are views into the line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::size_t k = i;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
        fields.push_back(line.substr(i, k - i));
        i = k;
    }
    return fields;
}

enum class Encoding { kUtf8, kCp1251 };

// Text of the files to 1251; nullopt for what 1251 cannot hold.
std::optional<std::string> To1251(std::string_view text, Encoding encoding) {
    // Already 1251, so the bytes are copied unchanged and this branch never yields nullopt.
    if (encoding == Encoding::kCp1251) return std::string(text);
    return platform::Utf8ToCp1251(text);
}

// Irregular paradigms, which the spelling dictionaries list as words of their
// own without a link to their dictionary form ("людей" beside "люди/O"). A
// form is linked only where the dictionary holds it as a word.
constexpr const char* kIrregularParadigms[][2] = {
    {"люди", "людей людям людьми людях"},
    {"дети", "детей детям детьми детях"},
    {"идти", "иду идёшь идешь идёт идет идём идем идёте идете идут иди идите шёл шел шла шло шли"},
    {"пойти", "пойду пойдёшь пойдешь пойдёт пойдет пойдём пойдем пойдёте пойдете пойдут пойди пойдите пошёл пошел пошла пошло пошли"},
    {"прийти", "приду придёшь придешь придёт придет придём придем придёте придете придут приди придите пришёл пришел пришла пришло пришли"},
    {"хотеть", "хочу хочешь хочет хотим хотите хотят хотел хотела хотело хотели"},
    {"есть", "ем ешь ест едим едите едят ел ела ело ели ешьте"},
    {"мать", "матери матерью матерей матерям матерями матерях"},
    {"дочь", "дочери дочерью дочерей дочерям дочерьми дочерях"},
    {"время", "времени временем времена времён времен временам временами временах"},
    {"имя", "имени именем имена имён имен именам именами именах"},
    {"путь", "пути путём путем путей путям путями путях"},
    {"хороший", "лучше"},
    {"плохой", "хуже"},
    {"большой", "больше"},
    {"маленький", "меньше"},
};

}  // namespace

// In 1251 the capitals А to Я lie at 0xC0 to 0xDF, each 0x20 below its small letter, as in ASCII:
// А 0xC0 becomes а 0xE0. Ё stands outside that range, at 0xA8, and its small letter at 0xB8, hence
// a case of its own. Any other byte passes through unchanged.
std::string LowerCase1251(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xC0 && byte <= 0xDF) c = static_cast<char>(byte + 0x20);
        else if (byte == 0xA8) c = static_cast<char>(0xB8);
        else if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte + 0x20);
    }
    return out;
}

// The two texts need to live only as long as the call to Parse(), which copies what it keeps into
// strings of its own. Just the affix file's name is passed on, since the errors Parse() raises all
// concern that file.
Morphology Morphology::Load(const std::filesystem::path& aff, const std::filesystem::path& dic) {
    const std::string aff_text = ReadWhole(aff);
    const std::string dic_text = ReadWhole(dic);
    return Parse(aff_text, dic_text, aff.string());
}

// Depends on long_flags_, so a FLAG line has to come before the first affix class. Long flags take
// two bytes each: "Aa" becomes 0x41 << 8 | 0x61 = 0x4161, and an odd byte at the end is dropped.
// Otherwise each byte is a flag by itself.
std::vector<std::uint16_t> Morphology::ParseFlags(std::string_view text) const {
    std::vector<std::uint16_t> flags;
    if (long_flags_) {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            flags.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) << 8 |
                                                       static_cast<unsigned char>(text[i + 1])));
    } else {
        for (const char c : text) flags.push_back(static_cast<unsigned char>(c));
    }
    return flags;
}

// The order of the three passes matters. The words can be read only once the affix file has set
// the encoding and the kind of flags, and the irregular paradigms are linked only between words
// already in stems_.
Morphology Morphology::Parse(std::string_view aff, std::string_view dic, const std::string& aff_name) {
    Morphology morphology;
    Encoding encoding = Encoding::kUtf8;  // what Hunspell assumes without SET is ISO 8859-1; Russian files all say SET
    const auto lines = Lines(aff);
    // Takes the index in lines, from 0, and reports it from 1. It always throws, and the code
    // after each call relies on that: fields are indexed right after their number was checked.
    auto fail = [&](std::size_t line, const std::string& what) {
        throw MkdataError(aff_name + ":" + std::to_string(line + 1) + ": " + what);
    };
    // The loop over a class's rules moves n as well, so after a class this loop goes on with the
    // line behind its last rule.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto fields = Fields(lines[n]);
        if (fields.empty() || fields[0].front() == '#') continue;
        // Rules are converted as they are read, so a SET line affects only the classes after it.
        if (fields[0] == "SET") {
            if (fields.size() < 2) fail(n, "SET without an encoding");
            if (fields[1] == "UTF-8") encoding = Encoding::kUtf8;
            else if (fields[1] == "microsoft-cp1251" || fields[1] == "CP1251") encoding = Encoding::kCp1251;
            else fail(n, "the encoding " + std::string(fields[1]) + " is not supported (UTF-8 or microsoft-cp1251)");
            continue;
        }
        if (fields[0] == "FLAG") {
            if (fields.size() < 2 || fields[1] != "long") fail(n, "only one-character and long flags are supported");
            morphology.long_flags_ = true;
            continue;
        }
        // Other directives are passed over without an error; only suffix and prefix classes feed
        // the tables.
        if (fields[0] != "SFX" && fields[0] != "PFX") continue;
        // A class header: SFX flag Y|N count; its rules follow.
        if (fields.size() < 4) fail(n, "an affix class header needs a flag, Y or N and a count");
        const bool suffix = fields[0] == "SFX";
        const auto flags = morphology.ParseFlags(fields[1]);
        if (flags.size() != 1) fail(n, "an affix class needs one flag");
        std::size_t count = 0;
        for (const char c : fields[3]) {
            // The bound is tested before the multiplication, so a long run of digits is refused
            // well before count could overflow. The largest count that passes is 1000009: its
            // first six digits give 100000, which is not yet above the bound.
            if (c < '0' || c > '9' || count > 100000) fail(n, "the rule count is not a number");
            count = count * 10 + static_cast<std::size_t>(c - '0');
        }
        for (std::size_t k = 0; k < count; ++k) {
            ++n;
            if (n >= lines.size()) fail(n - 1, "the affix class ends before its " + std::to_string(count) + " rules");
            const auto rule_fields = Fields(lines[n]);
            // A rule must repeat the kind and flag of its header. A blank line or a comment inside
            // a class is refused too, since the header's count promises rules on consecutive
            // lines.
            if (rule_fields.size() < 4 || rule_fields[0] != fields[0] || rule_fields[1] != fields[1])
                fail(n, "expected a rule of the class " + std::string(fields[1]));
            Rule rule;
            rule.flag = flags[0];
            rule.suffix = suffix;
            // "0" is the format's sign for nothing, here nothing to strip. It has to become an
            // empty string, or Matches() would look for a literal 0 at the end of the word.
            const auto strip = To1251(rule_fields[2] == "0" ? std::string_view() : rule_fields[2], encoding);
            std::string_view add_field = rule_fields[3];
            add_field = add_field.substr(0, add_field.find('/'));  // continuation classes are not followed
            // Compared with "0" only after the cut at the slash, so that "0/X" also counts as
            // adding nothing.
            const auto add = To1251(add_field == "0" ? std::string_view() : add_field, encoding);
            // A rule without a fifth field gets ".", which accepts any letter but still asks for a
            // word of at least one byte.
            const auto condition = To1251(rule_fields.size() > 4 ? rule_fields[4] : std::string_view("."), encoding);
            // The skipped rule still counts towards the class's number of rules, so the reading
            // stays in step with the lines.
            if (!strip || !add || !condition) continue;  // letters of other scripts: not Russian
            rule.strip = LowerCase1251(*strip);
            rule.add = LowerCase1251(*add);
            // Converting before taking the condition apart is what lets one position stand for one
            // byte; in UTF-8 a Cyrillic letter would take two.
            const std::string cond = LowerCase1251(*condition);
            for (std::size_t i = 0; i < cond.size();) {
                std::array<std::uint64_t, 4> allowed{};
                // The 256 possible bytes are bits in four 64-bit words: the upper two bits of the
                // byte choose the word, the lower six the bit. For а, 0xE0 or 224, that is word 3,
                // bit 32. Matches() reads the set with the same arithmetic.
                auto set = [&](unsigned char byte) { allowed[byte >> 6] |= std::uint64_t{1} << (byte & 63); };
                if (cond[i] == '.') {
                    allowed.fill(~std::uint64_t{0});
                    ++i;
                } else if (cond[i] == '[') {
                    // A bracket stands for one letter of the word. Its members are set one by one,
                    // so a hyphen means itself and not a range; with a leading ^ the whole set is
                    // inverted afterwards. "[^ая]т" thus gives two positions: any byte but а and
                    // я, then т.
                    const std::size_t close = cond.find(']', i);
                    if (close == std::string::npos) fail(n, "a condition's [ is not closed");
                    std::size_t j = i + 1;
                    const bool negated = j < close && cond[j] == '^';
                    if (negated) ++j;
                    for (; j < close; ++j) set(static_cast<unsigned char>(cond[j]));
                    if (negated)
                        for (auto& word : allowed) word = ~word;
                    i = close + 1;
                } else {
                    set(static_cast<unsigned char>(cond[i]));
                    ++i;
                }
                rule.condition.push_back(allowed);
            }
            // Lemmas() tries no ending or beginning longer than this, so it has to cover every
            // rule stored.
            morphology.longest_add_ = std::max(morphology.longest_add_, rule.add.size());
            // The tables refer to rules by index because rules_ is still growing, and pointers
            // into it would not survive a reallocation. The rule is moved in last, after its flag
            // and its added letters have served as keys.
            const std::size_t index = morphology.rules_.size();
            morphology.rules_by_flag_[rule.flag].push_back(index);
            (suffix ? morphology.suffix_rules_by_add_ : morphology.prefix_rules_by_add_)[rule.add].push_back(index);
            morphology.rules_.push_back(std::move(rule));
        }
    }
    bool first = true;
    for (std::string_view line : Lines(dic)) {
        // What follows a tab is extra data about the word and is cut off. Blanks at the end go
        // next; a blank inside the entry stays part of it.
        line = line.substr(0, line.find('\t'));
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (line.empty()) continue;
        if (first) {
            first = false;
            // A word list opens with its number of entries. Only the first line that is not empty
            // is tested, and if it is no number it is read as a word, so a list without the count
            // loses nothing.
            if (std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        }
        const std::size_t slash = line.find('/');
        const auto word = To1251(line.substr(0, slash), encoding);
        if (!word || word->empty()) continue;
        // A word listed twice, or in two spellings that differ only in case, shares one entry and
        // collects the flags of both, each once. A word without a slash gets an entry with no
        // flags, so it still counts as known.
        auto& flags = morphology.stems_[LowerCase1251(*word)];
        if (slash != std::string_view::npos)
            for (const std::uint16_t flag : morphology.ParseFlags(line.substr(slash + 1)))
                if (std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.push_back(flag);
    }
    for (const auto& [lemma_utf8, forms_utf8] : kIrregularParadigms) {
        const std::string lemma = platform::Utf8ToCp1251(lemma_utf8).value_or("");
        // A paradigm whose dictionary form is not in the word list is skipped whole.
        if (!morphology.IsLemma(lemma)) continue;
        const std::string forms = platform::Utf8ToCp1251(forms_utf8).value_or("");
        for (std::size_t start = 0; start < forms.size();) {
            std::size_t end = forms.find(' ', start);
            if (end == std::string::npos) end = forms.size();
            const std::string form = forms.substr(start, end - start);
            start = end + 1;
            if (!morphology.IsLemma(form)) continue;
            // The link is stored in both directions: under "люди" Forms() finds "людей", and under
            // "людей" Lemmas() finds "люди".
            morphology.irregular_forms_[lemma].push_back(form);
            morphology.irregular_lemmas_[form].push_back(lemma);
        }
    }
    return morphology;
}

// The word tested is the dictionary form, before anything is stripped or added, and the condition
// covers the stripped letters as well. For a suffix it is laid against the end of the word: with
// "книга", 5 bytes, and a condition of two positions, base is 3 and the bytes of "га" are tested.
// For a prefix it starts at the first byte.
bool Morphology::Matches(const Rule& rule, std::string_view stem) const {
    // Besides refusing words that are too short, this keeps the subtraction for base below from
    // wrapping round.
    if (stem.size() < rule.condition.size() || stem.size() < rule.strip.size()) return false;
    if (rule.suffix) {
        if (!stem.ends_with(rule.strip)) return false;
        const std::size_t base = stem.size() - rule.condition.size();
        for (std::size_t i = 0; i < rule.condition.size(); ++i) {
            const auto byte = static_cast<unsigned char>(stem[base + i]);
            if (!(rule.condition[i][byte >> 6] >> (byte & 63) & 1)) return false;
        }
        return true;
    }
    if (!stem.starts_with(rule.strip)) return false;
    for (std::size_t i = 0; i < rule.condition.size(); ++i) {
        const auto byte = static_cast<unsigned char>(stem[i]);
        if (!(rule.condition[i][byte >> 6] >> (byte & 63) & 1)) return false;
    }
    return true;
}

// Irregular forms come first, then those the rules build, without duplicates. A word the list does
// not hold has no forms, and a rule's result equal to the word itself is left out, so callers that
// want the word too must add it.
std::vector<std::string> Morphology::Forms(std::string_view lemma) const {
    std::vector<std::string> forms;
    const auto stem = stems_.find(std::string(lemma));
    if (stem == stems_.end()) return forms;
    if (const auto irregular = irregular_forms_.find(std::string(lemma)); irregular != irregular_forms_.end())
        forms = irregular->second;
    for (const std::uint16_t flag : stem->second) {
        const auto rules = rules_by_flag_.find(flag);
        // A flag may have no rules here, for instance when it marks something other than an affix
        // class.
        if (rules == rules_by_flag_.end()) continue;
        for (const std::size_t index : rules->second) {
            const Rule& rule = rules_[index];
            if (!Matches(rule, lemma)) continue;
            // A rule must leave something of the stem: "ь" -> "" is no form.
            if (rule.strip.size() >= lemma.size() && rule.add.empty()) continue;
            // With strip "а" and add "у", "книга" loses its last byte and becomes "книг" + "у" =
            // "книгу". A prefix rule does the same at the front. Matches() has already made sure
            // that the stripped letters are there.
            std::string form = rule.suffix ? std::string(lemma.substr(0, lemma.size() - rule.strip.size())) + rule.add
                                           : rule.add + std::string(lemma.substr(rule.strip.size()));
            if (form == lemma || form.empty()) continue;
            if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
        }
    }
    return forms;
}

// Undoes each rule that could have produced the form and keeps a result only if Forms() could go
// the same way forward. The order is fixed: irregular words, the form itself if it is listed, then
// words found through ever longer affixes. An unknown form gives an empty list.
std::vector<std::string> Morphology::Lemmas(std::string_view form) const {
    std::vector<std::string> lemmas;
    auto add = [&](std::string lemma) {
        if (std::find(lemmas.begin(), lemmas.end(), lemma) == lemmas.end()) lemmas.push_back(std::move(lemma));
    };
    if (const auto irregular = irregular_lemmas_.find(std::string(form)); irregular != irregular_lemmas_.end())
        for (const std::string& lemma : irregular->second) add(lemma);
    if (IsLemma(form)) add(std::string(form));
    // Many classes share an ending, so a fitting rule proves little; the word must also be listed
    // and carry that rule's flag.
    auto has_flag = [&](const std::string& stem, std::uint16_t flag) {
        const auto it = stems_.find(stem);
        return it != stems_.end() && std::find(it->second.begin(), it->second.end(), flag) != it->second.end();
    };
    // Starts at 0 for rules that add nothing: "книг" comes from "книга" by stripping "а" alone.
    // The smaller of the two lengths keeps both substr calls within the form.
    for (std::size_t k = 0; k <= std::min(longest_add_, form.size()); ++k) {
        const auto suffix = suffix_rules_by_add_.find(std::string(form.substr(form.size() - k)));
        if (suffix != suffix_rules_by_add_.end()) {
            for (const std::size_t index : suffix->second) {
                const Rule& rule = rules_[index];
                // The reverse of the step in Forms(): for "книгу" and k = 1 the ending is "у", and
                // a rule with strip "а" gives "книг" + "а" = "книга".
                std::string stem = std::string(form.substr(0, form.size() - k)) + rule.strip;
                // A result equal to the form is passed over, because the form itself was dealt
                // with before the loop.
                if (stem.empty() || stem == form || !Matches(rule, stem) || !has_flag(stem, rule.flag)) continue;
                add(std::move(stem));
            }
        }
        const auto prefix = prefix_rules_by_add_.find(std::string(form.substr(0, k)));
        if (prefix != prefix_rules_by_add_.end()) {
            for (const std::size_t index : prefix->second) {
                const Rule& rule = rules_[index];
                // For a rule that adds "наи" and strips nothing, "наибольший" with k = 3 leaves
                // "больший", which then has to pass the same tests as a word found by its ending.
                std::string stem = rule.strip + std::string(form.substr(k));
                if (stem.empty() || stem == form || !Matches(rule, stem) || !has_flag(stem, rule.flag)) continue;
                add(std::move(stem));
            }
        }
    }
    return lemmas;
}

}  // namespace mkdata
