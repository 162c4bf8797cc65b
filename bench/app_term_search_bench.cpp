// The dictionary search in the main window on the compiled data folder,
// offscreen, before and after the forms of cfg/forms, side by side in one run:
//   - the query with the most hits (a one-letter query, the largest result
//     list) and two forms (ВОДЫ, ШЁЛ), from the Enter in the query field to
//     the result list repainted (target: within one 16 ms frame);
//   - the same searches over the table alone: the learner's search (forms
//     first, then the prefix hits) against the prefix search it extends;
//   - the first search after start-up, which reads cfg/forms (5 MB).
//
// Run by hand, after scripts/build-data BUILD_DIR:
//
//     QT_QPA_PLATFORM=offscreen build/bench/app_term_search_bench [--data=FOLDER]
//
// FOLDER is the one holding data/ (default: build/app, beside the program).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QListView>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "dictionary/index_loader.h"
#include "dictionary/term_search.h"
#include "platform/codepage.h"

namespace {

std::string g_root;  // the folder holding data/, with a trailing separator
std::unique_ptr<TForm1> g_form;

TForm1& Window() {
    if (!g_form) {
        g_form = std::make_unique<TForm1>(g_root, nullptr);
        g_form->show();
        QCoreApplication::processEvents();
        g_form->LMDMMButton3Click();  // the dictionary search's panel
        QCoreApplication::processEvents();
    }
    return *g_form;
}

// The one-letter query with the most hits in the term table.
const std::string& LargestQuery() {
    static const std::string query = [] {
        const TForm1& form = Window();
        std::vector<dictionary::TermHit> hits;
        std::string best;
        std::size_t most = 0;
        for (int byte = 0xC0; byte <= 0xDF; ++byte) {
            const std::string letter(1, static_cast<char>(byte));
            dictionary::DictionarySearch(form.Terms(), letter, hits);
            if (hits.size() > most) most = hits.size(), best = letter;
        }
        return best;
    }();
    return query;
}

std::string Query(const char* name) {
    if (std::strcmp(name, "largest") == 0) return LargestQuery();
    return platform::Utf8ToCp1251(name).value_or("");
}

void BM_TermQuery_Window(benchmark::State& state, const char* name) {
    TForm1& form = Window();
    const QString text = QString::fromStdString(platform::Cp1251ToUtf8(Query(name)));
    form.Edit1->setText(text);
    form.LMDMMButton9Click();  // the forms are read here once, outside the loop
    std::size_t hits = 0;
    for (auto _ : state) {
        form.LMDMMButton9Click();  // what Enter in the field runs
        form.ListBoxEndB->viewport()->repaint();
        state.PauseTiming();
        hits = form.TermHits().size();
        form.Edit1->setText(QString());
        form.LMDMMButton9Click();
        form.ListBoxEndB->viewport()->repaint();
        form.Edit1->setText(text);
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_TermQuery_Learner(benchmark::State& state, const char* name) {
    TForm1& form = Window();
    dictionary::RussianForms forms(dictionary::DataPath(g_root + "data/", dictionary::kFormsFile));
    const std::string query = Query(name);
    std::vector<dictionary::TermHit> hits;
    dictionary::LearnerTermSearch(form.Terms(), &forms, query, hits);
    for (auto _ : state) {
        dictionary::LearnerTermSearch(form.Terms(), &forms, query, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_TermQuery_PrefixOnly(benchmark::State& state, const char* name) {
    TForm1& form = Window();
    const std::string query = Query(name);
    std::vector<dictionary::TermHit> hits;
    for (auto _ : state) {
        dictionary::DictionarySearch(form.Terms(), query, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

// The first search: cfg/forms read (from the page cache) and searched.
void BM_FirstSearchReadsTheForms(benchmark::State& state) {
    TForm1& form = Window();
    const std::string query = Query("воды");
    std::vector<dictionary::TermHit> hits;
    for (auto _ : state) {
        dictionary::RussianForms forms(dictionary::DataPath(g_root + "data/", dictionary::kFormsFile));
        dictionary::LearnerTermSearch(form.Terms(), &forms, query, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            g_root = argv[i] + 7;
            if (!g_root.empty() && g_root.back() != '/') g_root += '/';
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    QApplication application(count, rest.data());
    if (g_root.empty()) g_root = QCoreApplication::applicationDirPath().toStdString() + "/../app/";
    for (const char* name : {"largest", "воды", "шёл"}) {
        benchmark::RegisterBenchmark((std::string("term_window/") + name).c_str(), BM_TermQuery_Window, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("term_learner/") + name).c_str(), BM_TermQuery_Learner, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("term_prefix_only/") + name).c_str(), BM_TermQuery_PrefixOnly, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("term_first_search_reads_forms", BM_FirstSearchReadsTheForms)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    g_form.reset();
    benchmark::Shutdown();
    return 0;
}
