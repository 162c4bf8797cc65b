#include "tools/mkdata/transcription.h"

#include <vector>

namespace mkdata {
namespace {

constexpr char32_t kPrimary = U'\u02C8';    // ˈ
constexpr char32_t kSecondary = U'\u02CC';  // ˌ
constexpr char32_t kLength = U'\u02D0';     // ː
constexpr char32_t kSchwa = U'\u0259';      // ə
constexpr char32_t kOpenO = U'\u0254';      // ɔ
constexpr char32_t kShortOSign = U'\u0252'; // ɒ
constexpr char32_t kNearI = U'\u026A';      // ɪ
constexpr char32_t kUpsilon = U'\u028A';    // ʊ
constexpr char32_t kScriptA = U'\u0251';    // ɑ
constexpr char32_t kIpaG = U'\u0261';       // ɡ

bool IsStress(char32_t c) { return c == kPrimary || c == kSecondary; }

bool IsVowel(char32_t c) {
    switch (c) {
        case U'a': case U'e': case U'i': case U'o': case U'u': case U'\u00E6': case kScriptA: case kShortOSign:
        case kOpenO: case kSchwa: case U'\u025C': case kNearI: case kUpsilon: case U'\u028C': case U'\u025B':
            return true;
        default:
            return false;
    }
}

// A sign of a sound: a vowel, a consonant letter, the length mark. Stress
// marks belong to the word too; anything else (a blank, a hyphen, dots)
// ends a word.
bool IsConsonant(char32_t c) {
    if (IsVowel(c)) return false;
    if (c >= U'a' && c <= U'z') return true;
    switch (c) {
        case U'\u014B': case U'\u0283': case U'\u0292': case U'\u03B8': case U'\u00F0': case kIpaG:
            return true;
        default:
            return false;
    }
}
bool InWord(char32_t c) { return IsVowel(c) || IsConsonant(c) || c == kLength || IsStress(c); }

// The next sign of the word after i, stress marks passed over; 0 at the word's end.
char32_t NextSign(const std::u32string& t, std::size_t i) {
    for (std::size_t k = i + 1; k < t.size() && InWord(t[k]); ++k)
        if (!IsStress(t[k])) return t[k];
    return 0;
}

// True when a vowel stands before i in its syllable's word with no stress
// mark between: the vowel at i is not the first of a stressed syllable.
bool VowelBeforeInSameStressGroup(const std::u32string& t, std::size_t i) {
    for (std::size_t k = i; k-- > 0;) {
        if (!InWord(t[k]) || IsStress(t[k])) return false;
        if (IsVowel(t[k])) return true;
    }
    return false;
}

// True when the vowel at i is the word's last vowel.
bool LastVowelOfWord(const std::u32string& t, std::size_t i) {
    for (std::size_t k = i + 1; k < t.size() && InWord(t[k]); ++k)
        if (IsVowel(t[k])) return false;
    return true;
}

std::vector<std::u32string_view> Words(std::u32string_view text);

// A spelled word with two vowel letters side by side after a vowel of its
// own, the first of the two i, e or y ("India", "period", "area",
// "barrier"): the ɪə it ends in is two sounds. Not ee (career), nor ear,
// nor the word's first vowels (pier [pɪə], all-clear [ˈɔːlklɪə]).
bool SpellsTwoVowels(std::u32string_view word) {
    auto lower = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
    auto vowel = [](char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' || c == U'y'; };
    const std::size_t hyphen = word.rfind(U'-');
    if (hyphen != std::u32string_view::npos) word.remove_prefix(hyphen + 1);  // its last part
    bool vowel_before = false;
    for (std::size_t k = 0; k + 1 < word.size(); ++k) {
        const char32_t a = lower(word[k]), b = lower(word[k + 1]);
        // -ear- is the diphthong in compounds (headgear, greybeard) and two
        // sounds in linear: undecided.
        const bool ear = a == U'e' && b == U'a' && k + 2 < word.size() && lower(word[k + 2]) == U'r';
        if (vowel_before && (a == U'i' || a == U'e' || a == U'y') && vowel(b) && b != U'y' && !(a == U'e' && b == U'e') &&
            !ear)
            return true;
        if (vowel(a)) {
            while (k + 1 < word.size() && vowel(lower(word[k + 1]))) ++k;  // a group of vowel letters is one
            vowel_before = true;
        }
    }
    return false;
}

// The spelled word that the transcription's word at i transcribes: the same
// word where both have as many words, the last where the transcription's
// last word is meant; else none is known.
std::u32string_view SpelledWordAt(const std::u32string& t, std::size_t i, std::u32string_view spelling) {
    const std::vector<std::u32string_view> spelled = Words(spelling);
    if (spelled.empty()) return {};
    std::size_t words = 1, index = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k] != U' ') continue;
        ++words;
        if (k < i) ++index;
    }
    if (words == spelled.size()) return spelled[index];
    if (index + 1 == words) return spelled.back();
    return {};
}

std::vector<std::u32string_view> Words(std::u32string_view text) {
    std::vector<std::u32string_view> words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && text[k] == U' ') ++k;
        const std::size_t start = k;
        while (k < text.size() && text[k] != U' ') ++k;
        if (k > start) words.push_back(text.substr(start, k - start));
    }
    return words;
}

// Each rule below works on t in place and tells whether it changed it.

bool WordSpace(std::u32string& t, std::u32string_view spelling) {
    const std::size_t words = Words(spelling).size();
    if (words < 2 || t.empty() || !IsStress(t[0])) return false;
    std::size_t marks = 0;
    for (const char32_t c : t) {
        if (!InWord(c)) return false;  // blanks, hyphens or dots of its own: left as they are
        if (IsStress(c)) ++marks;
    }
    if (marks != words) return false;
    std::u32string spaced;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (k > 0 && IsStress(t[k])) spaced += U' ';
        spaced += t[k];
    }
    t = std::move(spaced);
    return true;
}

bool TrailingStress(std::u32string& t) {
    bool changed = false;
    std::u32string out;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (IsStress(t[k])) {
            std::size_t next = k + 1;
            while (next < t.size() && IsStress(t[next])) ++next;
            if (next == t.size() || !InWord(t[next])) {
                changed = true;
                k = next - 1;
                continue;
            }
        }
        out += t[k];
    }
    if (changed) t = std::move(out);
    return changed;
}

bool SecondaryStress(std::u32string& t) {
    std::size_t last = std::u32string::npos, count = 0;
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] == kPrimary) last = k, ++count;
    if (count < 2) return false;
    for (std::size_t k = 0; k < last; ++k)
        if (t[k] == kPrimary) t[k] = kSecondary;
    return true;
}

bool ShortO(std::u32string& t) {
    bool changed = false;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k] != kOpenO && t[k] != U'o') continue;
        if (k + 1 < t.size() && t[k + 1] == kLength) continue;  // ɔː
        const char32_t next = NextSign(t, k);
        if (next != 0 && IsConsonant(next)) {  // ɔɪ, ɔə, oʊ and a word-final ɔ stay
            t[k] = kShortOSign;
            changed = true;
        }
    }
    return changed;
}

bool IBeforeVowel(std::u32string& t, std::u32string_view spelling) {
    bool changed = false;
    for (std::size_t k = 1; k < t.size(); ++k) {
        if (t[k] != kNearI || !IsConsonant(t[k - 1]) || !VowelBeforeInSameStressGroup(t, k)) continue;
        const char32_t next = NextSign(t, k);
        if (next == 0 || !IsVowel(next)) continue;
        if (next == kSchwa) {
            // ɪə as the word's last vowel may be the diphthong of atmosphere.
            std::size_t schwa = k + 1;
            while (t[schwa] != kSchwa) ++schwa;
            const bool then_upsilon = schwa + 1 < t.size() && t[schwa + 1] == kUpsilon;  // -iəʊ
            if (!then_upsilon && LastVowelOfWord(t, schwa) && !SpellsTwoVowels(SpelledWordAt(t, k, spelling))) continue;
        }
        t[k] = U'i';
        changed = true;
    }
    return changed;
}

bool FinalI(std::u32string& t) {
    bool changed = false;
    for (std::size_t k = 1; k < t.size(); ++k) {
        // After a consonant or a long vowel (dewy [ˈdjuːi]); after a short one it ends a diphthong (day).
        if (t[k] != kNearI || !(IsConsonant(t[k - 1]) || t[k - 1] == kLength)) continue;
        if (k + 1 < t.size() && (InWord(t[k + 1]))) continue;  // not the word's end
        if (!VowelBeforeInSameStressGroup(t, k)) {
            // The ɪ of a stressed syllable, or a word's only vowel ("-dɪ"): left alone.
            continue;
        }
        t[k] = U'i';
        changed = true;
    }
    return changed;
}

bool Replace(std::u32string& t, char32_t from, char32_t to) {
    bool changed = false;
    for (char32_t& c : t)
        if (c == from) c = to, changed = true;
    return changed;
}

bool LongA(std::u32string& t) {
    bool changed = false;
    for (std::size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k] == U'a' && t[k + 1] == kLength) t[k] = kScriptA, changed = true;
    return changed;
}

bool GoatVowel(std::u32string& t) {
    bool changed = false;
    for (std::size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k] == U'e' && t[k + 1] == kUpsilon) t[k] = kSchwa, changed = true;
    return changed;
}

bool StrayC(std::u32string& t) {
    bool changed = false;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k] != U'c') continue;
        std::size_t before = k;
        while (before > 0 && IsStress(t[before - 1])) --before;
        if (before == 0 || !InWord(t[before - 1])) t[k] = U'k', changed = true;
    }
    return changed;
}

// Latin letters and IPA signs only: a bracket that holds anything else (a
// Russian remark) is no transcription to rewrite.
bool LooksLikeTranscription(std::u32string_view t) {
    for (const char32_t c : t)
        if (c >= 0x0400 && c <= 0x04FF) return false;
    return true;
}

}  // namespace

std::string_view TranscriptionRuleName(TranscriptionRule rule) {
    static constexpr std::string_view kNames[kTranscriptionRuleCount] = {
        "short o ɒ", "final i", "i before a vowel", "ˌ for the first of two primary stresses",
        "blank between words", "ɑː", "əʊ", "ɡ", "k for a stray c", "no trailing stress mark",
    };
    return rule < kTranscriptionRuleCount ? kNames[rule] : std::string_view("?");
}

std::u32string LearnerTranscription(std::u32string_view printed, std::u32string_view spelling,
                                    TranscriptionChanges* changes) {
    std::u32string t(printed);
    std::array<bool, kTranscriptionRuleCount> fired{};
    if (LooksLikeTranscription(printed)) {
        // Signs first (the vowel rules read the signs of today's notation),
        // then the stress marks and the blanks the vowel rules look across.
        fired[kLongA] = LongA(t);
        fired[kGoatVowel] = GoatVowel(t);
        fired[kStrayC] = StrayC(t);
        fired[kScriptG] = Replace(t, U'g', kIpaG);
        fired[kTrailingStress] = TrailingStress(t);
        fired[kWordSpace] = WordSpace(t, spelling);
        fired[kSecondaryStress] = SecondaryStress(t);
        fired[kShortO] = ShortO(t);
        fired[kIBeforeVowel] = IBeforeVowel(t, spelling);
        fired[kFinalI] = FinalI(t);
    }
    if (changes) {
        ++changes->transcriptions;
        bool any = false;
        for (std::size_t r = 0; r < kTranscriptionRuleCount; ++r) {
            if (fired[r]) ++changes->by_rule[r], any = true;
        }
        if (any) ++changes->changed;
    }
    return t;
}

}  // namespace mkdata
