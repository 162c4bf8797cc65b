// The main window on the compiled data folder, offscreen:
//   - a one-letter prefix query, from the keystroke to the list repainted
//     (target: within one 16 ms frame), against the bare search over the
//     table (the floor);
//   - the largest page, S (190.cd), from the click to the page view
//     repainted (target: within 100 ms), with its two parts reported apart:
//     the extraction (detection, walk, decryption, inflate) and the RTF load
//     into the view.
// Run by hand, after scripts/build-data BUILD_DIR:
//
//     QT_QPA_PLATFORM=offscreen build/bench/app_window_bench [--data=FOLDER]
//
// FOLDER is the one holding data/ (default: build/app, beside the program).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/message_box.h"
#include "app/page_text_view.h"
#include "app/settings.h"
#include "dictionary/find_in_page.h"
#include "dictionary/unzip_page_extractor.h"
#include "dictionary/word_search.h"
#include "platform/memory_stream.h"

namespace {

std::string g_root;  // the folder holding data/, with a trailing separator
constexpr const char* kLargestPage = "190.cd";

std::unique_ptr<TForm1> g_form;  // destroyed before the application object

TForm1& Window() {
    std::unique_ptr<TForm1>& form = g_form;
    if (!form) {
        form = std::make_unique<TForm1>(g_root, nullptr);
        form->show();
        QCoreApplication::processEvents();
    }
    return *form;
}

void BM_PrefixQueryOneLetter_Window(benchmark::State& state) {
    TForm1& form = Window();
    std::size_t hits = 0;
    for (auto _ : state) {
        form.EditSearch->setText(QStringLiteral("s"));  // runs EditSearchChange, as a keystroke does
        form.ListBoxEnd->viewport()->repaint();
        state.PauseTiming();
        hits = form.PrefixHits().size();
        form.EditSearch->clear();
        form.ListBoxEnd->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PrefixQueryOneLetter_Window)->Unit(benchmark::kMillisecond);

void BM_PrefixQueryOneLetter_SearchOnly(benchmark::State& state) {
    TForm1& form = Window();
    std::vector<dictionary::PrefixHit> hits;
    for (auto _ : state) {
        dictionary::PrefixSearch(form.Words(), "s", hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_PrefixQueryOneLetter_SearchOnly)->Unit(benchmark::kMillisecond);

void BM_LargestPage_ClickToShown(benchmark::State& state) {
    TForm1& form = Window();
    for (auto _ : state) {
        form.LetterButton(19)->click();  // the clicked signal a mouse click gives
        form.RichEdit1->repaint();
    }
    state.counters["chars"] = form.PageView().TextLength();
}
BENCHMARK(BM_LargestPage_ClickToShown)->Unit(benchmark::kMillisecond);

// The window's own reader: the reader keeps its write routine bound to the
// component constructed last, so a second component is not made here.
void BM_LargestPage_Extraction(benchmark::State& state) {
    dictionary::PageExtractor& extractor = Window().Extractor();
    std::size_t bytes = 0;
    for (auto _ : state) {
        platform::MemoryStream stream(dictionary::kPageStreamLimit);
        extractor.SetArchiveFile(g_root + "data/page/" + kLargestPage);
        extractor.ExtractToStream(dictionary::EntryNameOf(kLargestPage), &stream);
        bytes = stream.Size();
    }
    state.counters["rtf_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LargestPage_Extraction)->Unit(benchmark::kMillisecond);

void BM_LargestPage_RtfLoadAndPaint(benchmark::State& state) {
    TForm1& form = Window();
    dictionary::PageExtractor& extractor = form.Extractor();
    platform::MemoryStream stream(dictionary::kPageStreamLimit);
    extractor.SetArchiveFile(g_root + "data/page/" + kLargestPage);
    extractor.ExtractToStream(dictionary::EntryNameOf(kLargestPage), &stream);
    const std::string bytes(stream.View());
    for (auto _ : state) {
        form.PageView().LoadFromBytes(bytes);
        form.RichEdit1->repaint();
    }
    state.counters["rtf_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LargestPage_RtfLoadAndPaint)->Unit(benchmark::kMillisecond);

std::string LastHeadwordOfLargestPage(const TForm1& form) {
    std::string last;
    for (std::size_t line = 0; line < form.Words().RowCount(); ++line) {
        if (form.Words().CellAt(line, dictionary::WordTable::kPageCode) == "190")
            last = std::string(form.Words().CellAt(line, dictionary::WordTable::kHeadword));
    }
    return last;
}

// The automatic look-up on the largest page in the page view: its last
// headword, so every paragraph start before it is visited.
void BM_LargestPage_LookUpLastHeadword(benchmark::State& state) {
    TForm1& form = Window();
    form.Viewer().ShowPage(kLargestPage);
    const std::string last = LastHeadwordOfLargestPage(form);
    int offset = -1;
    for (auto _ : state) {
        offset = dictionary::FindInView(form.PageView(), last);
        form.RichEdit1->repaint();
    }
    state.counters["offset"] = offset;
}
BENCHMARK(BM_LargestPage_LookUpLastHeadword)->Unit(benchmark::kMillisecond);

// Of that, the search over the paragraph starts alone (no selection, no
// display line, no scrolling).
void BM_LargestPage_ParagraphStartSearch(benchmark::State& state) {
    TForm1& form = Window();
    form.Viewer().ShowPage(kLargestPage);
    const std::string last = LastHeadwordOfLargestPage(form);
    int offset = -1;
    for (auto _ : state) offset = form.PageView().FindAtParagraphStart(last, 0, form.PageView().TextLength());
    state.counters["offset"] = offset;
}
BENCHMARK(BM_LargestPage_ParagraphStartSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string data;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
    }
    QApplication application(argc, argv);
    if (data.empty()) data = QCoreApplication::applicationDirPath().toStdString() + "/../app";
    g_root = data + "/";
    app::SetMessageBoxHook([](const QString& text) { fprintf(stderr, "message: %s\n", qPrintable(text)); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_form.reset();
    return 0;
}
