// The automatic look-up (FindInView) over the compiled data folder: every
// headword looked up on its own page, as a double-click on its hit does.
// Reports the time per page and, as counters, how many headwords the first
// rule (a paragraph that is the word alone: the heading) places, how many
// the oldest rule (the first occurrence anywhere, letter case ignored) puts
// elsewhere, and how many fall back to it because no paragraph begins with
// them; then the cost of the heading rule beside the paragraph-start rule on
// the largest page. Run by hand, after scripts/build-data BUILD_DIR:
//
//     build/bench/find_in_page_bench [--data=FOLDER]   (FOLDER holds cfg/ and page/)
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dictionary/document_view.h"
#include "dictionary/find_in_page.h"
#include "dictionary/index_loader.h"
#include "dictionary/page_viewer.h"
#include "dictionary/unzip_page_extractor.h"

namespace {

std::string g_data;  // the data folder, with a trailing separator
constexpr const char* kDefaultPassword = "73064918250462839157";

struct Page {
    dictionary::DocumentView view;
    std::vector<std::string> headwords;
};

std::map<std::string, Page>& Pages() {
    static std::map<std::string, Page> pages;
    if (!pages.empty()) return pages;
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::LoadIndexTables(g_data, terms, words);
    for (std::size_t line = 0; line < words.RowCount(); ++line) {
        const std::string code(words.CellAt(line, dictionary::WordTable::kPageCode));
        const std::string headword(words.CellAt(line, dictionary::WordTable::kHeadword));
        if (!headword.empty()) pages[code].headwords.push_back(headword);
    }
    dictionary::UnZipPageExtractor extractor(kDefaultPassword);
    for (auto& [code, page] : pages) {
        dictionary::PageViewer viewer(extractor, page.view, g_data);
        viewer.ShowPage(code + ".cd");
    }
    return pages;
}

void BM_LookUpEveryHeadword(benchmark::State& state) {
    std::map<std::string, Page>& pages = Pages();
    std::size_t headwords = 0, moved = 0, fallbacks = 0, missing = 0, headings = 0;
    for (auto _ : state) {
        headwords = moved = fallbacks = missing = headings = 0;
        for (auto& [code, page] : pages) {
            for (const std::string& headword : page.headwords) {
                ++headwords;
                if (page.view.FindWholeParagraph(headword, 0, page.view.TextLength()) >= 0) ++headings;
                const int now = dictionary::FindInView(page.view, headword);
                const int former = page.view.FindText(headword, 0, page.view.TextLength(), {});
                if (now < 0) ++missing;
                else if (!page.view.IsParagraphStart(now)) ++fallbacks;
                if (now != former) ++moved;
            }
        }
    }
    state.counters["headwords"] = static_cast<double>(headwords);
    state.counters["on_a_heading"] = static_cast<double>(headings);
    state.counters["former_rule_elsewhere"] = static_cast<double>(moved);
    state.counters["no_entry_start"] = static_cast<double>(fallbacks);
    state.counters["not_on_page"] = static_cast<double>(missing);
}
BENCHMARK(BM_LookUpEveryHeadword)->Unit(benchmark::kMillisecond)->Iterations(1);

// The look-up of the last headword of the largest page, S: the walk over the
// paragraph starts that precede it.
void BM_LookUpOnLargestPage(benchmark::State& state) {
    Page& page = Pages()["190"];
    if (page.headwords.empty()) {
        state.SkipWithError("no page 190");
        return;
    }
    const std::string& last = page.headwords.back();
    for (auto _ : state) benchmark::DoNotOptimize(dictionary::FindInView(page.view, last));
    state.counters["chars"] = page.view.TextLength();
}
BENCHMARK(BM_LookUpOnLargestPage)->Unit(benchmark::kMillisecond);

// The two paragraph rules alone, side by side, for the last headword of the
// largest page: the heading rule compares each paragraph whole, the
// paragraph-start rule each paragraph's first word.
void BM_HeadingRuleOnLargestPage(benchmark::State& state) {
    Page& page = Pages()["190"];
    if (page.headwords.empty()) {
        state.SkipWithError("no page 190");
        return;
    }
    const std::string& last = page.headwords.back();
    for (auto _ : state) benchmark::DoNotOptimize(page.view.FindWholeParagraph(last, 0, page.view.TextLength()));
}
BENCHMARK(BM_HeadingRuleOnLargestPage)->Unit(benchmark::kMillisecond);

void BM_ParagraphStartRuleOnLargestPage(benchmark::State& state) {
    Page& page = Pages()["190"];
    if (page.headwords.empty()) {
        state.SkipWithError("no page 190");
        return;
    }
    const std::string& last = page.headwords.back();
    for (auto _ : state) benchmark::DoNotOptimize(page.view.FindAtParagraphStart(last, 0, page.view.TextLength()));
}
BENCHMARK(BM_ParagraphStartRuleOnLargestPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
    }
    if (data.empty()) data = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "data").string();
    g_data = data + "/";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
