// The page view's take-over of a reader's model, offscreen: from the model
// to the page drawn (ShowDocument and the first paint), and from the RTF
// bytes to the page drawn (the reader too), per MB of RTF, for ordinary
// pages and for pages made of many fonts, many paragraph formats, many
// colours and many sizes (see tests/support/hostile_pages.h). The target:
// any page the reader accepts drawn, and the window answering, within 2 s.
//
// Run by hand:
//
//     QT_QPA_PLATFORM=offscreen build/bench/app_takeover_bench
//
// "s/MB" is the time per MB of RTF; "MB" the page's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <string>

#include "app/rich_text_view.h"
#include "platform/rtf_reader.h"
#include "tests/support/hostile_pages.h"

namespace {

// A view of its own for each take-over, so that what it keeps of the last
// page (its font look-ups) does not help the next; Qt's own caches of fonts
// stay warm.
std::unique_ptr<RichTextViewWidget> FreshView() {
    auto view = std::make_unique<RichTextViewWidget>();
    view->resize(405, 293);  // the page view's size in the window
    view->show();
    QCoreApplication::processEvents();
    return view;
}

std::string Page(int kind, int n) {
    switch (kind) {
    case 0: return test_support::OrdinaryPage(static_cast<std::size_t>(n));
    case 1: return test_support::ManyFontsPage(n);
    case 2: return test_support::ManyParagraphFormatsPage(n);
    case 3: return test_support::ManyColoursPage(n);
    case 4: return test_support::ManySizesPage(n);
    default: return test_support::ManyFontsPage(n, 0);
    }
}

void Report(benchmark::State& state, std::size_t bytes) {
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["MB"] = mb;
    state.counters["s/MB"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// From the model to the page drawn.
void BM_TakeOver(benchmark::State& state) {
    const std::string rtf = Page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const platform::RtfDocument model = platform::ReadRtf(rtf);
    for (auto _ : state) {
        state.PauseTiming();
        platform::RtfDocument copy = model;
        std::unique_ptr<RichTextViewWidget> view = FreshView();
        state.ResumeTiming();
        view->ShowDocument(std::move(copy));
        view->viewport()->repaint();
        QCoreApplication::processEvents();  // the model's rest is freed
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    Report(state, rtf.size());
}

// From the bytes to the page drawn, the reader included.
void BM_ReadAndShow(benchmark::State& state) {
    const std::string rtf = Page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<RichTextViewWidget> view = FreshView();
        state.ResumeTiming();
        view->LoadFromBytes(rtf);
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    Report(state, rtf.size());
}

// kind: 0 ordinary (n bytes), 1 fonts, 2 paragraph formats, 3 colours, 4 sizes
// (n of each), 5 fonts in one paragraph.
void Pages(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "n"});
    b->Args({0, 1 << 20})->Args({0, 4 << 20});
    b->Args({1, 20000})->Args({1, 200000});
    b->Args({2, 30000})->Args({2, 300000});
    b->Args({3, 20000})->Args({3, 200000});
    b->Args({4, 200000});
    b->Args({5, 200000});
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_TakeOver)->Apply(Pages);
BENCHMARK(BM_ReadAndShow)->Apply(Pages);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
