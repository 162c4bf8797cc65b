#include "tools/mkdata/sense_terms.h"

#include "platform/codepage.h"
#include "tools/mkdata/text.h"

#include <algorithm>
#include <array>
#include <set>

namespace mkdata {
namespace {

// Words that carry no meaning of their own in a phrase: prepositions,
// conjunctions, particles, pronouns and pronominal adverbs, words of degree,
// and the verbs that only build a phrase ("быть арбитром", "делать созвучным").
// A one-word translation is kept whatever it is ("that" is "тот").
constexpr const char* kFunctionWords[] = {
    // prepositions
    "в", "во", "на", "с", "со", "к", "ко", "о", "об", "обо", "от", "ото", "до", "из", "изо", "у", "за", "над",
    "надо", "под", "подо", "при", "про", "через", "для", "без", "безо", "перед", "пред", "между", "меж", "по",
    "после", "около", "вокруг", "вне", "внутри", "среди", "сквозь", "ради", "вместо", "кроме", "против", "вдоль",
    "мимо", "возле", "близ", "насчёт", "насчет", "вследствие", "благодаря", "согласно", "вроде", "путём", "путем",
    // conjunctions and particles
    "и", "а", "но", "да", "или", "либо", "ни", "что", "чтобы", "чтоб", "как", "будто", "словно", "если", "когда",
    "пока", "хотя", "хоть", "то", "тоже", "также", "зато", "однако", "причём", "причем", "поэтому", "потому",
    "так", "не", "ли", "же", "бы", "б", "ведь", "вот", "вон", "уж", "уже", "даже", "лишь", "только", "ещё", "еще",
    "именно", "разве", "пусть", "ну", "нибудь", "чем", "нежели", "или-или",
    // pronouns
    "я", "ты", "он", "она", "оно", "мы", "вы", "они", "себя", "мой", "твой", "свой", "наш", "ваш", "его", "её",
    "ее", "их", "кто", "какой", "который", "чей", "этот", "тот", "такой", "сам", "самый", "весь", "всякий",
    "каждый", "любой", "иной", "некто", "нечто", "никто", "ничто", "некий", "кой", "один", "сей", "оный",
    "кто-либо", "кто-нибудь", "что-либо", "что-нибудь", "какой-либо", "какой-нибудь", "кто-то", "что-то",
    "какой-то", "некоторый", "таков", "каков", "всё", "все",
    // pronominal adverbs and words of degree
    "где", "куда", "откуда", "там", "тут", "здесь", "туда", "сюда", "оттуда", "отсюда", "тогда", "всегда",
    "никогда", "иногда", "очень", "весьма", "слишком", "совсем", "вполне", "почти", "чуть", "едва", "более",
    "менее", "наиболее", "наименее", "больше", "меньше", "особенно", "несколько", "много", "мало",
    // verbs that only build a phrase
    "быть", "являться", "стать", "становиться", "делать", "сделать", "иметь", "имеющий", "являющийся",
};

// Words that open a clause: the one-word piece before them is its head
// ("тот, кто культивирует"), not a translation.
constexpr const char* kClauseWords[] = {"кто", "что", "который", "которая", "которое", "которые", "которого",
                                        "которой", "которых", "чей", "чья", "чьё", "чье", "чьи", "где", "куда",
                                        "когда", "чтобы", "если", "как"};

// Usage labels of words a learner meets rarely: old, bookish, poetic,
// regional, foreign and slang use.
constexpr const char* kRareUseLabels[] = {
    "уст.", "поэт.", "стих.", "арх.", "диал.", "редк.", "жарг.", "сл.", "груб.", "книжн.", "книж.", "ритор.",
    "библ.", "шотл.", "ирл.", "австрал.", "инд.", "канад.", "южноафр.", "ю-афр.", "сев.", "лат.", "фр.", "греч.",
    "ит.", "исп.", "нем.", "араб.", "перс.", "голл.", "яп.", "тур.", "кит.", "санскр.", "сканд.", "др-рим.",
    "др-греч.", "др-евр.", "школ.", "студ.", "унив.", "парл.", "канц.", "офиц.",
};

// Labels of the special fields: the words of a trade or a science.
constexpr const char* kSpecialFieldLabels[] = {
    "тех.", "воен.", "бот.", "мор.", "мед.", "ист.", "юр.", "зоол.", "хим.", "спорт.", "анат.", "ав.", "геол.",
    "горн.", "эл.", "мат.", "муз.", "грам.", "физ.", "полигр.", "церк.", "стр.", "рад.", "биол.", "архит.", "ж-д.",
    "миф.", "с-х.", "текст.", "театр.", "астр.", "мин.", "лингв.", "фон.", "филос.", "эк.", "ком.", "карт.",
    "фин.", "физиол.", "кин.", "жив.", "метал.", "полит.", "рел.", "авт.", "фот.", "охот.", "тлв.", "геом.",
    "вет.", "иск.", "гидр.", "лог.", "шахм.", "бирж.", "лит.", "опт.", "хир.", "психол.", "метеор.", "геральд.",
    "фарм.", "геогр.", "кул.", "дип.", "арт.", "археол.", "геод.", "топ.", "полит-эк.", "бухг.", "дор.", "лес.",
    "тлф.", "ак.", "бакт.", "мех.", "реакт.", "страх.", "тел.", "антр.", "банк.", "косм.", "палеонт.", "рыб.",
};

const std::set<std::string>& Set1251(const char* const* words, std::size_t count) {
    auto* set = new std::set<std::string>;
    for (std::size_t i = 0; i < count; ++i) set->insert(platform::Utf8ToCp1251(words[i]).value_or(""));
    return *set;
}
const std::set<std::string>& FunctionWords() {
    static const auto& set = Set1251(kFunctionWords, std::size(kFunctionWords));
    return set;
}
const std::set<std::string>& RareUseLabels() {
    static const auto& set = Set1251(kRareUseLabels, std::size(kRareUseLabels));
    return set;
}
const std::set<std::string>& SpecialFieldLabels() {
    static const auto& set = Set1251(kSpecialFieldLabels, std::size(kSpecialFieldLabels));
    return set;
}

// The mark of one label: none, rare use or a special field.
std::uint16_t MarkOf(const Token& token) {
    if (token.kind != TokenKind::kLabel) return 0;
    const std::string label = LowerCase1251(ToCp1251Lossy(token.text));
    if (SpecialFieldLabels().count(label)) return TermRank::kSpecialField;
    if (RareUseLabels().count(label)) return TermRank::kRareUse;
    return 0;
}

// The part of speech a paragraph's labels name; 0 for none.
std::uint16_t PartOfSpeech(const std::vector<Token>& tokens) {
    for (const Token& token : tokens) {
        if (token.kind != TokenKind::kLabel) continue;
        if (token.text == U"n.") return TermRank::kNoun;
        if (token.text == U"v.") return TermRank::kVerb;
        if (token.text == U"a.") return TermRank::kAdjective;
        if (token.text == U"adv.") return TermRank::kAdverb;
    }
    return 0;
}

const std::set<std::string>& ClauseWords() {
    static const auto& set = Set1251(kClauseWords, std::size(kClauseWords));
    return set;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

std::u32string_view TrimSpaces(std::u32string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A Russian word of a piece: letters, hyphens only between letters.
struct Word {
    std::string lower;        // 1251 lower case
    bool abbreviation = false;  // "что-л.", "т.п.", "см."
};

std::vector<Word> WordsOf(std::u32string_view piece) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < piece.size()) {
        if (!IsRussianLetter(piece[i])) {
            ++i;
            continue;
        }
        std::size_t k = i;
        while (k < piece.size() && (IsRussianLetter(piece[k]) ||
                                    (piece[k] == U'-' && k + 1 < piece.size() && IsRussianLetter(piece[k + 1]))))
            ++k;
        Word word;
        word.lower = LowerCase1251(ToCp1251Lossy(piece.substr(i, k - i)));
        const bool dotted = k < piece.size() && piece[k] == U'.';
        word.abbreviation = dotted && (k - i <= 5 || word.lower.ends_with("-\xEB"));  // "-л."
        words.push_back(std::move(word));
        i = k;
    }
    return words;
}

// A long adjective or participle ending: -ый -ий -ой -ая -яя -ое -ее -ые -ие.
bool HasAdjectiveEnding(const std::string& lower) {
    static const std::vector<std::string> endings = [] {
        std::vector<std::string> list;
        for (const char* e : {"ый", "ий", "ой", "ая", "яя", "ое", "ее", "ые", "ие"})
            list.push_back(platform::Utf8ToCp1251(e).value_or(""));
        return list;
    }();
    return lower.size() > 3 && std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return lower.ends_with(e); });
}

// A participle: -щий, -вший, -мый, -нный and their other genders and number,
// reflexive ones too ("производящий", "занимающийся", "сданная").
bool IsParticiple(std::string lower) {
    static const std::vector<std::string> endings = [] {
        std::vector<std::string> list;
        for (const char* stem : {"щ", "вш", "ем", "им", "нн", "ом"})
            for (const char* ending : {"ий", "ый", "ая", "ее", "ое", "ие", "ые"})
                list.push_back(platform::Utf8ToCp1251(std::string(stem) + ending).value_or(""));
        return list;
    }();
    lower = WithoutReflexiveEnding(std::move(lower));
    return lower.size() > 5 &&
           std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return lower.ends_with(e); });
}

bool IsContentWord(const Word& word) {
    return !word.abbreviation && word.lower.size() >= 2 && FunctionWords().count(word.lower) == 0;
}

// The dictionary form of a word of a phrase: the word itself when it is one,
// else the stem that keeps most of its letters ("людей" -> "люди").
std::string DictionaryForm(const std::string& lower, const Morphology* morphology) {
    if (morphology == nullptr) return lower;
    const auto lemmas = morphology->Lemmas(lower);
    if (lemmas.empty()) return lower;
    if (morphology->IsLemma(lower)) return lemmas.front();  // itself, or the form of an irregular paradigm
    auto common = [&](const std::string& lemma) {
        std::size_t n = 0;
        while (n < lemma.size() && n < lower.size() && lemma[n] == lower[n]) ++n;
        return n;
    };
    return *std::max_element(lemmas.begin(), lemmas.end(), [&](const std::string& a, const std::string& b) {
        return common(a) < common(b);
    });
}

// The tail of a phrase cut at a comma repeats the form of the phrase's last
// word instead of being a dictionary form.
bool IsTail(const std::string& word, const std::string& previous_last, const Morphology* morphology) {
    if (morphology != nullptr) {
        const auto lemmas = morphology->Lemmas(word);
        if (!lemmas.empty()) return lemmas.front() != word;
    }
    // Without a morphology: the endings of the oblique cases that no
    // dictionary form of a noun, adjective or verb has ("овощами", "выгоду",
    // "землевладельцев", "гармоничным"), or the ending of the phrase's word.
    static const std::vector<std::string> oblique = [] {
        std::vector<std::string> list;
        for (const char* e : {"ами", "ями", "ов", "ев", "ого", "его", "ому", "ему", "ым", "им", "ых", "их", "ам", "ям",
                              "ах", "ях", "ую", "юю", "у", "ю"})
            list.push_back(platform::Utf8ToCp1251(e).value_or(""));
        return list;
    }();
    if (word.size() > 3 && std::any_of(oblique.begin(), oblique.end(), [&](const std::string& e) { return word.ends_with(e); }))
        return true;
    return word.size() >= 2 && previous_last.size() >= 2 && word.substr(word.size() - 2) == previous_last.substr(previous_last.size() - 2);
}

struct Piece {
    std::u32string text;  // the piece's own text, trimmed
    std::vector<Word> words;
    bool single = false;   // the piece is one word and nothing else
};

bool IsPunctuation(char32_t c) { return c == U',' || c == U';' || c == U':' || c == U'.'; }
bool IsOpening(char32_t c) { return c == U'(' || c == U'{'; }
bool IsClosing(char32_t c) { return c == U')' || c == U'}'; }

// The translation as a reader sees it once labels are taken out: no empty or
// half-empty brackets, no doubled blanks, no punctuation left dangling.
std::u32string Tidy(std::u32string_view text) {
    // Blanks collapsed, none after an opening bracket, none before a closing
    // bracket or punctuation.
    std::u32string out;
    std::vector<std::size_t> open;  // places in out of the brackets still open
    for (const char32_t c : text) {
        if (IsSpace(c)) {
            if (!out.empty() && out.back() != U' ' && !IsOpening(out.back())) out += U' ';
            continue;
        }
        if ((IsClosing(c) || IsPunctuation(c)) && !out.empty() && out.back() == U' ') out.pop_back();
        // Punctuation right after an opening bracket or other punctuation
        // ("(, ...", ", ;") stood beside a label that is gone.
        if ((c == U',' || c == U';' || c == U':') && !out.empty() && (IsOpening(out.back()) || out.back() == U',' ||
                                                                     out.back() == U';'))
            continue;
        if (IsClosing(c)) {
            // A bracket closed without an opening one here is no bracket.
            if (open.empty()) continue;
            open.pop_back();
            while (!out.empty() && (out.back() == U',' || out.back() == U';' || out.back() == U':')) out.pop_back();
            // A bracket that holds nothing any more goes whole.
            if (!out.empty() && IsOpening(out.back())) {
                out.pop_back();
                while (!out.empty() && out.back() == U' ') out.pop_back();
                continue;
            }
        }
        if (IsOpening(c)) open.push_back(out.size());
        out += c;
    }
    // A bracket opened and never closed here goes; what it held stays.
    if (!open.empty()) {
        for (auto at = open.rbegin(); at != open.rend(); ++at) out[*at] = U' ';
        return Tidy(out);
    }
    // Nothing dangling at the ends.
    std::size_t start = 0;
    while (start < out.size() && (IsSpace(out[start]) || out[start] == U',' || out[start] == U';' || out[start] == U':'))
        ++start;
    std::size_t end = out.size();
    while (end > start && (IsSpace(out[end - 1]) || out[end - 1] == U',' || out[end - 1] == U';' || out[end - 1] == U':'))
        --end;
    return out.substr(start, end - start);
}

std::u32string ContextOf(const std::vector<const Item*>& items) {
    std::u32string context;
    for (const Item* item : items) {
        std::u32string text;
        for (const Token& token : item->tokens) {
            if (token.kind == TokenKind::kText) text += token.text;
            // Usage labels (разг., шутл.) say something of the translation,
            // and so does every label inside a remark ("(употр. как pl.)");
            // a part of speech outside one (n., v.) is the headword's.
            else if (token.kind == TokenKind::kLabel && !token.text.empty() &&
                     (IsRussianLetter(token.text.front()) || token.nested))
                text += token.text + U' ';
            else text += U' ';
        }
        // The article shows a character code page 1251 lacks as its ASCII
        // stand-in (a secondary stress mark as a comma); tidied as shown.
        for (char32_t& c : text)
            if (!platform::UnicodeToCp1251(c)) c = static_cast<unsigned char>(AsciiFallback(c));
        const std::u32string tidy = Tidy(text);
        if (tidy.empty()) continue;
        if (!context.empty()) context += U"; ";
        context += tidy;
    }
    return context;
}

std::string Shorten(std::string text) {
    if (text.size() <= kMaxContextBytes) return text;
    const std::string whole = text;
    std::size_t cut = text.rfind(' ', kMaxContextBytes - 1);
    if (cut == std::string::npos || cut < kMaxContextBytes / 2) cut = kMaxContextBytes - 1;
    text.resize(cut);
    // A bracket the cut would leave open goes whole.
    std::size_t open = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(' || text[i] == '{') {
            if (depth++ == 0) open = i;
        } else if ((text[i] == ')' || text[i] == '}') && depth > 0) {
            --depth;
        }
    }
    if (depth > 0 && open == 0) {
        // The first bracket alone is too long: the translation after it.
        depth = 0;
        std::size_t close = 0;
        for (; close < whole.size(); ++close) {
            if (whole[close] == '(' || whole[close] == '{') ++depth;
            else if ((whole[close] == ')' || whole[close] == '}') && --depth == 0) break;
        }
        std::size_t rest = close + 1;
        while (rest < whole.size() && (whole[rest] == ' ' || whole[rest] == ',' || whole[rest] == ';')) ++rest;
        if (rest < whole.size()) return Shorten(whole.substr(rest));
    }
    if (depth > 0) text.resize(open);
    while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == ';' || text.back() == ':'))
        text.pop_back();
    text += '\x85';  // …
    return text;
}

}  // namespace

std::vector<SenseTerm> SenseTerms(const std::vector<Paragraph>& paragraphs, const Morphology* morphology) {
    std::vector<SenseTerm> terms;
    std::uint16_t section = 0, sense = 0;
    bool example_open = false;  // the last paragraph ended with an example whose translation follows as sub-senses
    // Marks of the paragraphs that translate nothing themselves, by level
    // (0 the entry's head, 1 a homonym, 2 a section, 3 a sense, 4 a
    // sub-sense): "[gjʊ:lz] _геральд." marks every sense of "gules", "1. _n.
    // _уст." every sense of its section. A paragraph clears the marks of its
    // own level and below.
    std::array<std::uint16_t, 5> held{};
    std::uint16_t part_of_speech = 0;  // of the entry, homonym or section
    for (std::size_t paragraph_index = 0; paragraph_index < paragraphs.size(); ++paragraph_index) {
        const Paragraph& paragraph = paragraphs[paragraph_index];
        const std::vector<Token> tokens = Tokenize(paragraph.text);
        const bool homonym = !tokens.empty() && tokens.front().kind == TokenKind::kHomonym;
        const bool section_start = homonym || (!paragraph.marker.empty() && paragraph.marker.back() == U'.');
        const bool sub_sense = paragraph.marker.size() == 2 && IsRussianLetter(paragraph.marker[0]);
        const std::size_t level = paragraph_index == 0 ? 0 : homonym ? 1 : section_start ? 2 : sub_sense ? 4 : 3;
        std::fill(held.begin() + static_cast<std::ptrdiff_t>(level), held.end(), std::uint16_t{0});
        const std::uint16_t inherited = *std::max_element(held.begin(), held.end());
        if (level <= 2) part_of_speech = PartOfSpeech(tokens);
        // Labels before the paragraph's first Russian word mark all its items.
        std::uint16_t leading = 0, all_labels = 0;
        bool text_seen = false;
        for (const Token& token : tokens) {
            if (token.kind == TokenKind::kText && !token.nested &&
                std::any_of(token.text.begin(), token.text.end(), IsRussianLetter))
                text_seen = true;
            all_labels = std::max(all_labels, MarkOf(token));
            if (!text_seen) leading = std::max(leading, MarkOf(token));
        }
        if (section_start) {
            ++section;
            sense = 0;
        }
        if (sub_sense && example_open) continue;  // translations of an example
        const std::vector<Item> items = SplitItems(tokens);
        std::vector<const Item*> translation;
        for (const Item& item : items) {
            if (item.example) break;
            translation.push_back(&item);
        }
        // An example still waiting for its translation: only English of its own.
        example_open = false;
        if (!items.empty() && items.back().example) {
            bool russian = false;
            for (const Token& token : items.back().tokens)
                if (token.kind == TokenKind::kText && !token.nested)
                    for (const char32_t c : token.text) russian = russian || IsRussianLetter(c);
            example_open = !russian;
        }
        const std::string context = Shorten(ToCp1251Lossy(ContextOf(translation)));
        bool any = false;
        for (std::size_t item_index = 0; item_index < translation.size(); ++item_index) {
            std::u32string plain;
            for (const Token& token : translation[item_index]->tokens) {
                if (token.kind == TokenKind::kText && !token.nested) plain += token.text;
                else plain += U' ';  // a label or remark separates what surrounds it
            }
            std::uint16_t mark = std::max(inherited, leading);
            for (const Token& token : translation[item_index]->tokens) mark = std::max(mark, MarkOf(token));
            std::size_t item_words = 0;
            std::vector<Piece> pieces;
            std::size_t start = 0;
            while (start <= plain.size()) {
                std::size_t end = plain.find(U',', start);
                if (end == std::u32string::npos) end = plain.size();
                Piece piece;
                piece.text = std::u32string(TrimSpaces(std::u32string_view(plain).substr(start, end - start)));
                start = end + 1;
                piece.words = WordsOf(piece.text);
                bool letters_only = piece.text.size() >= 2;
                for (std::size_t k = 0; letters_only && k < piece.text.size(); ++k) {
                    const char32_t c = piece.text[k];
                    if (c == U'-') letters_only = k > 0 && k + 1 < piece.text.size() && piece.text[k - 1] != U'-';
                    else letters_only = IsRussianLetter(c);
                }
                piece.single = letters_only && piece.words.size() == 1;
                // "в устойчивых сочетаниях:" introduces what follows; it translates nothing.
                if (!piece.text.empty() && piece.text.back() == U':') piece.words.clear(), piece.single = false;
                item_words += piece.words.size();
                pieces.push_back(std::move(piece));
            }
            auto add = [&](const std::string& lower, std::uint16_t phrase, std::size_t piece_index) {
                if (phrase != 0 && FunctionWords().count(lower) != 0) return;  // "которого" -> который
                SenseTerm term;
                term.term = platform::UpperCase1251(lower);
                term.rank = TermRank{sense, static_cast<std::uint16_t>(std::min<std::size_t>(item_index, 0xFFFF)), phrase,
                                     static_cast<std::uint16_t>(std::min<std::size_t>(piece_index, 0xFFFF)),
                                     static_cast<std::uint16_t>(std::min<std::size_t>(item_words, 0xFFFF)), mark,
                                     static_cast<std::uint16_t>(std::min<std::size_t>(paragraphs.size(), 0xFFFF)),
                                     section, part_of_speech};
                term.context = context;
                terms.push_back(std::move(term));
                any = true;
            };
            auto add_phrase_word = [&](const std::string& lower, std::size_t piece_index) {
                const std::string form = DictionaryForm(lower, morphology);
                add(form, form == lower ? 1 : 2, piece_index);
            };
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                const Piece& piece = pieces[j];
                if (piece.single) {
                    const std::string& word = piece.words.front().lower;
                    const Piece* previous = j > 0 ? &pieces[j - 1] : nullptr;
                    const Piece* next = j + 1 < pieces.size() ? &pieces[j + 1] : nullptr;
                    if (next != nullptr && !next->words.empty() && ClauseWords().count(next->words.front().lower)) {
                        if (IsContentWord(piece.words.front())) add_phrase_word(word, j);
                        continue;
                    }
                    if (previous != nullptr && !previous->single && !previous->words.empty() &&
                        IsTail(word, previous->words.back().lower, morphology)) {
                        // A word of the phrase in its dictionary form; without a
                        // morphology there is none, and "выгоду" is no term.
                        if (morphology != nullptr && IsContentWord(piece.words.front())) add_phrase_word(word, j);
                        continue;
                    }
                    // "человек, производящий фурор": the description of a person, not "person".
                    // "человек, увиливающий, уклоняющийся", "человек, усиленно предлагающий товар".
                    const bool described =
                        next != nullptr && !next->words.empty() &&
                        (IsParticiple(next->words[0].lower) || (next->words.size() >= 2 && IsParticiple(next->words[1].lower)));
                    if (described && !HasAdjectiveEnding(word)) {
                        add(word, 1, j);
                        continue;
                    }
                    const bool modifier = next != nullptr && !next->single && next->words.size() >= 2 &&
                                          HasAdjectiveEnding(word) && HasAdjectiveEnding(next->words[0].lower) &&
                                          IsContentWord(next->words[1]) && !HasAdjectiveEnding(next->words[1].lower);
                    if (modifier) {
                        add_phrase_word(word, j);
                        continue;
                    }
                    add(word, 0, j);
                    continue;
                }
                for (const Word& word : piece.words)
                    if (IsContentWord(word)) add_phrase_word(word.lower, j);
            }
        }
        if (any) ++sense;
        else held[level] = std::max(held[level], all_labels);
    }
    return terms;
}

}  // namespace mkdata
