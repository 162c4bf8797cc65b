#include "unzip/file_spec_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using unzip::MatchFileSpec;

struct MatchCase {
    std::string name;
    std::string pattern;
    bool expected;
    const char* why;
};

TEST(MatchFileSpec, CasesOfTheMatchingRules) {
    const MatchCase cases[] = {
        {"010.rtf", "010.rtf", true, "equal"},
        {"010.RTF", "010.rtf", true, "case of a to z ignored"},
        {"README", "*.*", true, "the name gets .* appended"},
        {"a.txt", "*.", true, "the final dot is removed, leaving a lone star"},
        {"abc", "abc.", true, "the final dot is removed"},
        {"a?c", "abc", true, "wildcards work from either side"},
        {"abc", "a?c", true, "? in the pattern"},
        {"a/b.txt", "a\\b.txt", true, "separators unified"},
        {"", "*", true, "empty name against a leading star"},
        {"page\\010.rtf", "010.rtf", false, "the whole stored path is compared"},
        {"page\\010.rtf", "*010.rtf", true, "the star covers the directory"},
        {"a*c", "ab", false, "nothing left for the c"},
        {"", "", false, "both empty"},
        {"\xc0\xc1\xc2.rtf", "\xe0\xe1\xe2.rtf", false, "Cyrillic letters are not folded"},
        {"\xc0\xc1\xc2.rtf", "\xc0\xc1\xc2.RTF", true, "Cyrillic equal, Latin folded"},
        {"*", "", true, "a star name against an empty pattern"},
        {"**", "", true, "only stars remain in the name"},
        {"*x", "", false, "a leading star, but the x remains"},
        {"", "*x", false, "a leading star, but the x remains"},
        {"", "**", true, "only stars remain in the pattern"},
        {"", "*.*", true, "the empty name gets .* appended"},
        {"x*..", "xy*q", false, "the rest after the star, \".\", loses its dot; *q then leaves q alone"},
        {"x", "", false, "a plain name against an empty pattern"},
        {"", "?", false, "an empty name needs a leading star"},
        {"abc", "*", true, "a lone star takes everything"},
        {"a", "a*", true, "a trailing star may cover nothing"},
        {"a", "a*b", false, "the b after the star is missing"},
        {"abcbd", "*b*d", true, "the second star finds the later b"},
        {"abcbe", "*b*d", false, "no d anywhere"},
        {"ab", "abc", false, "the pattern goes on"},
        {"abc", "ab", false, "the name goes on"},
        {"README", "*", true, "no .* in the pattern, nothing appended"},
        {"README", "*.txt", false, "no extension to match"},
        {"a.", "a", true, "the final dot of the name is removed"},
        {"a..", "a", false, "only one final dot goes at the top level"},
        {"a..", "a*", true, "the star then reaches the remaining dot"},
        {"{}[]", "{}[]", true, "punctuation compared byte for byte"},
        {"a[b", "A[B", true, "only letters fold"},
        {"a@b", "A`B", false, "@ and ` are not letters"},
        {"010.rtf", "0?0.*", true, "both wildcards"},
        {"dir\\", "dir", false, "a separator is an ordinary character"},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected)
            << "name \"" << c.name << "\", pattern \"" << c.pattern << "\": " << c.why;
    }
}

// The steps of the rule written down plainly: strings copied at every try,
// nothing remembered. Exponential in the number of stars, so only for short
// texts; the routine under test must give the same answer everywhere.
bool PlainMatch(std::string a, std::string b) {
    for (char& c : a)
        if (c == '/') c = '\\';
    for (char& c : b)
        if (c == '/') c = '\\';
    if (!a.empty() && a.back() == '.')
        a.pop_back();
    else if (a.find('.') == std::string::npos && b.find(".*") != std::string::npos)
        a += ".*";
    if (!b.empty() && b.back() == '.')
        b.pop_back();
    else if (b.find('.') == std::string::npos && a.find(".*") != std::string::npos)
        b += ".*";
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    bool result = true;
    std::size_t i = 0, j = 0;
    if (a.empty())
        result = !b.empty() && b[0] == '*';  // then on to the final check
    else if (b.empty())
        result = a[0] == '*';
    while (result && i < a.size() && j < b.size()) {
        if (a[i] == '?' || b[j] == '?') {
            ++i, ++j;
        } else if (a[i] == '*') {
            ++i;
            if (i == a.size()) {
                j = b.size();
            } else {
                bool found = false;
                for (std::size_t k = j; k < b.size() && !found; ++k) found = PlainMatch(a.substr(i), b.substr(k));
                if (found) i = a.size(), j = b.size();
                else result = false;
            }
        } else if (b[j] == '*') {
            ++j;
            if (j == b.size()) {
                i = a.size();
            } else {
                bool found = false;
                for (std::size_t k = i; k < a.size() && !found; ++k) found = PlainMatch(a.substr(k), b.substr(j));
                if (found) i = a.size(), j = b.size();
                else result = false;
            }
        } else if (fold(a[i]) == fold(b[j])) {
            ++i, ++j;
        } else {
            result = false;
        }
    }
    if (result && i == a.size()) {
        while (j < b.size() && b[j] == '*') ++j;
        if (j < b.size()) result = false;
    }
    if (result && j == b.size()) {
        while (i < a.size() && a[i] == '*') ++i;
        if (i < a.size()) result = false;
    }
    return result;
}

// unit written times over.
std::string Repeat(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// How many "." the text ends in (all of it when it is dots alone).
std::size_t FinalDots(const std::string& s) {
    const std::size_t last = s.find_last_not_of('.');
    return last == std::string::npos ? s.size() : s.size() - 1 - last;
}

// A pair on which a way of deciding disagrees with the expected answer:
// counted, and reported with both texts (and what each way said, if given).
void ReportDisagreement(int& disagreements, const std::string& name, const std::string& pattern, bool expected,
                        const std::string& answers = {}) {
    ++disagreements;
    ADD_FAILURE() << "name \"" << name << "\", pattern \"" << pattern << "\": expected " << expected << answers;
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnRandomTexts) {
    // Few letters, many dots and wildcards, so that the dot rules and the
    // star tries meet in every combination.
    const std::string alphabet = "aAb.*?\\/";
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> length(0, 7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    auto text = [&] {
        std::string s(length(random), ' ');
        for (char& c : s) c = alphabet[letter(random)];
        return s;
    };
    int disagreements = 0;
    for (int n = 0; n < 200000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = text();
        const bool expected = PlainMatch(name, pattern);
        if (MatchFileSpec(name, pattern) != expected) ReportDisagreement(disagreements, name, pattern, expected);
    }
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnLongTexts) {
    // Texts of 50 to 90 characters, on both sides of the 64-character width
    // at which the table changes its form, the pattern made from the name
    // (so that matches are common) with a few "?" and at most two stars.
    std::mt19937 random(16);
    std::uniform_int_distribution<std::size_t> length(50, 90);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "aAbB.";
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name(length(random), ' ');
        for (char& c : name) c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        std::string pattern;
        int stars = 0;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int roll = percent(random);
            if (roll < 8) {
                pattern += '?';
            } else if (roll < 11 && stars < 2) {
                pattern += '*';
                ++stars;
                i += static_cast<std::size_t>(percent(random) % 12);  // the run the star stands for
            } else if (roll < 13) {
                pattern += 'b';  // a likely mismatch
            } else {
                pattern += name[i];
            }
        }
        if (percent(random) < 30) pattern += '.';
        if (percent(random) < 10) name += '.';
        if (percent(random) < 50) std::swap(name, pattern);
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, 100);  // both answers well represented
}

TEST(MatchFileSpec, AgreesWithThePlainRuleOnTextsEndingInDots) {
    // Each try one level deeper removes one more final dot: texts with
    // several final dots (and no ".*", which takes another way), short ones
    // with many stars and long ones with few.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> percent(0, 99);
    auto text = [&](std::size_t length, const std::string& alphabet, int stars) {
        std::string s;
        while (s.size() < length) {
            char c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
            if (c == '*' && stars-- <= 0) c = 'a';
            if (c == '*' && !s.empty() && s.back() == '.') c = '?';
            s += c;
        }
        s += std::string(static_cast<std::size_t>(percent(random) % 5), '.');
        return s;
    };
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 60000 && disagreements < 10; ++n) {
        const bool long_texts = n % 10 == 0;
        const std::size_t length = long_texts ? 40 + static_cast<std::size_t>(percent(random) % 20)
                                              : static_cast<std::size_t>(percent(random) % 8);
        const int stars = long_texts ? 2 : 8;
        const std::string name = text(length, long_texts ? "aab?*" : "ab.*?", stars);
        const std::string pattern = percent(random) < 50 ? text(length, "ab.*?", stars) : name;
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, 1000);
}

// Texts with ".*" on either side, where the dot rules append ".*" to
// remainders: short texts of dots, stars and "?" around the pair ".*",
// against the plain rule; the table over remainders alone as well, which
// decides every pair when asked.
TEST(MatchFileSpec, AgreesWithThePlainRuleOnTextsWithDotStar) {
    std::mt19937 random(1612);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "a.*?.*b..A";
    auto text = [&] {
        std::string s;
        const std::size_t length = static_cast<std::size_t>(percent(random) % 9);
        while (s.size() < length) {
            if (percent(random) < 20) s += ".*";
            else s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        }
        if (percent(random) < 25) s += std::string(1 + static_cast<std::size_t>(percent(random) % 3), '.');
        return s;
    };
    int disagreements = 0, matches = 0, with_dot_star = 0;
    for (int n = 0; n < 200000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = percent(random) < 15 ? name : text();
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        with_dot_star += name.find(".*") != std::string::npos || pattern.find(".*") != std::string::npos;
        const bool got = MatchFileSpec(name, pattern);
        const bool table = unzip::detail::MatchFileSpecByTailTable(name, pattern);
        if (got != expected || table != expected)
            ReportDisagreement(disagreements, name, pattern, expected,
                               ", MatchFileSpec " + std::to_string(got) + ", the table " + std::to_string(table));
    }
    EXPECT_GT(matches, 10000);
    EXPECT_GT(with_dot_star, 100000);
}

// The same on texts of every kind, including those the other tables decide.
TEST(MatchFileSpec, TheTailTableAgreesWithThePlainRuleOnAnyText) {
    const std::string alphabet = "aAb.*?\\/";
    std::mt19937 random(18122026);
    std::uniform_int_distribution<std::size_t> length(0, 7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    auto text = [&] {
        std::string s(length(random), ' ');
        for (char& c : s) c = alphabet[letter(random)];
        return s;
    };
    int disagreements = 0;
    for (int n = 0; n < 100000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = text();
        const bool expected = PlainMatch(name, pattern);
        if (unzip::detail::MatchFileSpecByTailTable(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
}

// Long texts with ".*", too long for the plain rule: the table against the
// memoised search over remainders, two independent ways to the same answer.
TEST(MatchFileSpec, LongTextsWithDotStarAgreeWithTheSearch) {
    std::mt19937 random(2512);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name;
        const std::size_t length = 30 + static_cast<std::size_t>(percent(random) % 90);
        while (name.size() < length) {
            const int roll = percent(random);
            name += roll < 15 ? "*" : roll < 22 ? ".*" : roll < 30 ? "." : roll < 36 ? "?" : roll < 70 ? "a" : "b";
        }
        std::string pattern;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int roll = percent(random);
            if (roll < 6) pattern += '?';
            else if (roll < 9) pattern += ".*";
            else if (roll < 12) pattern += '*', i += static_cast<std::size_t>(percent(random) % 8);
            else if (roll < 14) pattern += 'b';
            else pattern += name[i];
        }
        if (percent(random) < 20) pattern += "..";
        if (percent(random) < 50) std::swap(name, pattern);
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected) ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, 300);
}

TEST(MatchFileSpec, ManyStarsOnBothSidesStillFinish) {
    // Tried naively this pair takes on the order of 2^100 steps. The x at the
    // end of the name has nothing in the pattern to meet but stars,
    // after which the pattern still needs its y.
    std::string name, pattern;
    for (int i = 0; i < 120; ++i) name += "a*";
    name += "x";
    for (int i = 0; i < 100; ++i) pattern += "*a";
    EXPECT_FALSE(MatchFileSpec(name, pattern + "y"));
    EXPECT_TRUE(MatchFileSpec(name, pattern + "*"));

    // A stored name may hold 65535 bytes; each star nests one more try, far
    // deeper than a thread's stack would take as plain recursion.
    const std::string stars(65535, '*');
    EXPECT_TRUE(MatchFileSpec(stars, "010.rtf"));
    EXPECT_FALSE(MatchFileSpec(stars.substr(1) + "x", "010.rtf"));  // no x to meet

    // The same with ".*" among the stars, where the dot rules extend
    // remainders: a long name against the memoised search, and the longest
    // name (runs of stars longer than any pattern, so it answers as the
    // shorter one does) within the table's bounds.
    for (const std::string pattern : {"010.rtf", "*.*", "0?0.rt*", "x"}) {
        SCOPED_TRACE(pattern);
        auto name = [](std::size_t length) {
            std::string text(length, '*');
            text[length / 3] = '.';
            text[2 * length / 3] = '.';
            return text + "x.";
        };
        const bool result = MatchFileSpec(name(3000), pattern);
        EXPECT_EQ(result, unzip::detail::MatchFileSpecBySearch(name(3000), pattern));
        EXPECT_EQ(MatchFileSpec(name(65530), pattern), result);
    }
}

// Pairs without ".*" go to the row table whatever their length (the rows
// the text with more final dots): against the plain rule on short texts
// with final dots on either side or both, wildcards and separators.
TEST(MatchFileSpec, TheRowTableAgreesWithThePlainRuleOnTextsWithoutDotStar) {
    const std::string alphabet = "aAb.*?\\/";
    std::mt19937 random(3011);
    std::uniform_int_distribution<int> percent(0, 99);
    auto text = [&] {
        std::string s(static_cast<std::size_t>(percent(random) % 9), ' ');
        for (char& c : s) c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        if (percent(random) < 30) s += std::string(static_cast<std::size_t>(percent(random) % 4), '.');
        return s;
    };
    auto final_dots = [](const std::string& s) {
        const std::size_t last = s.find_last_not_of('.');
        return last == std::string::npos ? s.size() : s.size() - 1 - last;
    };
    int disagreements = 0, tried = 0, matches = 0, both_dotted = 0;
    for (int n = 0; n < 200000 && disagreements < 10; ++n) {
        const std::string name = text();
        const std::string pattern = percent(random) < 15 ? name : text();
        if (name.find(".*") != std::string::npos || pattern.find(".*") != std::string::npos) continue;
        both_dotted += final_dots(name) > 1 && final_dots(pattern) > 1;
        ++tried;
        const bool expected = PlainMatch(name, pattern);
        matches += expected;
        if (unzip::detail::MatchFileSpecByRowTable(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(tried, 100000);
    EXPECT_GT(matches, 10000);
    EXPECT_GT(both_dotted, 2000);  // the columns' end then moves with the level
}

// Texts of 30 to 300 characters, across several words a row, with final dots
// on one side, the other or both: the row table against the memoised search.
TEST(MatchFileSpec, LongTextsWithoutDotStarAgreeWithTheSearch) {
    std::mt19937 random(1701);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0, by_rows = 0, pairs = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name;
        const std::size_t length = 30 + static_cast<std::size_t>(percent(random)) * 27 / 10;
        while (name.size() < length) {
            const int roll = percent(random);
            name += roll < 6 ? '*' : roll < 14 ? '.' : roll < 20 ? '?' : roll < 70 ? 'a' : 'b';
        }
        std::string pattern;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int roll = percent(random);
            if (roll < 6) pattern += '?';
            else if (roll < 8) pattern += '*', i += static_cast<std::size_t>(percent(random) % 9);
            else if (roll < 10) pattern += 'b';
            else pattern += name[i];
        }
        if (name.find(".*") != std::string::npos || pattern.find(".*") != std::string::npos) continue;
        const int roll = percent(random);
        if (roll < 30 || roll >= 80) pattern += std::string(static_cast<std::size_t>(2 + percent(random) % 5), '.');
        if ((roll >= 30 && roll < 60) || roll >= 80) name += std::string(static_cast<std::size_t>(2 + percent(random) % 5), '.');
        if (percent(random) < 50) std::swap(name, pattern);
        ++pairs;
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        const bool got = MatchFileSpec(name, pattern);
        by_rows += unzip::detail::LastMatchCost().by_rows;
        if (got != expected || unzip::detail::MatchFileSpecByRowTable(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
    EXPECT_GT(by_rows, pairs / 2);  // the rest have a pattern of one word
}

// Runs of stars of every length up to a word and more, across the words' own
// borders, in the columns: a row's stars are filled from their right end, in
// a word, from the word to its right, and through words of stars alone.
// Against the memoised search.
TEST(MatchFileSpec, RunsOfStarsAcrossWordsAgreeWithTheSearch) {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 1500 && disagreements < 10; ++n) {
        std::string name;
        const std::size_t length = 60 + static_cast<std::size_t>(percent(random)) * 2;
        while (name.size() < length) name += percent(random) < 50 ? 'a' : 'b';
        // The pattern: the name with a few spans turned into runs of stars
        // (longer or shorter than the span), one of them ending at a word's
        // border of the pattern, and a letter changed now and then.
        std::string pattern;
        std::size_t i = 0;
        while (i < name.size()) {
            const int roll = percent(random);
            if (roll < 4 || (roll < 8 && (pattern.size() + 1) % 64 < 3)) {
                // Now and then a run that covers a word or more whole.
                const std::size_t run = percent(random) < 15 ? 64 + static_cast<std::size_t>(percent(random)) * 2
                                                             : 1 + static_cast<std::size_t>(percent(random)) * 80 / 100;
                pattern += std::string(run, '*');
                i += static_cast<std::size_t>(percent(random) % 12);
            } else {
                pattern += roll < 6 ? '?' : roll < 7 ? static_cast<char>('a' + 'b' - name[i]) : name[i];
                ++i;
            }
        }
        const int roll = percent(random);
        if (roll < 25) pattern += std::string(static_cast<std::size_t>(2 + percent(random) % 4), '.');
        else if (roll < 50) name += std::string(static_cast<std::size_t>(2 + percent(random) % 4), '.');
        if (percent(random) < 50) std::swap(name, pattern);
        ++pairs;
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        if (MatchFileSpec(name, pattern) != expected ||
            unzip::detail::MatchFileSpecByRowTable(name, pattern) != expected)
                ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
}

// The same runs with ".*" at the name's end, the pattern's end, inside the
// pattern, or before the runs (the name holding a "."), where the tail rows
// fill them: a star of the columns reads the row's own bit to its right
// (unless the column there holds ".*", and the row does not: then the row
// with ".*" appended), across the words' borders and through words of stars
// alone. Runs that skip nothing of the name make the row's own bit the only
// way. Against the memoised search.
TEST(MatchFileSpec, RunsOfStarsWithDotStarAgreeWithTheSearch) {
    std::mt19937 random(5151);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 1200 && disagreements < 10; ++n) {
        std::string name;
        const std::size_t length = 64 + static_cast<std::size_t>(percent(random)) * 3 / 2;
        while (name.size() < length) name += percent(random) < 50 ? 'a' : 'b';
        std::string pattern;
        std::size_t i = 0;
        while (i < name.size()) {
            const int roll = percent(random);
            if (roll < 3 || (roll < 12 && (pattern.size() + 2) % 64 < 4)) {
                const std::size_t run = percent(random) < 20 ? 64 + static_cast<std::size_t>(percent(random))
                                                             : 1 + static_cast<std::size_t>(percent(random)) % 9;
                pattern += std::string(run, '*');
                if (percent(random) < 40) i += static_cast<std::size_t>(percent(random) % 6);
            } else {
                pattern += roll < 14 ? '?' : roll < 15 ? static_cast<char>('a' + 'b' - name[i]) : name[i];
                ++i;
            }
        }
        if (n % 4 == 0) {
            name += ".*";
        } else if (n % 4 == 1) {
            pattern += ".*";
        } else if (n % 4 == 2) {
            pattern.insert(static_cast<std::size_t>(percent(random)) * pattern.size() / 100, ".*");
        } else {  // the runs after the pattern's ".*", against a name with a "." (never extended)
            name.insert(0, "a.");
            pattern.insert(0, "a.*");
        }
        ++pairs;
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        const bool rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
        // The same rows a word or two at a time: every word's carry and
        // every segment's highest bit then cross blocks.
        const bool in_blocks = unzip::detail::MatchFileSpecByTailRowsInBlocks(name, pattern, 1 + n % 2);
        if (rows != expected || in_blocks != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected,
                               ", the tail rows " + std::to_string(rows) + ", in blocks " + std::to_string(in_blocks));
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
}

// Texts of 9,000 to 11,000 characters with ".*": the tail rows make a row's
// words in blocks from the right, and a segment's highest bit (SA) may lie
// in any block. The name is the pattern with spans turned into stars and a
// letter changed now and then (so that rows reach far to the right),
// against the rows made in one pass each.
TEST(MatchFileSpec, LongTextsWithDotStarAgreeWithRowsInOnePass) {
    std::mt19937 random(8193);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 60 && disagreements < 10; ++n) {
        std::string pattern, name;
        const std::size_t length = 9000 + static_cast<std::size_t>(percent(random)) * 20;
        while (pattern.size() < length) {
            const int roll = percent(random);
            pattern += roll < 2 ? '*' : roll < 4 ? '.' : roll < 6 ? '?' : roll < 53 ? 'a' : 'b';
        }
        for (std::size_t i = 0; i < pattern.size();) {
            const int roll = percent(random);
            if (roll < 1) {
                name += std::string(1 + static_cast<std::size_t>(percent(random) % 3), '*');
                i += static_cast<std::size_t>(percent(random) % 40);
            } else {
                name += roll < 2 ? 'a' : pattern[i];
                ++i;
            }
        }
        if (n % 3 == 0) name += ".*";
        else if (n % 3 == 1) pattern += ".*";
        else pattern.insert(static_cast<std::size_t>(percent(random)) * pattern.size() / 100, ".*");
        if (n % 2 == 1) std::swap(name, pattern);
        ++pairs;
        const bool expected = unzip::detail::MatchFileSpecByEveryTailRow(name, pattern);
        matches += expected;
        if (unzip::detail::MatchFileSpecByTailRows(name, pattern) != expected)
            ReportDisagreement(disagreements, name.substr(0, 40) + "...", pattern.substr(0, 40) + "...", expected);
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
}

// Names and patterns of up to 65535 bytes made to hurt: the row table decides
// each, in at most (characters of the rows' text before its final dots + 1)
// x (its final dots, at least 1) rows of ceil((columns + 2) / 64) words, and
// keeps at most one row per character before those dots (none when there
// is one level). The answers are known from the texts themselves.
TEST(MatchFileSpec, HostilePairsAreDecidedWithinTheirBound) {
    const std::string star_and_dots = std::string("*") + std::string(65000, '.');
    struct Hostile {
        std::string name, pattern;
        bool expected;
        const char* why;
    };
    const Hostile cases[] = {
        {star_and_dots, Repeat("*a", 150), false, "every rest of the pattern holds an a that no dot meets"},
        {star_and_dots, Repeat("*a", 3000), false, "the same, 6000 bytes of pattern"},
        {star_and_dots, Repeat("*a", 32767), false, "the same, 65534 bytes of pattern"},
        {star_and_dots, Repeat("*a", 32767) + "*", true, "the pattern's last star takes the dots"},
        {star_and_dots, std::string("*") + Repeat("?", 64998), true, "the name's star takes the pattern's, a ? each dot"},
        {star_and_dots, std::string("*") + Repeat("?", 64998) + "b", false, "no dot meets the b"},
        {Repeat("*", 65534) + "x", Repeat("ab", 32767) + "a", false, "nothing in the pattern meets the x"},
        {Repeat("ab", 32767) + "a", std::string("*") + Repeat("ab", 32767), false, "the star leaves rests of the wrong length"},
        {Repeat("ab", 32767) + "a", std::string("*") + Repeat("ba", 32767), true, "the star takes the first a"},
        {Repeat("ab", 32767) + "a", star_and_dots, false, "the pattern's dots meet letters"},
        {Repeat("a?", 32767) + "*", Repeat("*b", 32766) + "..", true, "name's final star; pattern's final dots"},
        {star_and_dots, Repeat("*a", 150) + "..", false, "both end in dots: still an a no dot meets"},
        {star_and_dots, Repeat("*a", 32766) + "..", false, "the same, 65534 bytes of pattern"},
        {star_and_dots, Repeat("*a", 150) + "*..", true, "the pattern's last star, its dots removed one a level"},
        {star_and_dots, Repeat("*a", 150) + ".*", true, "the rest \".*\" meets the dots"},
        {star_and_dots, Repeat("*a", 32766) + ".*", true, "the same, 65534 bytes of pattern"},
        {star_and_dots, Repeat("*a", 150) + ".*b", false, "no dot meets the b after the pattern's .*"},
        {star_and_dots, Repeat("*a", 32765) + ".*b", false, "the same, 65533 bytes of pattern"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected);
        const auto cost = unzip::detail::LastMatchCost();
        ASSERT_TRUE(cost.by_rows);
        // The rows are the text with more final dots (the name on a tie).
        const bool rows_are_name = FinalDots(c.pattern) <= FinalDots(c.name);
        const std::string& rows = rows_are_name ? c.name : c.pattern;
        const std::string& columns = rows_are_name ? c.pattern : c.name;
        const std::size_t levels = std::max<std::size_t>(FinalDots(rows), 1);
        const std::size_t words = (columns.size() + 2 + 63) / 64;
        const std::size_t interior = rows.size() - FinalDots(rows);
        // Columns ending in two or more dots: their chains of dots rows too.
        const std::size_t moving = FinalDots(columns) >= 2 ? FinalDots(columns) : 0;
        EXPECT_LE(cost.word_steps, (interior + 1 + moving) * levels * words);
        EXPECT_LE(cost.word_steps, std::size_t{1} << 28);
        // With ".*" in the columns, level 0 is the table over remainders of
        // R' and the columns: a byte a cell, 16 cells a pair of positions.
        const bool tails = columns.find(".*") != std::string::npos;
        const std::size_t tail_cells = tails ? 16 * (interior + 1) * (columns.size() + 1) : 0;
        const std::size_t kept_rows =
            moving ? interior + 7 * moving : tails ? interior : std::min(interior, 3 * levels);
        EXPECT_LE(cost.kept_bytes, (levels > 1 ? kept_rows * words * 8 : 0) + tail_cells);
        EXPECT_LE(cost.kept_bytes, std::size_t{64} << 20);
    }
}

// Texts ending in many dots, on one side or both: the row table stops at a
// level that repeats the one below, and must still give the search's answer
// (the levels it leaves out are those it proves equal). Many pairs settle
// before their top level: their work is below the full walk's.
TEST(MatchFileSpec, LevelsThatRepeatGiveTheSearchesAnswer) {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "ab*?.";
    auto text = [&](std::size_t length) {
        std::string s;
        while (s.size() < length) {
            s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
            if (s.size() >= 2 && s[s.size() - 2] == '.' && s.back() == '*') s.pop_back();  // no ".*"
        }
        return s;
    };
    int disagreements = 0, matches = 0, settled = 0, pairs = 0;
    for (int n = 0; n < 4000 && disagreements < 10; ++n) {
        const std::size_t length = n % 4 == 0 ? 64 + static_cast<std::size_t>(percent(random)) : 2 + percent(random) % 30;
        std::string name = text(length), pattern = text(length + static_cast<std::size_t>(percent(random) % 5));
        const int roll = percent(random);
        const std::size_t many = 3 + static_cast<std::size_t>(percent(random) % 40);
        if (roll < 40) name += std::string(many, '.');
        else if (roll < 80) pattern += std::string(many, '.');
        else name += std::string(many, '.'), pattern += std::string(2 + percent(random) % many, '.');
        if (name.find(".*") != std::string::npos || pattern.find(".*") != std::string::npos) continue;
        ++pairs;
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        const bool got = unzip::detail::MatchFileSpecByRowTable(name, pattern);
        const auto cost = unzip::detail::LastMatchCost();
        const bool rows_are_name = FinalDots(pattern) <= FinalDots(name);
        const std::string& rows = rows_are_name ? name : pattern;
        const std::string& columns = rows_are_name ? pattern : name;
        const std::size_t words = (columns.size() + 2 + 63) / 64;
        const std::size_t full = (rows.size() - FinalDots(rows) + 1) * FinalDots(rows) * words;
        settled += cost.word_steps < full;
        if (got != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(matches, pairs / 20);
    EXPECT_LT(matches, pairs * 19 / 20);
    EXPECT_GT(settled, pairs / 4);
}

// Long bodies against few final dots: the levels are walked character by
// character, and levels whose state is alike are walked as one until their
// rows part. Star-heavy bodies make the levels come together and part again
// often; the answers must stay the search's, through the rows without ".*"
// and through the tail rows.
TEST(MatchFileSpec, LevelsWalkedAsOneUntilTheyPartGiveTheSearchesAnswer) {
    struct Shape {
        const char* alphabet;
        bool dot_star;  // ".*" put into the bodies now and then
    };
    const Shape shapes[] = {{"ab*?.", false}, {"a**.", false}, {"*.a?", false}, {"a*?", true}, {"*.ab", true}};
    std::mt19937 random(777);
    std::uniform_int_distribution<int> percent(0, 99);
    auto body = [&](const Shape& shape, std::size_t length) {
        std::string s;
        while (s.size() < length) {
            if (shape.dot_star && percent(random) < 4) s += ".*";
            else s += shape.alphabet[static_cast<std::size_t>(percent(random)) % std::char_traits<char>::length(shape.alphabet)];
            if (!shape.dot_star && s.size() >= 2 && s[s.size() - 2] == '.' && s.back() == '*') s.pop_back();
        }
        while (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    int disagreements = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.alphabet);
        int pairs = 0, matches = 0, grouped = 0;
        for (int n = 0; n < 700 && disagreements < 10; ++n) {
            const std::size_t levels = 2 + static_cast<std::size_t>(percent(random) % 11);
            std::string rows = body(shape, 7 * levels + 10 + static_cast<std::size_t>(percent(random) % 40));
            std::string columns = body(shape, 10 + static_cast<std::size_t>(percent(random) % 60));
            if (percent(random) < 30) columns = rows.substr(static_cast<std::size_t>(percent(random)) % 8) + "*";
            rows += std::string(levels + 1, '.');
            const int roll = percent(random);
            columns += std::string(roll < 45 ? 0 : roll < 90 ? 1 : 2 + roll % 3, '.');
            const bool rows_are_name = percent(random) < 50;
            const std::string& name = rows_are_name ? rows : columns;
            const std::string& pattern = rows_are_name ? columns : rows;
            ++pairs;
            const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
            matches += expected;
            const bool by_tail_rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
            const auto cost = unzip::detail::LastMatchCost();
            const std::size_t words = (2 * columns.size() + 136) / 64;
            grouped += cost.word_steps < (rows.size() + 1) * levels * words / 2;
            bool by_rows = expected;
            if (!shape.dot_star) by_rows = unzip::detail::MatchFileSpecByRowTable(name, pattern);
            if (by_tail_rows != expected || by_rows != expected || MatchFileSpec(name, pattern) != expected)
                ReportDisagreement(disagreements, name, pattern, expected,
                                   ", the tail rows " + std::to_string(by_tail_rows) + ", the rows " + std::to_string(by_rows));
        }
        EXPECT_GT(matches, pairs / 20);
        EXPECT_LT(matches, pairs * 19 / 20);
        EXPECT_GT(grouped, pairs / 4);  // the levels did come together
    }
}

// Hostile texts of hundreds of final dots against bodies of stars, walked
// character by character: their levels are alike, so each row costs a few
// levels' steps, not one for every level (which took a minute at full size).
TEST(MatchFileSpec, ManyAlikeLevelsCostAFewLevelsARow) {
    struct Hostile {
        std::string name, pattern;
        bool expected;
        const char* why;
    };
    const Hostile cases[] = {
        {Repeat("*.a", 2000) + std::string(300, '.'), Repeat("*ab", 2000) + ".", false, "no rest of the pattern ends in a"},
        {Repeat("*ab", 2000) + ".", Repeat("*.a", 2000) + std::string(300, '.'), false, "the same, the dots in the pattern"},
        {Repeat("*.a", 2000) + std::string(300, '.'), Repeat("*ab", 2000) + "*.", true, "the pattern's last star meets the dots"},
        {Repeat("*a", 3000) + std::string(300, '.'), Repeat("*.*", 2000) + ".", true, "the pattern's .* takes the name's dots"},
        {Repeat("*.a", 2000) + ".*" + std::string(300, '.'), Repeat("*ab", 2000), true, "the name's .* meets the pattern's stars"},
        {std::string("b") + Repeat("*.a", 2000) + ".*" + std::string(300, '.'), std::string("a") + Repeat("*ab", 2000), false,
         "the first characters differ"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.why);
        const bool rows_are_name = FinalDots(c.pattern) <= FinalDots(c.name);
        const std::string& rows = rows_are_name ? c.name : c.pattern;
        const std::string& columns = rows_are_name ? c.pattern : c.name;
        const std::size_t interior = rows.size() - FinalDots(rows);
        const std::size_t words = (2 * columns.size() + 136) / 64;
        EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected);
        EXPECT_LE(unzip::detail::LastMatchCost().word_steps, 6 * (interior + 6) * words);
        EXPECT_EQ(unzip::detail::MatchFileSpecByTailRows(c.name, c.pattern), c.expected);
        EXPECT_LE(unzip::detail::LastMatchCost().word_steps, 6 * (interior + 6) * words);
        if (c.name.find(".*") == std::string::npos && c.pattern.find(".*") == std::string::npos) {
            EXPECT_EQ(unzip::detail::MatchFileSpecByRowTable(c.name, c.pattern), c.expected);
            EXPECT_LE(unzip::detail::LastMatchCost().word_steps, 6 * (interior + 6) * words);
        }
    }
}

// ".*" in one text and two or more final dots in the other, which holds no
// ".*": levels 1 and up in rows, level 0 from the table over remainders.
// Against the plain rule on short texts, and the memoised search on long ones.
TEST(MatchFileSpec, DotStarAgainstFinalDotsAgreesWithThePlainRule) {
    std::mt19937 random(2027);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "ab.*?";
    auto text = [&](std::size_t length) {
        std::string s(length, ' ');
        for (char& c : s) c = alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        return s;
    };
    int disagreements = 0, by_rows = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 150000 && disagreements < 10; ++n) {
        const bool long_texts = n % 50 == 0;
        const std::size_t length = long_texts ? 40 + static_cast<std::size_t>(percent(random)) : percent(random) % 7;
        std::string dotted = text(length), dot_star = text(length);
        dotted.erase(std::remove(dotted.begin(), dotted.end(), '*'), dotted.end());  // fewer stars: fewer matches
        if (long_texts) dotted = text(length);
        dot_star.insert(static_cast<std::size_t>(percent(random)) % (dot_star.size() + 1), ".*");
        dotted += std::string(2 + static_cast<std::size_t>(percent(random) % 4), '.');
        if (dotted.find(".*") != std::string::npos) continue;
        const bool name_dotted = percent(random) < 50;
        const std::string& name = name_dotted ? dotted : dot_star;
        const std::string& pattern = name_dotted ? dot_star : dotted;
        ++pairs;
        const bool expected =
            long_texts ? unzip::detail::MatchFileSpecBySearch(name, pattern) : PlainMatch(name, pattern);
        matches += expected;
        const bool got = MatchFileSpec(name, pattern);
        by_rows += unzip::detail::LastMatchCost().by_rows;
        if (got != expected) ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(by_rows, pairs / 2);
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
}

}  // namespace

// The rows over both sides' states against the memoised search: small texts
// over few characters, ".*" in one text or both, up to six final dots on
// either side, empty texts among them.
TEST(MatchFileSpec, TheTailRowsAgreeWithTheSearch) {
    const std::string alphabets[] = {"ab*?.", "a*.", "a*.?", "*."};
    std::mt19937 random(3012027);
    std::uniform_int_distribution<int> percent(0, 99);
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 120000 && disagreements < 10; ++n) {
        const std::string& alphabet = alphabets[static_cast<std::size_t>(n) % 4];
        auto text = [&] {
            std::string s;
            const std::size_t length = static_cast<std::size_t>(percent(random) % 8);
            while (s.size() < length) {
                if (percent(random) < 18) s += ".*";
                else s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
            }
            if (percent(random) < 40) s += std::string(static_cast<std::size_t>(percent(random) % 7), '.');
            return s;
        };
        std::string name = text(), pattern = text();
        const int roll = percent(random);
        if (roll < 25 && name.find(".*") == std::string::npos) name.insert(name.size() / 2, ".*");
        else if (roll < 50 && pattern.find(".*") == std::string::npos) pattern.insert(pattern.size() / 2, ".*");
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        ++pairs;
        const bool rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
        const bool got = MatchFileSpec(name, pattern);
        if (rows != expected || got != expected)
            ReportDisagreement(disagreements, name, pattern, expected,
                               ", the tail rows " + std::to_string(rows) + ", MatchFileSpec " + std::to_string(got));
    }
    EXPECT_GT(matches, pairs / 10);
}

// The same with many final dots on both sides and short bodies: levels that
// settle, and levels whose columns' end moves, beyond what the small texts
// above reach.
TEST(MatchFileSpec, TheTailRowsAgreeWithTheSearchOnManyFinalDots) {
    std::mt19937 random(2301);
    std::uniform_int_distribution<int> percent(0, 99);
    const std::string alphabet = "a*?.";
    auto text = [&] {
        std::string s;
        const std::size_t length = static_cast<std::size_t>(percent(random) % 6);
        while (s.size() < length) {
            if (percent(random) < 20) s += ".*";
            else s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        }
        s += std::string(static_cast<std::size_t>(percent(random) % 40), '.');
        return s;
    };
    int disagreements = 0, matches = 0;
    for (int n = 0; n < 6000 && disagreements < 10; ++n) {
        const std::string name = text(), pattern = text();
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        const bool rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
        if (rows != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected, ", the tail rows " + std::to_string(rows));
    }
    EXPECT_GT(matches, 300);
    // Long bodies and a few final dots: the levels are walked character by
    // character there (fewer rows kept than one level of the rows' text).
    std::uniform_int_distribution<std::size_t> body(16, 60);
    auto long_text = [&] {
        std::string s;
        const std::size_t length = body(random);
        while (s.size() < length) {
            const int roll = percent(random);
            s += roll < 12 ? ".*" : roll < 30 ? "*" : roll < 38 ? "." : roll < 46 ? "?" : roll < 80 ? "a" : "b";
        }
        s += std::string(static_cast<std::size_t>(percent(random) % 5), '.');
        return s;
    };
    int long_matches = 0;
    for (int n = 0; n < 3000 && disagreements < 10; ++n) {
        std::string name = long_text(), pattern = long_text();
        const int roll = percent(random);
        if (roll < 30) {
            pattern = name.substr(0, name.size() / 2) + "*" + std::string(percent(random) % 4, '.');
        } else if (roll < 65) {  // a pattern with no "." before its final dots, to be extended
            pattern.clear();
            while (pattern.size() < body(random) / 2) pattern += "ab*?"[percent(random) % 4];
            name += std::string(2 + percent(random) % 3, '.');
            pattern += std::string(percent(random) % 4 == 0 ? 1 : 0, '.');
        } else if (roll < 80) {  // the name's last characters against the pattern's stars and dots
            name += '?';
            name.append(2 + static_cast<std::size_t>(percent(random) % 4), '.');
            pattern += '*';
            pattern.append(static_cast<std::size_t>(percent(random) % 3), '?');
            pattern.append(static_cast<std::size_t>(percent(random) % 3), '.');
        }
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        long_matches += expected;
        if (unzip::detail::MatchFileSpecByTailRows(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(long_matches, 300);
}

// Texts that repeat a unit after a prefix of their own, with ".*" on either
// side: the rows of such a text settle into the unit's period, and the rows
// below are then taken from those a period higher (as long as the text and
// its flags repeat). Each shape is a unit for the name and one for the
// pattern; the prefixes, counts and ends vary. Short pairs against the
// search, longer ones against the rows made one by one (and, without ".*",
// the row table's rows made one by one).
TEST(MatchFileSpec, RepeatingTextsWithDotStarAgreeWithTheSearch) {
    struct Shape {
        const char* name_unit;
        const char* pattern_unit;
    };
    const Shape shapes[] = {
        {"*a", "ab"},   {"*a", "a*"},    {"*.", "a.*"},  {"a.*", "*a"},  {"*?", "a.*b"}, {"?*a", "*.*b"},
        {"ab", "*a*"},  {"**a", ".*a"},  {"*A.", "a*"},  {".*", "*."},   {"a*.*", "*"},  {"*ab?", "a?*"},
        {"*", "a.*?"},  {"?.", "*.*?"},  {"*a*b", "ab"}, {"a", "*a.*"},
    };
    std::mt19937 random(60221);
    std::uniform_int_distribution<int> percent(0, 99);
    auto text = [&](const char* unit, std::size_t length) {
        const std::string alphabet = "ab*?.";
        std::string s;
        const std::size_t prefix = static_cast<std::size_t>(percent(random) % 12);
        while (s.size() < prefix) s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        while (s.size() < length) s += unit;
        const int roll = percent(random);
        if (roll < 20) s += ".*";
        else if (roll < 40) s += "x";
        else if (roll < 55) s += "?b";
        else if (roll < 65) s += ".";
        else if (roll < 70) s += "..";
        else if (roll < 76) s += std::string(3 + static_cast<std::size_t>(percent(random) % 6), '.');
        return s;
    };
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 3200 && disagreements < 10; ++n) {
        const Shape& shape = shapes[static_cast<std::size_t>(n) % std::size(shapes)];
        std::string name = text(shape.name_unit, 20 + static_cast<std::size_t>(percent(random)) * 3 / 4);
        std::string pattern = text(shape.pattern_unit, 20 + static_cast<std::size_t>(percent(random)) * 3 / 4);
        if (n % 2 == 1) std::swap(name, pattern);
        if (name.find(".*") == std::string::npos && pattern.find(".*") == std::string::npos) pattern.insert(0, "*.*");
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        ++pairs;
        const bool rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
        const bool in_blocks = unzip::detail::MatchFileSpecByTailRowsInBlocks(name, pattern, 1);
        if (rows != expected || in_blocks != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected,
                               ", the tail rows " + std::to_string(rows) + ", a word at a time " + std::to_string(in_blocks));
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
    // Longer texts, a period of up to eight characters: against every row made.
    int long_matches = 0;
    for (int n = 0; n < 400 && disagreements < 10; ++n) {
        const Shape& shape = shapes[static_cast<std::size_t>(n) % std::size(shapes)];
        std::string name = text(shape.name_unit, 200 + static_cast<std::size_t>(percent(random)) * 20);
        std::string pattern = text(shape.pattern_unit, 200 + static_cast<std::size_t>(percent(random)) * 20);
        if (n % 3 == 1) std::swap(name, pattern);
        if (n % 5 == 2) name = std::string(name.begin(), name.begin() + name.size() / 3) + name;  // two periods
        if (name.find(".*") == std::string::npos && pattern.find(".*") == std::string::npos) pattern += ".*";
        const bool expected = unzip::detail::MatchFileSpecByEveryTailRow(name, pattern);
        long_matches += expected;
        if (unzip::detail::MatchFileSpecByTailRows(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(long_matches, 20);
    // Without ".*" (the row table, one level): long texts against every row made.
    const Shape plain_shapes[] = {{"*a", "ab"}, {"a.b", "**"}, {"*.a", "a*"}, {"?*a", "*a?"},
                                  {"ab", "*."},  {"a*b*", "?"}, {"*", "a.b"}, {"*?a", "a"},
                                  {"*ab", "ab"}, {"a*", "ba"},  {"*b?", "ab?"}};
    int plain_matches = 0;
    for (int n = 0; n < 1100 && disagreements < 10; ++n) {
        const Shape& shape = plain_shapes[static_cast<std::size_t>(n) % std::size(plain_shapes)];
        std::string name = text(shape.name_unit, 600 + static_cast<std::size_t>(percent(random)) * 20);
        std::string pattern = text(shape.pattern_unit, 600 + static_cast<std::size_t>(percent(random)) * 20);
        if (n % 2 == 1) std::swap(name, pattern);
        for (std::string* s : {&name, &pattern})
            for (std::size_t at; (at = s->find(".*")) != std::string::npos;) s->erase(at, 1);
        const bool expected = unzip::detail::MatchFileSpecByEveryRow(name, pattern);
        plain_matches += expected;
        if (unzip::detail::MatchFileSpecByRowTable(name, pattern) != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected);
    }
    EXPECT_GT(plain_matches, 100);
    EXPECT_LT(plain_matches, 1000);
}

// Texts whose rows take few states without repeating: units with a random
// letter ('#': "a" or "b"), where a star row takes every column and a
// letter's row after it is its letter's columns, and texts whose rows never
// settle ("?" against runs of the other text: every row moves along by a
// column) with at most a few states kept, so that the walk goes on row by
// row from a state found by look-ups.
TEST(MatchFileSpec, TextsWhoseRowsTakeFewStatesAgreeWithTheSearch) {
    struct Shape {
        const char* name_unit;
        const char* pattern_unit;
    };
    const Shape shapes[] = {
        {"#*", "*#.*"}, {"*#", "*#.*"}, {"*.#", "#*.*"}, {"#.*", "*#"},  {"?*#", "*.*#?"}, {"#", "*.*#*"},
        {"*#?", ".*#"}, {"#*#", "*.*"}, {"*?", "#?"},    {"?*", "*#"}, {"*#.*#", "#*"},  {"##*", "*.#"},
    };
    std::mt19937 random(4271);
    std::uniform_int_distribution<int> percent(0, 99);
    auto text = [&](const char* unit, std::size_t length) {
        const std::string alphabet = "ab*?.";
        std::string s;
        const std::size_t prefix = static_cast<std::size_t>(percent(random) % 6);
        while (s.size() < prefix) s += alphabet[static_cast<std::size_t>(percent(random)) % alphabet.size()];
        while (s.size() < length)
            for (const char* c = unit; *c; ++c) s += *c == '#' ? "ab"[percent(random) % 2] : *c;
        const int roll = percent(random);
        if (roll < 20) s += ".*";
        else if (roll < 40) s += "x";
        else if (roll < 50) s += "?a";
        else if (roll < 60) s += ".";
        return s;
    };
    int disagreements = 0, matches = 0, pairs = 0;
    for (int n = 0; n < 2400 && disagreements < 10; ++n) {
        const Shape& shape = shapes[static_cast<std::size_t>(n) % std::size(shapes)];
        std::string name = text(shape.name_unit, 10 + static_cast<std::size_t>(percent(random)) * 3 / 4);
        std::string pattern = text(shape.pattern_unit, 10 + static_cast<std::size_t>(percent(random)) * 3 / 4);
        if (n % 2 == 1) std::swap(name, pattern);
        if (name.find(".*") == std::string::npos && pattern.find(".*") == std::string::npos) pattern.insert(0, "*.*");
        const bool expected = unzip::detail::MatchFileSpecBySearch(name, pattern);
        matches += expected;
        ++pairs;
        const std::size_t kept = static_cast<std::size_t>(n / 2) % 4;  // 0 to 3 states
        const bool rows = unzip::detail::MatchFileSpecByTailRows(name, pattern);
        const bool few = unzip::detail::MatchFileSpecByTailRowsKeeping(name, pattern, kept);
        const bool in_blocks = unzip::detail::MatchFileSpecByTailRowsInBlocks(name, pattern, 1);
        if (rows != expected || few != expected || in_blocks != expected || MatchFileSpec(name, pattern) != expected)
            ReportDisagreement(disagreements, name, pattern, expected,
                               ", the tail rows " + std::to_string(rows) + ", " + std::to_string(kept) +
                                   " states kept " + std::to_string(few) + ", a word at a time " +
                                   std::to_string(in_blocks));
    }
    EXPECT_GT(matches, pairs / 10);
    EXPECT_LT(matches, pairs * 9 / 10);
    // Longer texts (several words and blocks a row): against every row made.
    int long_matches = 0;
    for (int n = 0; n < 240 && disagreements < 10; ++n) {
        const Shape& shape = shapes[static_cast<std::size_t>(n) % std::size(shapes)];
        std::string name = text(shape.name_unit, 200 + static_cast<std::size_t>(percent(random)) * 20);
        std::string pattern = text(shape.pattern_unit, 200 + static_cast<std::size_t>(percent(random)) * 20);
        if (n % 3 == 1) std::swap(name, pattern);
        if (name.find(".*") == std::string::npos && pattern.find(".*") == std::string::npos) pattern += ".*";
        const bool expected = unzip::detail::MatchFileSpecByEveryTailRow(name, pattern);
        long_matches += expected;
        const std::size_t kept = 1 + static_cast<std::size_t>(n) % 8 * 9;  // 1 to 64 states
        if (unzip::detail::MatchFileSpecByTailRows(name, pattern) != expected ||
            unzip::detail::MatchFileSpecByTailRowsKeeping(name, pattern, kept) != expected)
            ReportDisagreement(disagreements, name, pattern, expected, ", states kept " + std::to_string(kept));
    }
    EXPECT_GT(long_matches, 12);
    EXPECT_LT(long_matches, 228);
}

// A full-size pair whose rows never repeat but take a few states: decided
// by the rows in a few hundred rows' work, not 65,535 x 2.
TEST(MatchFileSpec, RowsOfFewStatesCostAFewRows) {
    std::mt19937 random(1999);
    std::string name, pattern;
    while (name.size() + 2 <= unzip::kMaxFileSpecLength) name += std::string(1, "ab"[random() % 2]) + "*";
    while (pattern.size() + 4 <= unzip::kMaxFileSpecLength) pattern += std::string("*") + "ab"[random() % 2] + ".*";
    for (const bool swapped : {false, true}) {
        const std::string& a = swapped ? pattern : name;
        const std::string& b = swapped ? name : pattern;
        const bool expected = unzip::detail::MatchFileSpecByEveryTailRow(a, b);
        const std::size_t words = (2 * std::max(a.size(), b.size()) + 136) / 64;
        EXPECT_GE(unzip::detail::LastMatchCost().word_steps, 65000 * words);
        EXPECT_EQ(unzip::detail::MatchFileSpecByTailRows(a, b), expected);
        EXPECT_LE(unzip::detail::LastMatchCost().word_steps, 300 * words);
        EXPECT_EQ(MatchFileSpec(a, b), expected);
    }
}

// Full-size pairs with ".*" that the memoised search took minutes and
// gigabytes on (a second and 147 MB at a thousandth of the size), and pairs
// whose texts both end in thousands of dots: the rows over both sides'
// states decide each in at most (levels + 2) x (characters of the rows'
// text before its final dots + 6) rows of at most (2 |columns| + 136) / 64
// words, within 64 MB. The answers are known from the texts themselves.
TEST(MatchFileSpec, HostilePairsWithDotStarAreDecidedWithinTheirBound) {
    const std::string star_and_dots = std::string("*") + std::string(65000, '.');
    const std::string dot_star_dots = std::string("*.*") + std::string(64998, '.');
    const std::string star_and_16k = std::string("*") + std::string(16383, '.');
    struct Hostile {
        std::string name, pattern;
        bool expected;
        const char* why;
    };
    const Hostile cases[] = {
        {star_and_dots, Repeat("*a", 32765) + ".*..", true, "the name's star reaches the pattern's .*, which takes the dots"},
        {star_and_dots, Repeat("*a", 32764) + ".*b..", false, "no dot meets the b after the pattern's .*"},
        {dot_star_dots, Repeat("*a", 32767), true, "the pattern gets .* appended, which meets the name's"},
        {std::string("?") + dot_star_dots.substr(1), Repeat("*a", 32767), false,
         "after the ?, the name's dot meets the pattern's a"},
        {star_and_16k, Repeat("*a", 24574) + ".*" + std::string(16383, '.'), true,
         "the name's star reaches the pattern's .*, both keep as many dots"},
        {std::string("*b") + std::string(16383, '.'), Repeat("*a", 24575) + std::string(16383, '.'), false,
         "nothing in the pattern meets the b"},
        {star_and_16k, Repeat("*a", 24575) + std::string(16383, '.'), true,
         "the name's star reaches the pattern's final dots, as many as its own"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_LE(c.pattern.size(), unzip::kMaxFileSpecLength);
        // MatchFileSpec may settle the pair by the search's first steps; the
        // rows' bound holds for the rows whichever way it went.
        EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected);
        EXPECT_EQ(unzip::detail::MatchFileSpecByTailRows(c.name, c.pattern), c.expected);
        const auto cost = unzip::detail::LastMatchCost();
        ASSERT_TRUE(cost.by_rows);
        const bool rows_are_name = FinalDots(c.pattern) <= FinalDots(c.name);
        const std::string& rows = rows_are_name ? c.name : c.pattern;
        const std::string& columns = rows_are_name ? c.pattern : c.name;
        const std::size_t levels = std::max<std::size_t>(FinalDots(rows), 1);
        const std::size_t interior = rows.size() - FinalDots(rows);
        const std::size_t words = (2 * columns.size() + 136) / 64;
        EXPECT_LE(cost.word_steps, (levels + 2) * (interior + 6) * words);
        EXPECT_LE(cost.word_steps, std::size_t{1} << 28);
        EXPECT_LE(cost.kept_bytes, std::size_t{64} << 20);
    }
}

// A pair whose rows, kept whole, would pass the budget (49,150 rows of 258
// words a level): kept as their words that are not zero they take a few
// megabytes, and the pair is decided by the rows, not the search.
TEST(MatchFileSpec, RowsBeyondTheBudgetAreKeptPacked) {
    std::string pattern;
    for (int i = 0; i < 24574; ++i) pattern += "*a";
    pattern += ".*";
    pattern.append(16384, '.');
    std::string name(16385, '.');
    name[0] = '*';
    name.back() = 'b';
    EXPECT_FALSE(MatchFileSpec(name, pattern)) << "the b meets no character of the pattern";
    const auto cost = unzip::detail::LastMatchCost();
    EXPECT_TRUE(cost.by_rows);
    EXPECT_LE(cost.kept_bytes, std::size_t{48} << 20);
    EXPECT_LE(cost.word_steps, std::size_t{1} << 28);
    name.back() = '.';  // now the name's star reaches the pattern's ".*"
    EXPECT_TRUE(MatchFileSpec(name, pattern));
    EXPECT_TRUE(unzip::detail::LastMatchCost().by_rows);
}

// The search within a budget: a pair a star settles at its first tries is
// answered within a few steps; a hostile one gives up at the budget instead
// of running on (and MatchFileSpec then leaves it to the rows).
TEST(MatchFileSpec, TheSearchWithinABudgetGivesUpOrAnswersRight) {
    auto star_and_dots = [](int n) { return std::string("*") + std::string(static_cast<std::size_t>(n), '.'); };
    auto star_a = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "*a";
        return s + ".*..";
    };
    struct Case {
        std::string name, pattern;
        std::size_t steps;
        bool decided, expected;
    };
    const Case cases[] = {
        {"page\\010.rtf", "*.*", 4096, true, true},
        {"page\\010.rtf", "*.txt", 8192, true, false},
        {std::string(3000, 'a') + ".rtf", "*.rtf", 1u << 22, true, true},
        {star_and_dots(1000), star_a(1000), 1u << 16, false, false},
        {star_and_dots(300), star_a(300), std::size_t(-2), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 12) + " within " + std::to_string(c.steps));
        bool result = !c.expected;
        EXPECT_EQ(unzip::detail::MatchFileSpecBySearchWithin(c.name, c.pattern, c.steps, result), c.decided);
        if (c.decided) {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(result, unzip::detail::MatchFileSpecBySearch(c.name, c.pattern));
        }
    }
}
