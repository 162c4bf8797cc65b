/*
 * Reads a Hunspell affix file and word list into flat arrays of lower-case 1251 text and then
 * answers two opposite questions: which forms a word takes, and which words a form can belong to.
 * Parse does all the building: affix rules first, then their sorted indexes, then the stems with
 * their flags, and last the irregular paradigms, which are checked against the finished stems.
 * Strings lie in one shared buffer and are named by offset and length, and stems are found through
 * a hash table of indexes. Forms applies the rules that a stem's flags name; Lemmas undoes rules
 * by their added text and keeps a result only if a stem with the right flag exists. Both rely on
 * the sort orders that Parse sets up, and both compare bytes, so callers have to pass lower-case
 * 1251.
 */
#include "tools/mkdata/morphology.h"

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "tools/mkdata/mkdata_error.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>
#include <unordered_set>

namespace mkdata {
namespace {

// Turns the platform's read error into a MkdataError that names the path, the type main reports as
// a fault of the input.
std::string ReadWhole(const std::filesystem::path& path) {
    // A regular file within the bound only: a FIFO or a device is refused
    // without waiting on it, a larger file before it is read.
    try {
        return platform::ReadWholeFile(path.string(), Morphology::kMaxFileBytes);
    } catch (const platform::EInOutError& error) {
        throw MkdataError(path.string() + ": cannot read the morphology file (" +
                          platform::ReadFailureText(error.ErrorCode(), Morphology::kMaxFileBytes) + ")");
    }
}

// The views point into text, which has to outlive them. Empty lines are kept so that an index plus
// one is the line number for messages, while a final line break adds no line: "a\n\nb\n" gives
// "a", "" and "b".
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

// Splits at runs of blanks and tabs, so no field is ever empty. A line of blanks gives an empty
// list, which Parse has to test before it looks at fields[0].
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
    // Bytes already in 1251 are taken as they are, so nullopt can come only from the UTF-8 branch.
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

// Works byte by byte and keeps the length, so spans and condition positions are the same before
// and after. Capital А to Я are 0xC0 to 0xDF with their small letters 0x20 higher; Ё lies outside
// that run at 0xA8 and needs a branch of its own. It becomes ё, not е, so the two spellings stay
// different words here. The signs of a condition ([, ], ^ and the dot) pass unchanged.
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

// The two texts live only until this returns. That is enough, because Parse copies what the result
// needs into its own buffer; the paths are passed on for error messages alone.
Morphology Morphology::Load(const std::filesystem::path& aff, const std::filesystem::path& dic) {
    const std::string aff_text = ReadWhole(aff);
    const std::string dic_text = ReadWhole(dic);
    return Parse(aff_text, dic_text, aff.string(), dic.string());
}

namespace {

// FNV-1a: the stem table's hash.
std::uint64_t HashBytes(std::string_view bytes) {
    // The cast to unsigned char in the loop keeps Russian letters, negative where char is signed,
    // from being sign-extended over the upper bits of the hash.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash;
}

// The number of stem bytes a condition covers: a letter or "." one, a [..]
// group one; nullopt for a "[" that is not closed.
std::optional<std::size_t> ConditionPositions(std::string_view condition) {
    // Counted in the for header, one for each turn, while i jumps over a whole group: "[^аи]й"
    // gives 2, one for the group and one for й. The text has to be 1251 already, since in UTF-8 a
    // Russian letter would count twice.
    std::size_t positions = 0;
    for (std::size_t i = 0; i < condition.size(); ++positions) {
        if (condition[i] == '[') {
            const std::size_t close = condition.find(']', i);
            if (close == std::string_view::npos) return std::nullopt;
            i = close + 1;
        } else {
            ++i;
        }
    }
    return positions;
}

}  // namespace

// Appends a copy and returns its place as an offset. Offsets stay right when text_ grows and moves
// its storage, which pointers or views would not. The check comes first because the offset and the
// length are stored in 32 bits.
Morphology::Span Morphology::Keep(std::string_view bytes) {
    if (text_.size() + bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw MkdataError("the morphology is too large");
    const Span span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(bytes.size())};
    text_.append(bytes);
    return span;
}

// i counts flags, not bytes, and has to be below the number of flags in text. With long flags
// "AaBb" holds two, and i = 1 reads bytes 2 and 3: 0x42 and 0x62 make 0x4262. One-character flags
// use the same type with values up to 255.
std::uint16_t Morphology::FlagAt(std::string_view text, std::size_t i) const {
    if (long_flags_)
        return static_cast<std::uint16_t>(static_cast<unsigned char>(text[2 * i]) << 8 |
                                          static_cast<unsigned char>(text[2 * i + 1]));
    return static_cast<unsigned char>(text[i]);
}

// A slot holds a stem's index plus one, so that 0 can mean empty. Probing goes on slot by slot,
// wrapping through the mask, until the word or an empty slot turns up; InsertStem leaves at least
// half the slots empty, so the loop ends. The pointer is into stems_ and does not survive a later
// insertion that makes the array grow.
const Morphology::Stem* Morphology::FindStem(std::string_view word) const {
    if (stem_table_.empty()) return nullptr;
    const std::size_t mask = stem_table_.size() - 1;
    for (std::size_t slot = HashBytes(word) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = stem_table_[slot];
        if (entry == 0) return nullptr;
        const Stem& stem = stems_[entry - 1];
        if (Text(stem.word) == word) return &stem;
    }
}

// Returns the index of the word's stem and adds the stem if it is new, so a word repeated in the
// file keeps one entry.
std::uint32_t Morphology::InsertStem(std::string_view word) {
    // At most half full, so that a probe ends soon.
    if (2 * (stems_.size() + 1) > stem_table_.size()) {
        // Sizes run 64, 128, 256 and so on: the masks here and in FindStem work only for a power
        // of two. With 64 slots the 32nd stem still fits (2 * 32 = 64), and the 33rd doubles the
        // table.
        std::vector<std::uint32_t> table(std::max<std::size_t>(64, 2 * stem_table_.size()), 0);
        const std::size_t mask = table.size() - 1;
        // A larger mask changes the home slots, so the stems are placed anew. No words are
        // compared, because the stems already differ from one another.
        for (std::uint32_t i = 0; i < stems_.size(); ++i) {
            std::size_t slot = HashBytes(Text(stems_[i].word)) & mask;
            while (table[slot] != 0) slot = (slot + 1) & mask;
            table[slot] = i + 1;
        }
        stem_table_.swap(table);
    }
    const std::size_t mask = stem_table_.size() - 1;
    std::size_t slot = HashBytes(word) & mask;
    for (; stem_table_[slot] != 0; slot = (slot + 1) & mask)
        if (Text(stems_[stem_table_[slot] - 1].word) == word) return stem_table_[slot] - 1;
    Stem stem;
    stem.word = Keep(word);
    stems_.push_back(stem);
    // Stored after push_back, when the size equals the new stem's index plus one, the form in
    // which slots hold it.
    stem_table_[slot] = static_cast<std::uint32_t>(stems_.size());
    return static_cast<std::uint32_t>(stems_.size() - 1);
}

bool Morphology::HasFlag(const Stem& stem, std::uint16_t flag) const {
    const auto first = flags_.begin() + stem.flags_offset;
    return std::find(first, first + stem.flag_count, flag) != first + stem.flag_count;
}

std::pair<const std::uint32_t*, const std::uint32_t*> Morphology::RulesWithAdd(
    const std::vector<std::uint32_t>& index, std::string_view add) const {
    // The index has to be sorted by the rules' add text first. equal_range calls the comparison
    // with the rule number on either side, and the type test tells which argument is the number
    // and which is the text. The pointers returned lie in the index itself; an empty add is an
    // ordinary key and finds the rules that only strip.
    const auto range = std::equal_range(index.data(), index.data() + index.size(), add,
                                        [this](const auto& a, const auto& b) {
                                            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint32_t>)
                                                return Text(rules_[a].add) < b;
                                            else
                                                return a < Text(rules_[b].add);
                                        });
    return {range.first, range.second};
}

// Adds up capacities rather than sizes, which is the room the flat arrays occupy. The two maps of
// irregular forms are not part of the sum.
std::size_t Morphology::HeldBytes() const {
    return text_.capacity() + rules_.capacity() * sizeof(Rule) +
           (rules_by_flag_.capacity() + suffix_rules_by_add_.capacity() + prefix_rules_by_add_.capacity() +
            stem_table_.capacity()) * sizeof(std::uint32_t) +
           stems_.capacity() * sizeof(Stem) + flags_.capacity() * sizeof(std::uint16_t);
}

// aff and dic are read through views during the call and need not live longer. The names serve
// only the messages, which give file and line.
Morphology Morphology::Parse(std::string_view aff, std::string_view dic, const std::string& aff_name,
                             const std::string& dic_name) {
    Morphology morphology;
    Encoding encoding = Encoding::kUtf8;  // what Hunspell assumes without SET is ISO 8859-1; Russian files all say SET
    const auto lines = Lines(aff);
    // Takes the index of a line, counted from 0, and always throws, so the code after a call can
    // rely on what was tested.
    auto fail = [&](std::size_t line, const std::string& what) {
        throw MkdataError(aff_name + ":" + std::to_string(line + 1) + ": " + what);
    };
    // SET and FLAG take effect from their own line on: a class standing before them would be read
    // with the defaults, UTF-8 and one-character flags. n is also moved by the loop over a class's
    // rules.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto fields = Fields(lines[n]);
        if (fields.empty() || fields[0].front() == '#') continue;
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
        // Every other directive of the format is passed over; only prefixes and suffixes make
        // forms here.
        if (fields[0] != "SFX" && fields[0] != "PFX") continue;
        // A class header: SFX flag Y|N count; its rules follow.
        if (fields.size() < 4) fail(n, "an affix class header needs a flag, Y or N and a count");
        const bool suffix = fields[0] == "SFX";
        if (morphology.FlagCount(fields[1]) != 1) fail(n, "an affix class needs one flag");
        const std::uint16_t flag = morphology.FlagAt(fields[1], 0);
        std::size_t count = 0;
        // The bound is tested before each digit is added, so count cannot pass 1000009 and the
        // multiplication cannot overflow.
        for (const char c : fields[3]) {
            if (c < '0' || c > '9' || count > 100000) fail(n, "the rule count is not a number");
            count = count * 10 + static_cast<std::size_t>(c - '0');
        }
        // The rules have to follow their header without a gap: a blank line or a comment among
        // them fails the field test below. A rule that is skipped for its letters still counts
        // towards the class.
        for (std::size_t k = 0; k < count; ++k) {
            ++n;
            if (n >= lines.size()) fail(n - 1, "the affix class ends before its " + std::to_string(count) + " rules");
            const auto rule_fields = Fields(lines[n]);
            ++morphology.steps_;
            if (rule_fields.size() < 4 || rule_fields[0] != fields[0] || rule_fields[1] != fields[1])
                fail(n, "expected a rule of the class " + std::string(fields[1]));
            // A rule without a condition gets ".", which any byte satisfies but which still
            // demands a stem of at least one byte.
            const std::string_view condition_field = rule_fields.size() > 4 ? rule_fields[4] : std::string_view(".");
            if (condition_field.size() > kMaxConditionBytes)
                fail(n, "a condition of " + std::to_string(condition_field.size()) + " bytes (at most " +
                            std::to_string(kMaxConditionBytes) + ")");
            // "0" stands for an empty string in the strip and add fields. Leaving it as text would
            // make the rule look for the digit in the word.
            const auto strip = To1251(rule_fields[2] == "0" ? std::string_view() : rule_fields[2], encoding);
            std::string_view add_field = rule_fields[3];
            add_field = add_field.substr(0, add_field.find('/'));  // continuation classes are not followed
            const auto add = To1251(add_field == "0" ? std::string_view() : add_field, encoding);
            const auto condition = To1251(condition_field, encoding);
            if (!strip || !add || !condition) continue;  // letters of other scripts: not Russian
            // A form is made of Russian letters (and hyphens) only: a rule
            // that would put other bytes into one makes no Russian form.
            const auto russian = [](const std::string& text) {
                return std::all_of(text.begin(), text.end(), [](char c) {
                    const auto byte = static_cast<unsigned char>(c);
                    return byte == '-' || byte == 0xA8 || byte == 0xB8 || byte >= 0xC0;
                });
            };
            // An empty strip or add passes this test, as it must for rules that only add or only
            // strip.
            if (!russian(*strip) || !russian(*add)) continue;
            // Stems are stored in lower case, so a condition left with capitals would never match
            // them. A [ without its ] is refused below, which lets Matches search for the bracket
            // without testing the result.
            const std::string lower_condition = LowerCase1251(*condition);
            const auto positions = ConditionPositions(lower_condition);
            if (!positions) fail(n, "a condition's [ is not closed");
            Rule rule;
            rule.flag = flag;
            rule.suffix = suffix;
            rule.strip = morphology.Keep(LowerCase1251(*strip));
            rule.add = morphology.Keep(LowerCase1251(*add));
            rule.condition = morphology.Keep(lower_condition);
            rule.positions = static_cast<std::uint32_t>(*positions);
            // Taken over prefixes and suffixes together; Lemmas tries no ending or beginning
            // longer than this.
            morphology.longest_add_ = std::max<std::size_t>(morphology.longest_add_, rule.add.size);
            // Keeps the largest 32-bit value from ever being a rule's index, since Lemmas uses
            // that value to mean that no rule was found.
            if (morphology.rules_.size() >= std::numeric_limits<std::uint32_t>::max()) fail(n, "too many rules");
            const auto index = static_cast<std::uint32_t>(morphology.rules_.size());
            morphology.rules_.push_back(rule);
            (suffix ? morphology.suffix_rules_by_add_ : morphology.prefix_rules_by_add_).push_back(index);
            morphology.rules_by_flag_.push_back(index);
        }
    }
    // The indexes, sorted once: by flag (file order within a flag), and by
    // (add, strip, flag) for the look-up from a form.
    auto& m = morphology;
    // The sort has to be stable: file order within a flag decides the order in which Forms lists
    // its results.
    std::stable_sort(m.rules_by_flag_.begin(), m.rules_by_flag_.end(),
                     [&m](std::uint32_t a, std::uint32_t b) { return m.rules_[a].flag < m.rules_[b].flag; });
    // Each key serves a step of Lemmas: add finds the range for an ending, strip keeps the rules
    // that lead to one stem side by side, and flag allows a binary search within such a group. The
    // index comes last, giving file order within a flag and leaving no ties, so a plain sort is
    // enough.
    const auto by_add = [&m](std::uint32_t a, std::uint32_t b) {
        const Rule& x = m.rules_[a];
        const Rule& y = m.rules_[b];
        if (const int c = m.Text(x.add).compare(m.Text(y.add)); c != 0) return c < 0;
        if (const int c = m.Text(x.strip).compare(m.Text(y.strip)); c != 0) return c < 0;
        if (x.flag != y.flag) return x.flag < y.flag;
        return a < b;
    };
    std::sort(m.suffix_rules_by_add_.begin(), m.suffix_rules_by_add_.end(), by_add);
    std::sort(m.prefix_rules_by_add_.begin(), m.prefix_rules_by_add_.end(), by_add);

    // The stems. A stem may stand on several lines; its flags are gathered
    // first (the line's flag text, by reference into dic) and put together
    // afterwards, each stem's once, so a long flag list costs its length.
    struct Pending {
        std::uint32_t stem;
        // Counted from 1 and kept for the messages, because the flags are examined only after the
        // whole list has been read.
        std::uint32_t line;
        std::string_view flags;
    };
    std::vector<Pending> pending;
    std::vector<std::uint32_t> counts;
    bool first = true;
    std::uint32_t number = 0;
    for (std::string_view line : Lines(dic)) {
        ++number;
        // What follows a tab is extra data about the word, not part of it or of its flags.
        line = line.substr(0, line.find('\t'));
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (line.empty()) continue;
        if (first) {
            first = false;
            // The first line that is not empty is usually the number of words. It is skipped only
            // if it is all digits; otherwise it is read as a word, so a list without the number
            // loses nothing.
            if (std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        }
        const std::size_t slash = line.find('/');
        const std::string_view flags = slash == std::string_view::npos ? std::string_view() : line.substr(slash + 1);
        // Looks at one line alone and stops an overlong flag list before anything is stored. The
        // check further down covers a stem whose flags are spread over several lines.
        if (m.FlagCount(flags) > kMaxFlagsPerStem)
            throw MkdataError(dic_name + ":" + std::to_string(number) + ": a stem with " +
                              std::to_string(m.FlagCount(flags)) + " flags (at most " +
                              std::to_string(kMaxFlagsPerStem) + ")");
        const auto word = To1251(line.substr(0, slash), encoding);
        if (!word || word->empty()) continue;
        // Lower-casing brings words that differ only in capitals together: "Лев" and "лев" become
        // one stem, which carries the flags of both lines.
        const std::uint32_t stem = m.InsertStem(LowerCase1251(*word));
        if (counts.size() <= stem) counts.resize(stem + 1, 0);
        if (flags.empty()) continue;
        counts[stem] += static_cast<std::uint32_t>(m.FlagCount(flags));
        pending.push_back({stem, number, flags});
    }
    // Room for each stem's flags as read, then each stem's distinct flags in
    // the order they first appear (a mark per flag value, by stem).
    std::size_t total = 0;
    // Gives each stem its stretch of one shared array by running totals: counts of 3, 0 and 2 give
    // the offsets 0, 3 and 3 and a total of 5. The counts are of flags as read, so a stretch is
    // never too short for what is stored in it.
    for (std::uint32_t i = 0; i < m.stems_.size(); ++i) {
        m.stems_[i].flags_offset = static_cast<std::uint32_t>(total);
        total += i < counts.size() ? counts[i] : 0;
        if (total > std::numeric_limits<std::uint32_t>::max()) throw MkdataError(dic_name + ": too many flags");
    }
    m.flags_.assign(total, 0);
    std::vector<std::uint32_t> seen(std::size_t{1} << 16, 0);  // stem index + 1 that holds the flag
    // The rules each flag names, and those a stem's flags name in all (its
    // forms are at most that many).
    std::vector<std::uint32_t> rules_of_flag(std::size_t{1} << 16, 0);
    // Counted once for each flag value, so that the sum for a stem needs one addition per flag
    // instead of a walk through the rules.
    for (const Rule& rule : m.rules_) ++rules_of_flag[rule.flag];
    std::vector<std::uint32_t> rules_of_stem(m.stems_.size(), 0);
    for (const Pending& p : pending) {
        Stem& stem = m.stems_[p.stem];
        for (std::size_t i = 0; i < m.FlagCount(p.flags); ++i) {
            ++m.steps_;
            const std::uint16_t flag = m.FlagAt(p.flags, i);
            if (seen[flag] == p.stem + 1) continue;
            seen[flag] = p.stem + 1;
            if (stem.flag_count >= kMaxFlagsPerStem)
                throw MkdataError(dic_name + ":" + std::to_string(p.line) + ": a stem with more than " +
                                  std::to_string(kMaxFlagsPerStem) + " flags");
            m.flags_[stem.flags_offset + stem.flag_count++] = flag;
            rules_of_stem[p.stem] += rules_of_flag[flag];
            // Each rule makes at most one form of a stem, so this bounds the work and the result
            // of Forms. Flags that name 10 and 25 rules add up to 35.
            if (rules_of_stem[p.stem] > kMaxRulesPerStem)
                throw MkdataError(dic_name + ":" + std::to_string(p.line) + ": a stem whose flags name more than " +
                                  std::to_string(kMaxRulesPerStem) + " affix rules");
        }
    }
    pending = {};

    // Comes last because IsLemma needs the stems in place. A paradigm is passed over when its
    // dictionary form is missing, and single forms are dropped when they are missing.
    for (const auto& [lemma_utf8, forms_utf8] : kIrregularParadigms) {
        const std::string lemma = platform::Utf8ToCp1251(lemma_utf8).value_or("");
        if (!morphology.IsLemma(lemma)) continue;
        const std::string forms = platform::Utf8ToCp1251(forms_utf8).value_or("");
        for (std::size_t start = 0; start < forms.size();) {
            std::size_t end = forms.find(' ', start);
            if (end == std::string::npos) end = forms.size();
            const std::string form = forms.substr(start, end - start);
            start = end + 1;
            if (!morphology.IsLemma(form)) continue;
            // Recorded in both directions at once, so that Forms and Lemmas give matching answers
            // for these words.
            morphology.irregular_forms_[lemma].push_back(form);
            morphology.irregular_lemmas_[form].push_back(lemma);
        }
    }
    return morphology;
}

// Tells whether the rule may be applied to stem, which is the word before the change. The strip
// text and the condition are tested separately, since a condition may cover more bytes than are
// stripped.
bool Morphology::Matches(const Rule& rule, std::string_view stem) const {
    const std::string_view strip = Text(rule.strip);
    // The first comparison also guards the subtraction below and the reads of stem[at], which
    // would otherwise run outside a short word.
    if (stem.size() < rule.positions || stem.size() < strip.size()) return false;
    if (rule.suffix ? !stem.ends_with(strip) : !stem.starts_with(strip)) return false;
    // A suffix's condition covers the stem's last bytes, a prefix's its first.
    std::size_t at = rule.suffix ? stem.size() - rule.positions : 0;
    // For "[^к]а" and "книга" there are 2 positions, so at starts at 5 - 2 = 3: г is not к and
    // passes, then а matches. at moves by one for each element while i moves by the element's
    // length in the condition.
    const std::string_view condition = Text(rule.condition);
    for (std::size_t i = 0; i < condition.size(); ++at) {
        ++steps_;
        const char byte = stem[at];
        if (condition[i] == '[') {
            const std::size_t close = condition.find(']', i);  // there is one: checked when read
            std::size_t j = i + 1;
            const bool negated = j < close && condition[j] == '^';
            if (negated) ++j;
            const bool listed = condition.substr(j, close - j).find(byte) != std::string_view::npos;
            // A plain group fails when the byte is not listed, a negated one when it is; both are
            // the case where the two values are equal.
            if (listed == negated) return false;
            i = close + 1;
        } else {
            if (condition[i] != '.' && condition[i] != byte) return false;
            ++i;
        }
    }
    return true;
}

// An unknown word gives an empty list. Irregular forms come first, then those of the rules, in the
// order of the stem's flags and of the file. Each form is the work of one rule: a prefix and a
// suffix are not combined. The word itself is left out.
std::vector<std::string> Morphology::Forms(std::string_view lemma) const {
    std::vector<std::string> forms;
    const Stem* stem = FindStem(lemma);
    if (stem == nullptr) return forms;
    std::unordered_set<std::string> seen;
    if (const auto irregular = irregular_forms_.find(std::string(lemma)); irregular != irregular_forms_.end()) {
        forms = irregular->second;
        seen.insert(forms.begin(), forms.end());
    }
    for (std::uint32_t f = 0; f < stem->flag_count; ++f) {
        const std::uint16_t flag = flags_[stem->flags_offset + f];
        // Relies on rules_by_flag_ being sorted by flag. The key is 16 bits wide and the entries
        // 32, and the type test uses that to tell a flag from a rule number.
        const auto rules = std::equal_range(rules_by_flag_.begin(), rules_by_flag_.end(), flag,
                                            [this](const auto& a, const auto& b) {
                                                if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint16_t>)
                                                    return a < rules_[b].flag;
                                                else
                                                    return rules_[a].flag < b;
                                            });
        for (auto it = rules.first; it != rules.second; ++it) {
            ++steps_;
            const Rule& rule = rules_[*it];
            if (!Matches(rule, lemma)) continue;
            const std::string_view strip = Text(rule.strip), add = Text(rule.add);
            // A rule must leave something of the stem: "ь" -> "" is no form.
            if (strip.size() >= lemma.size() && add.empty()) continue;
            // With strip "а" and add "у", "книга" keeps its first 5 - 1 = 4 bytes and becomes
            // "книгу". A prefix rule does the same at the front.
            std::string form = rule.suffix ? std::string(lemma.substr(0, lemma.size() - strip.size())) + std::string(add)
                                           : std::string(add) + std::string(lemma.substr(strip.size()));
            if (form == lemma || form.empty()) continue;
            if (seen.insert(form).second) forms.push_back(std::move(form));
        }
    }
    return forms;
}

// Goes back from a form to the stems that could give it, instead of making the forms of every
// stem. Irregular links come first, then the form itself if it is a stem, then results by the
// length of the added text, shortest first.
std::vector<std::string> Morphology::Lemmas(std::string_view form) const {
    std::vector<std::string> lemmas;
    std::unordered_set<std::string> seen;
    // Several rules can lead to the same word; it keeps the place where it was first found.
    auto add = [&](std::string lemma) {
        if (seen.insert(lemma).second) lemmas.push_back(std::move(lemma));
    };
    if (const auto irregular = irregular_lemmas_.find(std::string(form)); irregular != irregular_lemmas_.end())
        for (const std::string& lemma : irregular->second) add(lemma);
    if (IsLemma(form)) add(std::string(form));
    // The rules whose add is one of the form's endings (beginnings), a group
    // of one strip at a time: the group's stem is made and looked up once,
    // and only then are its rules, ordered by flag, checked against the
    // stem's flags. The stems found for one ending come in the file order of
    // the first rule that gives each.
    std::vector<std::pair<std::uint32_t, std::string>> found_stems;
    // Undoes all the rules of one index that add the given text. found_stems is declared outside
    // and cleared here, so its storage is used again from call to call.
    const auto candidates = [&](const std::vector<std::uint32_t>& index, std::string_view added, bool suffix) {
        found_stems.clear();
        const auto [first, last] = RulesWithAdd(index, added);
        for (const std::uint32_t* group = first; group != last;) {
            ++steps_;
            const std::string_view strip = Text(rules_[*group].strip);
            // Sorted by strip within one add: the group is a prefix of the rest.
            const std::uint32_t* end = std::partition_point(
                group, last, [&](std::uint32_t index) { return Text(rules_[index].strip) == strip; });
            // For "книгу" with "у" added the rest is "книг", and a strip of "а" gives the stem
            // "книга", the reverse of the step in Forms.
            const std::string_view rest =
                suffix ? form.substr(0, form.size() - added.size()) : form.substr(added.size());
            std::string stem = suffix ? std::string(rest) + std::string(strip) : std::string(strip) + std::string(rest);
            // A stem equal to the form has been dealt with by the IsLemma test above, so it is not
            // looked up again.
            const Stem* found = stem.empty() || stem == form ? nullptr : FindStem(stem);
            if (found != nullptr) {
                std::uint32_t earliest = std::numeric_limits<std::uint32_t>::max();
                for (std::uint32_t f = 0; f < found->flag_count; ++f) {
                    const std::uint16_t flag = flags_[found->flags_offset + f];
                    // Searches only within the group, where the rules share add and strip and are
                    // therefore ordered by flag. The stem must carry the flag and also meet the
                    // rule's condition, or the form would be one that Forms never makes.
                    const auto with_flag = std::equal_range(group, end, flag, [this](const auto& a, const auto& b) {
                        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint16_t>)
                            return a < rules_[b].flag;
                        else
                            return rules_[a].flag < b;
                    });
                    // Within one flag the rules are in file order: the first
                    // that matches is the earliest.
                    for (const std::uint32_t* it = with_flag.first; it != with_flag.second; ++it)
                        if (++steps_, *it < earliest && Matches(rules_[*it], stem)) {
                            earliest = *it;
                            break;
                        }
                }
                if (earliest != std::numeric_limits<std::uint32_t>::max()) found_stems.emplace_back(earliest, std::move(stem));
            }
            group = end;
        }
        // Orders the stems by rule number. A rule has one add and one strip and so gives one stem
        // here, which means that two entries never share a number.
        std::sort(found_stems.begin(), found_stems.end());
        for (auto& [rule, stem] : found_stems) add(std::move(stem));
    };
    // Starts at 0 for rules that only strip: "книг" goes back to "книга" by a rule with strip "а"
    // and nothing added. The smaller of the two bounds keeps both substr calls within the form.
    for (std::size_t k = 0; k <= std::min(longest_add_, form.size()); ++k) {
        candidates(suffix_rules_by_add_, form.substr(form.size() - k), true);
        candidates(prefix_rules_by_add_, form.substr(0, k), false);
    }
    return lemmas;
}

}  // namespace mkdata
