#include "tools/mkdata/forms_table.h"

#include "platform/codepage.h"

#include <algorithm>
#include <map>
#include <vector>

namespace mkdata {
namespace {

// Paradigms whose forms the spelling dictionaries hold as words of their own,
// with no link to the dictionary form: irregular stems of common verbs and
// the plurals of another root. Lower case, UTF-8 here, 1251 when used.
constexpr const char* kSuppletiveParadigms[][2] = {
    {"идти", "иду идёшь идёт идём идёте идут иди идите шёл шла шло шли идя"},
    {"пойти", "пойду пойдёшь пойдёт пойдём пойдёте пойдут пойди пойдите пошёл пошла пошло пошли"},
    {"уйти", "уйду уйдёшь уйдёт уйдём уйдёте уйдут уйди уйдите ушёл ушла ушло ушли"},
    {"прийти", "приду придёшь придёт придём придёте придут приди придите пришёл пришла пришло пришли"},
    {"выйти", "выйду выйдешь выйдет выйдем выйдете выйдут выйди выйдите вышел вышла вышло вышли"},
    {"войти", "войду войдёшь войдёт войдём войдёте войдут войди войдите вошёл вошла вошло вошли"},
    {"найти", "найду найдёшь найдёт найдём найдёте найдут найди найдите нашёл нашла нашло нашли"},
    {"взять", "возьму возьмёшь возьмёт возьмём возьмёте возьмут возьми возьмите взял взяла взяло взяли"},
    {"брать", "беру берёшь берёт берём берёте берут бери берите брал брала брало брали"},
    {"дать", "дам дашь даст дадим дадите дадут дай дайте дал дала дало дали"},
    {"есть", "ем ешь ест едим едите едят ешь ешьте ел ела ело ели"},
    {"ехать", "еду едешь едет едем едете едут езжай ехал ехала ехало ехали"},
    {"быть", "буду будешь будет будем будете будут будь будьте был была было были"},
    {"хотеть", "хочу хочешь хочет хотим хотите хотят хотел хотела хотело хотели"},
    {"мочь", "могу можешь может можем можете могут мог могла могло могли"},
    {"лечь", "лягу ляжешь ляжет ляжем ляжете лягут ляг лягте лёг легла легло легли"},
    {"люди", "людей людям людьми людях"},
    {"дети", "детей детям детьми детях"},
    {"ребёнок", "дети детей детям детьми детях"},
    {"друг", "друзья друзей друзьям друзьями друзьях"},
    {"брат", "братья братьев братьям братьями братьях"},
    {"сын", "сыновья сыновей сыновьям сыновьями сыновьях"},
    {"муж", "мужья мужей мужьям мужьями мужьях"},
    {"дерево", "деревья деревьев деревьям деревьями деревьях"},
    {"стул", "стулья стульев стульям стульями стульях"},
    {"лист", "листья листьев листьям листьями листьях"},
    {"перо", "перья перьев перьям перьями перьях"},
    {"ухо", "уши ушей ушам ушами ушах"},
    {"мать", "матери матерью матерей матерям матерями матерях"},
    {"дочь", "дочери дочерью дочерей дочерям дочерьми дочерях"},
    {"хороший", "лучше"},
    {"плохой", "хуже"},
};

std::string Cp1251(const char* utf8) { return platform::Utf8ToCp1251(utf8).value_or(""); }

bool IsVowelOrSign(char c) {
    static const std::string letters = Cp1251("аеёиоуыэюяьй");
    return letters.find(c) != std::string::npos;
}

// Forms of a noun or adjective that the spelling dictionary lists as stems of
// their own, unlinked ("огонь" beside "огня", "огни"; "яблоко" beside
// "яблоки"): the endings of the cases on the word's stem, with and without
// its fleeting vowel (огонь: огон-, огн-), kept where the dictionary holds
// the result as a word.
std::vector<std::string> UnlinkedForms(const std::string& lower, const Morphology& morphology) {
    // The case endings by the ending of the dictionary form: a consonant,
    // й or ь (masculine, and feminine in -ь), а or я (feminine), о or е
    // (neuter).
    auto list = [](std::initializer_list<const char*> words) {
        std::vector<std::string> out;
        for (const char* word : words) out.push_back(Cp1251(word));
        return out;
    };
    static const std::vector<std::string> masculine =
        list({"а", "я", "у", "ю", "ом", "ем", "ём", "е", "и", "ы", "ей", "ов", "ев", "ам", "ям", "ами", "ями", "ах", "ях", "ью"});
    static const std::vector<std::string> feminine =
        list({"ы", "и", "е", "у", "ю", "ой", "ей", "ам", "ям", "ами", "ями", "ах", "ях"});
    static const std::vector<std::string> neuter =
        list({"а", "я", "у", "ю", "ом", "ем", "е", "и", "ы", "ам", "ям", "ами", "ями", "ах", "ях"});
    const std::string feminine_endings = Cp1251("ая"), neuter_endings = Cp1251("оеё");
    const char last = lower.empty() ? '\0' : lower.back();
    const std::vector<std::string>& endings = feminine_endings.find(last) != std::string::npos ? feminine
                                              : neuter_endings.find(last) != std::string::npos ? neuter
                                                                                               : masculine;
    std::vector<std::string> forms;
    // Verbs, and plurals (a form themselves: огни).
    for (const char* ending : {"ть", "ти", "чь", "ться", "тись", "чься", "и", "ы"})
        if (lower.ends_with(Cp1251(ending))) return forms;
    std::string stem = lower;
    if (!stem.empty() && IsVowelOrSign(stem.back())) stem.pop_back();
    if (stem.size() < 2) return forms;
    std::vector<std::string> stems{stem};
    const std::string fleeting = Cp1251("оеё");
    if (stem.size() >= 3 && !IsVowelOrSign(stem.back()) && fleeting.find(stem[stem.size() - 2]) != std::string::npos)
        stems.push_back(stem.substr(0, stem.size() - 2) + stem.back());
    for (const std::string& base : stems)
        for (const std::string& ending : endings) {
            const std::string form = base + ending;
            if (form != lower && morphology.IsLemma(form)) forms.push_back(form);
        }
    return forms;
}

std::string UpperKey(const std::string& lower) { return platform::UpperCase1251(WithoutYo(lower)); }

}  // namespace

double TermWeight(const TermIndex::Term& term, const EnglishFrequency* frequency) {
    double weight = 0;
    for (const TermIndex::Pair& pair : term.pairs) weight += 1.0 / (1.0 + LearnerCost(pair.rank, pair.headword, frequency));
    return weight;
}

FormsTable WriteFormsTable(const TermIndex::Built& built, const Morphology& morphology,
                           const EnglishFrequency* frequency) {
    std::map<std::string, std::vector<std::string>> suppletive;
    for (const auto& [lemma, forms] : kSuppletiveParadigms) {
        std::vector<std::string>& list = suppletive[Cp1251(lemma)];
        const std::string words = Cp1251(forms);
        for (std::size_t start = 0; start < words.size();) {
            std::size_t end = words.find(' ', start);
            if (end == std::string::npos) end = words.size();
            if (end > start) list.push_back(words.substr(start, end - start));
            start = end + 1;
        }
    }

    // key -> terms it is a form of; key -> terms spelled like it; keys of the
    // table above, whose terms come first.
    std::map<std::string, std::vector<std::size_t>> form_of, spelled, irregular;
    std::vector<double> weight(built.terms.size());
    // Terms that head a paradigm of the morphology: stems with forms.
    std::vector<bool> heads(built.terms.size());
    std::vector<std::pair<std::size_t, std::vector<std::string>>> unlinked;
    for (std::size_t i = 0; i < built.terms.size(); ++i) {
        const TermIndex::Term& term = built.terms[i];
        weight[i] = TermWeight(term, frequency);
        spelled[UpperKey(term.term)].push_back(i);
        if (UpperKey(term.term) != term.term) form_of[UpperKey(term.term)].push_back(i);
        const std::string lower = LowerCase1251(term.term);
        std::vector<std::string> forms = LearnerForms(lower, morphology);
        heads[i] = !forms.empty();
        unlinked.emplace_back(i, UnlinkedForms(lower, morphology));
        auto extra = suppletive.find(lower);
        if (extra == suppletive.end()) extra = suppletive.find(WithoutYo(lower));
        if (extra != suppletive.end()) {
            for (const std::string& form : extra->second) irregular[UpperKey(form)].push_back(i);
            forms.insert(forms.end(), extra->second.begin(), extra->second.end());
        }
        for (const std::string& form : forms) {
            std::vector<std::size_t>& list = form_of[UpperKey(form)];
            if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
        }
    }

    // An unlinked form that is a term of its own ("домой" beside дом, ОГНЯ of
    // "прекращение огня") stays that term's alone: the guess is not trusted
    // over a word the dictionary translates.
    for (const auto& [i, forms] : unlinked) {
        for (const std::string& form : forms) {
            const std::string key = UpperKey(form);
            if (spelled.count(key)) continue;
            std::vector<std::size_t>& list = form_of[key];
            if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
        }
    }

    FormsTable table;
    for (auto& [key, terms] : form_of) {
        const auto own = spelled.find(key);
        if (own != spelled.end())
            for (const std::size_t i : own->second)
                if (std::find(terms.begin(), terms.end(), i) == terms.end()) terms.push_back(i);
        // A key that is only its own terms, spelled as typed, needs no line;
        // an Е spelling of a term with Ё leads to it (ЖЕЛТЫЙ: ЖЁЛТЫЙ).
        if (std::all_of(terms.begin(), terms.end(), [&](std::size_t i) { return built.terms[i].term == key; })) continue;
        // The paradigms of the table name the form's own dictionary form
        // ("пошла" is пойти before it is пошлый); then the weightier term.
        const auto listed = irregular.find(key);
        auto first = [&](std::size_t i) {
            return listed != irregular.end() &&
                   std::find(listed->second.begin(), listed->second.end(), i) != listed->second.end();
        };
        // A term spelled like the form that heads no paradigm of the
        // morphology (ВОДЫ, a term of "spa"; ОГНЯ, which the dictionary holds
        // as a word without forms) comes after the dictionary forms.
        auto form_only = [&](std::size_t i) {
            return own != spelled.end() && std::find(own->second.begin(), own->second.end(), i) != own->second.end() &&
                   !heads[i];
        };
        // A term spelled like the query that is a dictionary form itself
        // (МЕДЛЕННО beside медленный, СТЕКЛО beside стечь) is what was typed.
        auto own_lemma = [&](std::size_t i) {
            return own != spelled.end() && std::find(own->second.begin(), own->second.end(), i) != own->second.end() &&
                   !form_only(i);
        };
        std::stable_sort(terms.begin(), terms.end(), [&](std::size_t a, std::size_t b) {
            if (first(a) != first(b)) return first(a);
            if (own_lemma(a) != own_lemma(b)) return own_lemma(a);
            if (form_only(a) != form_only(b)) return form_only(b);
            if (weight[a] != weight[b]) return weight[a] > weight[b];
            return RussianLess(built.terms[a].term, built.terms[b].term);
        });
        table.bytes += key;
        for (const std::size_t i : terms) {
            const std::string& term = built.terms[i].term;
            std::size_t keep = 0;
            while (keep < key.size() && keep < term.size() && keep < 999 && key[keep] == term[keep]) ++keep;
            table.bytes += '\t';
            table.bytes += std::to_string(keep);
            table.bytes += ':';
            table.bytes.append(term, keep, std::string::npos);
        }
        table.bytes += "\r\n";
        ++table.lines;
    }
    return table;
}

}  // namespace mkdata
