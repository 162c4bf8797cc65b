// dictlookup define WORD on the sample data folder of mkdata, with page 030
// replaced by one of our own (zipped by Info-ZIP zip with the default
// password) in which "cat" occurs inside an earlier entry before its own.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kPassword = "73064918250462839157";

// Cyrillic as \'hh of code page 1251: тележка, каталог, кот, стул.
const std::string kPage030 =
    "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
    "{\\b cart} - \\'f2\\'e5\\'eb\\'e5\\'e6\\'ea\\'e0; the cat sat in the cart\\par "
    "{\\b catalogue} - \\'ea\\'e0\\'f2\\'e0\\'eb\\'ee\\'e3\\par "
    "{\\b cat} - \\'ea\\'ee\\'f2\\par "
    "{\\b chair} - \\'f1\\'f2\\'f3\\'eb\\par}";

class DictlookupDefine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
        data_ = dir_ / "data";
        const test_support::CommandResult made =
            test_support::Run({test_support::ToolPath("mkdata").string(), "--sample", "--out", data_.string()});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        test_support::WriteFile(dir_ / "work" / "030.rtf", kPage030);
        std::filesystem::remove(data_ / "page" / "030.cd");
        test_support::Shell("zip -q -j -P " + kPassword + " '" + (data_ / "page" / "030.cd").string() + "' '" +
                            (dir_ / "work" / "030.rtf").string() + "'");
    }
    test_support::CommandResult Define(const std::string& word) {
        return test_support::Run({test_support::ToolPath("dictlookup").string(), "--data", data_.string(), "define", word});
    }
    test_support::TempDir dir_;
    std::filesystem::path data_;
};

TEST_F(DictlookupDefine, PrintsTheEntryFromItsHeadwordToTheNextOne) {
    struct Case {
        const char* word;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Not from "cat" inside the entry of cart: from the entry that begins with it.
        {"cat", "cat - кот\n"},
        {"CAT", "cat - кот\n"},
        // To the next headword's own entry (CAT), not to "cat" inside cart's.
        {"cart", "cart - тележка; the cat sat in the cart\ncatalogue - каталог\n"},
        // The next headword of the page in table order (CHILD) is not on it: to the page's end.
        {"chair", "chair - стул\n"},
    };
    for (const Case& c : cases) {
        const test_support::CommandResult result = Define(c.word);
        EXPECT_EQ(result.exit_code, 0) << c.word << ": " << result.err;
        EXPECT_EQ(result.out, c.expected) << c.word;
    }
}

TEST_F(DictlookupDefine, FailuresAreClear) {
    struct Case {
        const char* word;
        int exit_code;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"zzzq", 1, "no headword zzzq"},
        {"child", 1, "not on its page 030"},  // in the index, missing from our page 030
        {"\xe4\xb8\xad", 2, "code page 1251"},  // a character code page 1251 cannot hold
    };
    for (const Case& c : cases) {
        const test_support::CommandResult result = Define(c.word);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.word;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
