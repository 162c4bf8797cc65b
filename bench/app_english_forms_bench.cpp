// The prefix search with the English forms, on the compiled data folder: a
// keystroke in the window, from the text's change to the list repainted
// (target: within one 16 ms frame on the largest result), and the search
// alone with and without the base forms, side by side in one run:
//   - "s", the largest result (one letter: no base form is sought);
//   - forms whose base form leads the list: books, stopped, babies, went,
//     happier, and "co", a two-letter query with many prefix hits;
//   - typing "stopped" key by key, every keystroke timed.
//
// Run by hand, after scripts/build-data BUILD_DIR:
//
//     QT_QPA_PLATFORM=offscreen build/bench/app_english_forms_bench [--data=FOLDER]
//
// FOLDER is the one holding data/ (default: build/app, beside the program).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QListView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/message_box.h"
#include "dictionary/english_forms.h"
#include "dictionary/word_search.h"

namespace {

std::string g_root;  // the folder holding data/, with a trailing separator
std::unique_ptr<TForm1> g_form;  // destroyed before the application object

TForm1& Window() {
    if (!g_form) {
        g_form = std::make_unique<TForm1>(g_root, nullptr);
        g_form->show();
        QCoreApplication::processEvents();
    }
    return *g_form;
}

void BM_Keystroke_Window(benchmark::State& state, const char* query) {
    TForm1& form = Window();
    const QString text = QString::fromLatin1(query);
    std::size_t hits = 0, base_rows = 0;
    for (auto _ : state) {
        form.EditSearch->setText(text);  // runs EditSearchChange, as a keystroke does
        form.ListBoxEnd->viewport()->repaint();
        state.PauseTiming();
        hits = form.PrefixHits().size();
        base_rows = form.PrefixBaseFormRows();
        form.EditSearch->clear();
        form.ListBoxEnd->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["base_rows"] = static_cast<double>(base_rows);
}

// Each keystroke of the word typed letter by letter; the time is per keystroke.
void BM_TypeWord_Window(benchmark::State& state, const char* word) {
    TForm1& form = Window();
    const QString text = QString::fromLatin1(word);
    for (auto _ : state) {
        for (int length = 1; length <= text.size(); ++length) {
            form.EditSearch->setText(text.left(length));
            form.ListBoxEnd->viewport()->repaint();
        }
        state.PauseTiming();
        form.EditSearch->clear();
        form.ListBoxEnd->viewport()->repaint();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * text.size());
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(state.iterations() * text.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Search_WithForms(benchmark::State& state, const char* query) {
    TForm1& form = Window();
    std::vector<dictionary::PrefixHit> hits;
    std::size_t base_rows = 0;
    for (auto _ : state) {
        base_rows = dictionary::PrefixSearchWithForms(form.Words(), form.EnglishForms(), query, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["base_rows"] = static_cast<double>(base_rows);
}

void BM_Search_PrefixOnly(benchmark::State& state, const char* query) {
    TForm1& form = Window();
    std::vector<dictionary::PrefixHit> hits;
    for (auto _ : state) {
        dictionary::PrefixSearch(form.Words(), query, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_BaseForms(benchmark::State& state, const char* query) {
    TForm1& form = Window();
    std::size_t bases = 0;
    for (auto _ : state) {
        const std::vector<std::string> found = form.EnglishForms().BaseForms(query);
        bases = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["bases"] = static_cast<double>(bases);
}

constexpr const char* kQueries[] = {"s", "co", "books", "stopped", "babies", "went", "happier"};

void Register() {
    for (const char* query : kQueries) {
        const std::string name(query);
        benchmark::RegisterBenchmark(("keystroke_window/" + name).c_str(), BM_Keystroke_Window, query)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("search_with_forms/" + name).c_str(), BM_Search_WithForms, query)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("search_prefix_only/" + name).c_str(), BM_Search_PrefixOnly, query)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("base_forms/" + name).c_str(), BM_BaseForms, query)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("type_word_window/stopped", BM_TypeWord_Window, "stopped")
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string data;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
    QApplication application(argc, argv);
    if (data.empty()) data = QCoreApplication::applicationDirPath().toStdString() + "/../app";
    g_root = data + "/";
    app::SetMessageBoxHook([](const QString& text) { fprintf(stderr, "message: %s\n", qPrintable(text)); });
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_form.reset();
    return 0;
}
