// The data compiler's Hunspell reader: bounded work and memory whatever a
// file holds (counted, never timed), refusals past its bounds, and every
// affix rule's forms led back to their stem.
#include "tools/mkdata/morphology.cpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using mkdata::Morphology;

// 1251 bytes of a UTF-8 literal.
std::string W(const char* utf8) { return platform::Utf8ToCp1251(utf8).value(); }

// A word of n Cyrillic letters made from i, distinct for distinct i.
std::string Letters(std::size_t i, std::size_t n) {
    std::string word;
    for (std::size_t k = 0; k < n; ++k, i /= 32) word += static_cast<char>(0xE0 + i % 32);
    return word;
}

// One class of n suffix rules with distinct adds, and one stem with its flag.
std::pair<std::string, std::string> ManyRules(std::size_t n) {
    std::string aff = "SET microsoft-cp1251\nSFX A Y " + std::to_string(n) + "\n";
    for (std::size_t i = 0; i < n; ++i) aff += "SFX A 0 " + Letters(i, 4) + " .\n";
    return {aff, "1\n" + W("дом") + "/A\n"};
}

TEST(MorphologyWork, AClassOfManyRulesCostsItsSize) {
    // Reading: the steps per rule stay the same from 5,000 rules to 80,000.
    double per_rule_small = 0;
    for (const std::size_t n : {std::size_t{5000}, std::size_t{80000}}) {
        const auto [aff, dic] = ManyRules(n);
        const Morphology m = Morphology::Parse(aff, "", "many.aff");
        const double per_rule = static_cast<double>(m.Steps()) / static_cast<double>(n);
        if (per_rule_small == 0)
            per_rule_small = per_rule;
        else
            EXPECT_LE(per_rule, per_rule_small * 1.25) << n;
        // A form's look-up meets only the rules of its ending.
        const std::uint64_t before = m.Steps();
        EXPECT_TRUE(m.Lemmas(W("дом") + Letters(n / 2, 4)).empty());
        EXPECT_LE(m.Steps() - before, 20u) << n;
    }
    // A stem's forms: as many as the rules of its flags, within the bound,
    // each led back to the stem.
    const auto [aff, dic] = ManyRules(Morphology::kMaxRulesPerStem);
    const Morphology m = Morphology::Parse(aff, dic, "many.aff");
    const std::uint64_t before = m.Steps();
    const auto forms = m.Forms(W("дом"));
    ASSERT_EQ(forms.size(), Morphology::kMaxRulesPerStem);
    EXPECT_LE(m.Steps() - before, 2 * Morphology::kMaxRulesPerStem);
    for (std::size_t i = 0; i < forms.size(); i += 97) EXPECT_EQ(m.Lemmas(forms[i]).front(), W("дом"));
    // Past the bound the stem is refused, with its line.
    const auto [big_aff, big_dic] = ManyRules(Morphology::kMaxRulesPerStem + 1);
    try {
        Morphology::Parse(big_aff, big_dic, "big.aff", "big.dic");
        ADD_FAILURE() << "a stem past the bound of its rules was read";
    } catch (const mkdata::MkdataError& error) {
        EXPECT_EQ(std::string(error.what()), "big.dic:2: a stem whose flags name more than 2048 affix rules");
    }
}

TEST(MorphologyWork, ManyRulesOfOneEndingCostALookUpLittle) {
    // n rules with the same add and strip and other conditions: a form's
    // look-up makes one stem and checks only the rules of that stem's flags.
    for (const std::size_t n : {std::size_t{1000}, std::size_t{50000}}) {
        std::string aff = "SET microsoft-cp1251\nSFX A Y " + std::to_string(n) + "\n";
        for (std::size_t i = 0; i < n; ++i) aff += "SFX A 0 " + W("ы") + " " + Letters(i, 4) + "\n";
        aff += "SFX B Y 1\nSFX B 0 " + W("ы") + " .\n";
        const Morphology m = Morphology::Parse(aff, "1\n" + W("стол") + "/B\n", "one.aff");
        const std::uint64_t before = m.Steps();
        EXPECT_EQ(m.Lemmas(W("столы")), std::vector<std::string>{W("стол")});
        EXPECT_LE(m.Steps() - before, 100u) << n;
    }
}

TEST(MorphologyWork, AStemOnManyLinesGathersItsFlagsOnce) {
    // 200,000 lines of one stem, each adding a flag (of 60 kinds): the flags
    // are gathered in linear work and kept once each, in the order first met.
    std::string aff = "SET microsoft-cp1251\n";
    std::string flags_in_order;
    for (int f = 0; f < 60; ++f) {
        const char flag = static_cast<char>('A' + f);
        aff += std::string("SFX ") + flag + " Y 1\nSFX " + flag + " 0 " + Letters(static_cast<std::size_t>(f), 2) + " .\n";
    }
    std::string dic = "200000\n";
    for (int i = 0; i < 200000; ++i) dic += W("дом") + "/" + static_cast<char>('A' + (i * 7) % 60) + "\n";
    const Morphology m = Morphology::Parse(aff, dic, "flags.aff");
    EXPECT_LE(m.Steps(), 200000u + 1000u);
    const auto forms = m.Forms(W("дом"));
    ASSERT_EQ(forms.size(), 60u);
    // First met: flag (i*7)%60 for i = 0, 1, 2, ...: A, H, O, ...
    EXPECT_EQ(forms[0], W("дом") + Letters(0, 2));
    EXPECT_EQ(forms[1], W("дом") + Letters(7, 2));
    EXPECT_EQ(forms[2], W("дом") + Letters(14, 2));
}

TEST(MorphologyBounds, ConditionsAndFlagListsPastTheBoundAreRefused) {
    const std::string head = "SET microsoft-cp1251\nSFX A Y 1\nSFX A 0 " + W("а") + " ";
    const std::string at_bound(Morphology::kMaxConditionBytes, '.');
    EXPECT_NO_THROW(Morphology::Parse(head + at_bound + "\n", "", "ok.aff"));
    try {
        Morphology::Parse(head + at_bound + ".\n", "", "long.aff");
        ADD_FAILURE() << "a condition past the bound was read";
    } catch (const mkdata::MkdataError& error) {
        EXPECT_EQ(std::string(error.what()), "long.aff:3: a condition of 1025 bytes (at most 1024)");
    }
    const std::string aff = "SET microsoft-cp1251\nFLAG long\n";
    std::string flags;
    for (std::size_t i = 0; i < Morphology::kMaxFlagsPerStem; ++i) flags += Letters(i, 2);
    EXPECT_NO_THROW(Morphology::Parse(aff, "1\n" + W("дом") + "/" + flags + "\n", "ok.aff", "ok.dic"));
    try {
        Morphology::Parse(aff, "1\n" + W("дом") + "/" + flags + "zz\n", "long.aff", "long.dic");
        ADD_FAILURE() << "a flag list past the bound was read";
    } catch (const mkdata::MkdataError& error) {
        EXPECT_EQ(std::string(error.what()), "long.dic:2: a stem with 1025 flags (at most 1024)");
    }
    // Past the bound when gathered over lines, too.
    std::string dic = "2\n" + W("дом") + "/" + flags + "\n" + W("дом") + "/zz\n";
    EXPECT_THROW(Morphology::Parse(aff, dic, "two.aff", "two.dic"), mkdata::MkdataError);
}

TEST(MorphologyMemory, AFewBytesPerInputByte) {
    struct Row {
        const char* description;
        std::string aff, dic;
    };
    std::vector<Row> rows;
    {
        // Conditions as long as allowed: held as written, not per position.
        std::string aff = "SET microsoft-cp1251\nSFX A Y 2000\n";
        for (int i = 0; i < 2000; ++i) aff += "SFX A 0 " + W("а") + " " + std::string(1000, '.') + "[" + Letters(static_cast<std::size_t>(i), 3) + "]\n";
        rows.push_back({"long conditions", aff, ""});
    }
    {
        std::string aff = "SET microsoft-cp1251\nSFX A Y 100000\n";
        for (std::size_t i = 0; i < 100000; ++i) aff += "SFX A 0 " + Letters(i, 1) + " .\n";
        rows.push_back({"many short rules", aff, ""});
    }
    {
        std::string dic = "300000\n";
        for (std::size_t i = 0; i < 300000; ++i) dic += Letters(i, 4) + "/A\n";
        rows.push_back({"many short stems", "SET microsoft-cp1251\n", dic});
    }
    {
        std::string dic = "1\n" + W("дом") + "/";
        for (std::size_t i = 0; i < 1000; ++i) dic += static_cast<char>('!' + i % 90);
        dic += "\n";
        std::string many;
        for (int i = 0; i < 500; ++i) many += dic.substr(2);
        rows.push_back({"long flag lists", "SET microsoft-cp1251\n", "1\n" + many});
    }
    for (const Row& row : rows) {
        const Morphology m = Morphology::Parse(row.aff, row.dic, "m.aff");
        const double input = static_cast<double>(row.aff.size() + row.dic.size());
        EXPECT_LE(static_cast<double>(m.HeldBytes()), 8.0 * input) << row.description;
    }
}

// Every rule of a class, applied to a stem it fits, gives a form whose
// dictionary forms hold that stem again; the longest ending included.
TEST(MorphologyRoundTrip, EveryRuleOfASmallAff) {
    const std::string aff = W(
        "SET microsoft-cp1251\n"
        "SFX A Y 4\n"
        "SFX A а ы а\n"
        "SFX A а е а\n"
        "SFX A а ою [^ц]а\n"
        "SFX A а амиибольше а\n"
        "SFX B Y 2\n"
        "SFX B й е [^и]й\n"
        "SFX B ый ыми ый\n"
        "PFX C Y 1\n"
        "PFX C 0 пере .\n");
    const std::string dic = W("3\nкнига/A\nсиний/B\nновый/BC\n");
    const Morphology m = Morphology::Parse(aff, dic, "small.aff");
    EXPECT_EQ(m.Forms(W("книга")), (std::vector<std::string>{W("книгы"), W("книге"), W("книгою"), W("книгамиибольше")}));
    EXPECT_EQ(m.Forms(W("новый")), (std::vector<std::string>{W("новые"), W("новыми"), W("переновый")}));
    for (const char* stem : {"книга", "синий", "новый"})
        for (const std::string& form : m.Forms(W(stem))) {
            const auto lemmas = m.Lemmas(form);
            EXPECT_NE(std::find(lemmas.begin(), lemmas.end(), W(stem)), lemmas.end()) << form;
        }
}

// The same round trip through the real Russian morphology: for every rule a
// stem it fits is made, and its form must lead back to it.
TEST(MorphologyRoundTrip, EveryRuleOfHunspellRu) {
    const auto files = test_support::PackageFiles("hunspell-ru", {"/ru_RU.aff", "/ru_RU.dic"});
    if (!files) GTEST_SKIP() << "hunspell-ru is not installed";
    const std::string aff_utf8 = test_support::ReadFile(files->at(0));
    // The rules as lines of 1251 text: SFX/PFX flag strip add condition.
    std::vector<std::vector<std::string>> rules;
    std::size_t start = 0;
    while (start < aff_utf8.size()) {
        std::size_t end = aff_utf8.find('\n', start);
        if (end == std::string::npos) end = aff_utf8.size();
        const auto fields = mkdata::Fields(std::string_view(aff_utf8).substr(start, end - start));
        start = end + 1;
        if (fields.size() >= 5 && (fields[0] == "SFX" || fields[0] == "PFX")) {
            std::vector<std::string> rule;
            for (int i = 0; i < 5; ++i) rule.push_back(platform::Utf8ToCp1251(fields[static_cast<std::size_t>(i)]).value_or(""));
            rules.push_back(rule);
        }
    }
    ASSERT_GT(rules.size(), 1000u);
    // For each rule a stem that fits it: a letter per condition position (the
    // first allowed), the strip at its end (start), three letters before.
    std::string dic = std::to_string(rules.size()) + "\n";
    std::vector<std::string> stems;
    for (const auto& rule : rules) {
        const std::string strip = rule[2] == "0" ? "" : mkdata::LowerCase1251(rule[2]);
        const std::string condition = mkdata::LowerCase1251(rule[4]);
        std::string picked;
        for (std::size_t i = 0; i < condition.size();) {
            if (condition[i] == '[') {
                const std::size_t close = condition.find(']', i);
                const bool negated = condition[i + 1] == '^';
                const std::string set = condition.substr(i + 1 + negated, close - i - 1 - negated);
                char byte = set.empty() ? 'x' : set[0];
                if (negated)
                    for (int c = 0xE0; c <= 0xFF; ++c)
                        if (set.find(static_cast<char>(c)) == std::string::npos) {
                            byte = static_cast<char>(c);
                            break;
                        }
                picked += byte;
                i = close + 1;
            } else {
                picked += condition[i] == '.' ? W("о")[0] : condition[i];
                ++i;
            }
        }
        std::string stem;
        if (rule[0] == "SFX") {
            // The condition covers the stem's end, strip included.
            // A stem of its own for each rule, so that no stem gathers flags.
            const std::string front = Letters(stems.size(), 3);
            stem = front + picked;
            if (!stem.ends_with(strip)) stem = front + picked.substr(0, picked.size() - std::min(picked.size(), strip.size())) + strip;
        } else {
            stem = picked + Letters(stems.size(), 3);
            if (!stem.starts_with(strip)) stem = strip + stem.substr(std::min(stem.size(), strip.size()));
        }
        stems.push_back(stem);
        dic += stem + "/" + rule[1] + "\n";
    }
    // The aff is UTF-8 (SET UTF-8): the dic is given in UTF-8 too.
    const std::string dic_text = platform::Cp1251ToUtf8(dic);
    const Morphology ru = Morphology::Parse(aff_utf8, dic_text, "ru_RU.aff");
    std::size_t covered = 0, led_back = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& rule = rules[i];
        const std::string strip = rule[2] == "0" ? "" : mkdata::LowerCase1251(rule[2]);
        std::string add = rule[3] == "0" ? "" : mkdata::LowerCase1251(rule[3]);
        add = add.substr(0, add.find('/'));
        const std::string& stem = stems[i];
        const std::string form = rule[0] == "SFX" ? stem.substr(0, stem.size() - strip.size()) + add
                                                  : add + stem.substr(strip.size());
        const auto forms = ru.Forms(stem);
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) continue;  // the stem did not fit
        ++covered;
        const auto lemmas = ru.Lemmas(form);
        if (std::find(lemmas.begin(), lemmas.end(), stem) != lemmas.end())
            ++led_back;
        else
            ADD_FAILURE() << "rule " << i << ": a form does not lead back to its stem";
    }
    // Nearly every rule gets a stem it fits; each of those leads back.
    EXPECT_GE(covered, rules.size() * 9 / 10) << covered << " of " << rules.size();
    EXPECT_EQ(led_back, covered);
}

}  // namespace

namespace {

TEST(MorphologyRules, OnlyRulesThatMakeRussianFormsAreKept) {
    // Found by fuzzing the morphology with the term build: an add of control
    // bytes or Latin letters made spellings that are no Russian words.
    const std::string aff = "SET microsoft-cp1251\nSFX A Y 4\nSFX A 0 \x07\x04 .\nSFX A 0 ab .\nSFX A 0 " + W("ы") +
                            " .\nSFX A 0 -" + W("то") + " .\n";
    const Morphology m = Morphology::Parse(aff, "1\n" + W("стол") + "/A\n", "mixed.aff");
    EXPECT_EQ(m.Forms(W("стол")), (std::vector<std::string>{W("столы"), W("стол-то")}));
}

}  // namespace
