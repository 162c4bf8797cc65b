// Transcriptions in the notation today's British learner's dictionaries
// print. The page's transcription (PrintedTranscription: the source's
// look-alike signs already replaced) still follows an older notation; these
// rules bring it to the newer one, each only where the transcription itself
// (and, for some, the spelling it transcribes) decides the case:
//
//   rule              older        newer        as in
//   kShortO           ɔ o          ɒ            hot [hɒt]; ɔː ɔɪ ɔə and a word-final ɔ stay
//   kFinalI           ɪ            i            happy [ˈhæpi]: an unstressed final ɪ after a consonant
//   kIBeforeVowel     ɪ            i            -iəl, -ieɪt [əˈbriːvieɪt]: unstressed, after a consonant,
//                                               before a vowel; the diphthong ɪə at a word's end
//                                               (atmosphere [ˈætməsfɪə]) only with a spelling that
//                                               shows two vowels (India [ˈɪndiə])
//   kSecondaryStress  ˈ…ˈ          ˌ…ˈ          indoors [ˌɪnˈdɔːz]: every primary stress but the last
//   kWordSpace        (none)       a blank      habeas corpus [ˌheɪbjəs ˈkɔːpəs]: where each word of
//                                               the headword begins with a stress mark
//   kLongA            aː           ɑː           draft [drɑːft]
//   kGoatVowel        eʊ           əʊ           romantic [rəʊˈmæntɪk]
//   kScriptG          g            ɡ            the IPA letter, not the Latin one
//   kStrayC           c            k            clam [klæm]: a c that begins a word
//   kTrailingStress   …ˈ           …            a stress mark with no syllable after it
//
// Anything else (a stray letter inside a word, a vowel the source lost) stays
// as the source has it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace mkdata {

enum TranscriptionRule : std::size_t {
    kShortO,
    kFinalI,
    kIBeforeVowel,
    kSecondaryStress,
    kWordSpace,
    kLongA,
    kGoatVowel,
    kScriptG,
    kStrayC,
    kTrailingStress,
    kTranscriptionRuleCount,
};

// The rule's name, for reports: "short o", "final i" ...
std::string_view TranscriptionRuleName(TranscriptionRule rule);

// How many transcriptions each rule changed.
struct TranscriptionChanges {
    std::array<std::size_t, kTranscriptionRuleCount> by_rule{};
    std::size_t transcriptions = 0;  // seen
    std::size_t changed = 0;         // changed by one rule or more
};

// printed: a transcription as PrintedTranscription gives it, brackets
// excluded. spelling: the word or words it transcribes where they are known
// (the headword, for the headword's own transcription), else empty; it
// decides the blanks between words and the ɪə at a word's end.
std::u32string LearnerTranscription(std::u32string_view printed, std::u32string_view spelling,
                                    TranscriptionChanges* changes = nullptr);

}  // namespace mkdata
