// The archive password never shows: not in anything zipcat, mkdata,
// dictlookup or the program write to their outputs, whatever the call and
// whatever is wrong with the data, nor in clear in any file of a data folder
// mkdata writes. Both the default password and a custom one from a
// dictionary.ini are tried; every output each tool can be made to produce in
// these runs is searched for the password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
// test_support::Run by another name: inside a fixture Test::Run hides it.
test_support::CommandResult RunTool(const std::vector<std::string>& argv, const fs::path& working_dir = {},
                                    int timeout_seconds = 120) {
    return test_support::Run(argv, {}, working_dir, timeout_seconds);
}
using test_support::ToolPath;

constexpr const char* kDefaultPassword = "73064918250462839157";
constexpr const char* kCustomPassword = "58201937461029384756";

struct Output {
    std::string what;
    std::string text;
};

class Secrets : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        REQUIRE_COMMAND("zip");
        password_ = GetParam();
        // The program's folder: dictionary.ini (for the custom password) and data/.
        app_ = dir_ / "app";
        fs::create_directories(app_);
        if (password_ != kDefaultPassword)
            test_support::WriteFile(app_ / "dictionary.ini", "[archive]\r\npassword=" + password_ + "\r\n");
        Keep("mkdata --sample", RunTool({ToolPath("mkdata").string(), "--sample", "--out", (app_ / "data").string()}));
        ASSERT_TRUE(fs::exists(app_ / "data/page/010.cd"));
        // A page of its own, a damaged page and a wrong-password page.
        test_support::WriteFile(dir_ / "p.rtf", "{\\rtf1 page}");
        test_support::Shell("zip -q -P " + password_ + " good.zip p.rtf && zip -q -P 11111111111111111111 wrong.zip p.rtf",
                            dir_.Path());
        std::string damaged = test_support::ReadFile(dir_ / "good.zip");
        damaged[40] = static_cast<char>(damaged[40] ^ 0x55);
        test_support::WriteFile(dir_ / "damaged.zip", damaged);
        test_support::WriteFile(app_ / "data/page/030.cd", damaged);
        test_support::WriteFile(dir_ / "password.txt", password_ + "\n");
    }

    void Keep(const std::string& what, const test_support::CommandResult& result) {
        outputs_.push_back({what + " (stdout)", result.out});
        outputs_.push_back({what + " (stderr)", result.err});
    }

    void ExpectNoPassword() {
        ASSERT_FALSE(outputs_.empty());
        for (const Output& output : outputs_)
            EXPECT_EQ(output.text.find(password_), std::string::npos) << output.what << ":\n" << output.text;
    }

    test_support::TempDir dir_;
    fs::path app_;
    std::string password_;
    std::vector<Output> outputs_;
};

TEST_P(Secrets, ZipcatNeverShowsIt) {
    const std::string zipcat = ToolPath("zipcat").string();
    const std::string password_file = (dir_ / "password.txt").string();
    for (const char* archive : {"good.zip", "wrong.zip", "damaged.zip", "missing.zip", "p.rtf", "."}) {
        const std::string path = (dir_ / archive).string();
        for (const std::vector<std::string>& how :
             {std::vector<std::string>{"-P", password_}, std::vector<std::string>{"--password-file", password_file}}) {
            std::vector<std::string> argv = {zipcat, "--events"};
            argv.insert(argv.end(), how.begin(), how.end());
            argv.push_back(path);
            for (const char* entry : {"p.rtf", "other.rtf"}) {
                std::vector<std::string> call = argv;
                call.push_back(entry);
                Keep(std::string("zipcat ") + archive + " " + entry, RunTool(call));
            }
        }
    }
    // Wrong calls that carry a password.
    Keep("zipcat -P alone", RunTool({zipcat, "-P", password_}));
    Keep("zipcat --kind with -P", RunTool({zipcat, "--kind", "-P", password_, (dir_ / "good.zip").string()}));
    Keep("zipcat three names", RunTool({zipcat, "-P", password_, "a", "b", "c"}));
    Keep("zipcat bad size", RunTool({zipcat, "-P", password_, "--max-size", "x", "a"}));
    Keep("zipcat tiny limit", RunTool({zipcat, "-P", password_, "--max-size", "1", (dir_ / "good.zip").string()}));
    ExpectNoPassword();
}

TEST_P(Secrets, MkdataNeverShowsOrStoresIt) {
    const std::string mkdata = ToolPath("mkdata").string();
    const fs::path ini = app_ / "dictionary.ini";
    test_support::WriteFile(dir_ / "given.ini", "[archive]\npassword=" + password_ + "\n");
    fs::create_directories(dir_ / "out");
    Keep("mkdata --ini", RunTool({mkdata, "--sample", "--out", (dir_ / "out/data").string(), "--ini",
                              (dir_ / "given.ini").string()}));
    Keep("mkdata --ini to a place it cannot write",
         RunTool({mkdata, "--sample", "--out", "/proc/self/none/data", "--ini", (dir_ / "given.ini").string()}));
    Keep("mkdata wrong call", RunTool({mkdata, "--sample", "--ini", (dir_ / "given.ini").string()}));
    // Ini files that are wrong in some way, each holding the password.
    const std::vector<std::string> broken_inis = {
        "[archive]\npassword " + password_ + "\n",
        "[archive]\npassword=\n[other]\npassword=" + password_ + "\n",
        "password=" + password_ + "\n",
        "[archive]\npassword=" + password_ + "\npassword=" + password_ + "x\n",
        "[archive\npassword=" + password_ + "\n",
        std::string("\xff\xfe[archive]\npassword=") + password_ + "\n",
    };
    int n = 0;
    for (const std::string& text : broken_inis) {
        const fs::path broken = dir_ / ("broken" + std::to_string(n++) + ".ini");
        test_support::WriteFile(broken, text);
        Keep("mkdata " + broken.filename().string(),
             RunTool({mkdata, "--sample", "--out", (dir_ / ("b" + std::to_string(n)) / "data").string(), "--ini",
                  broken.string()}));
    }
    ExpectNoPassword();
    // Nothing mkdata wrote holds the password in clear (the archives are enciphered).
    for (const fs::path& folder : {app_ / "data", dir_ / "out/data"}) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(test_support::ReadFile(entry.path()).find(password_), std::string::npos) << entry.path();
        }
    }
}

TEST_P(Secrets, DictlookupNeverShowsIt) {
    const std::string dictlookup = ToolPath("dictlookup").string();
    const std::string data = (app_ / "data").string();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"page", "010"}, {"page", "030"}, {"page", "999"}, {"page", "../x"},
          {"article", "1"}, {"article", "99999"}, {"prefix", "a"}, {"term", "а"}}) {
        std::vector<std::string> argv = {dictlookup, "--data", data};
        argv.insert(argv.end(), command.begin(), command.end());
        Keep("dictlookup " + command[0] + " " + command[1], RunTool(argv));
    }
    ExpectNoPassword();
}

// The program itself, offscreen, for a few seconds over a damaged folder: its
// standard output and error (the platform's reports go there too when no
// display is present).
TEST_P(Secrets, TheProgramNeverShowsIt) {
    const fs::path program = test_support::BinaryDir() / "app/dictionary";
    if (!fs::exists(program)) GTEST_SKIP() << "the program is not built";
    fs::copy_file(program, app_ / "dictionary");
    fs::remove(app_ / "data/page/010.cd");
    fs::remove_all(app_ / "data/term");
    // It runs until closed: stopped after a few seconds.
    const reliability::Measured run = reliability::RunMeasured(
        {(app_ / "dictionary").string()}, 4, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(run.ran);
    outputs_.push_back({"the program (stdout)", run.out_head});
    outputs_.push_back({"the program (stderr)", run.err});
    ExpectNoPassword();
}

INSTANTIATE_TEST_SUITE_P(Passwords, Secrets, testing::Values(kDefaultPassword, kCustomPassword),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == kDefaultPassword ? "default" : "custom";
                         });

}  // namespace
