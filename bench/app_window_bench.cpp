// The main window on the compiled data folder, offscreen, the program's page
// view side by side with the baseline (bench/baseline: the view as it was, a
// QTextDocument of the whole page laid out on every load):
//   - a one-letter prefix query, from the keystroke to the list repainted
//     (target: within one 16 ms frame), against the bare search over the
//     table (the floor);
//   - a page, S (190.cd, the largest) and A (010.cd, the first), from the
//     click to the page view repainted (target for S: 25 ms), and from the
//     extracted bytes to the view repainted (target for S: 16 ms, one frame);
//     the extraction alone;
//   - the double-click on the prefix hit of the last headword of S while A is
//     shown, to the word selected and the view repainted (target: 30 ms), and
//     the look-up of that word on S shown already.
// The baseline runs the same steps on a view of the page view's size: the
// extraction, its load, the look-up, its repaint.
//
// Run by hand, after scripts/build-data BUILD_DIR:
//
//     QT_QPA_PLATFORM=offscreen build/bench/app_window_bench [--data=FOLDER]
//     build/bench/app_window_bench --peak-memory=ours|baseline [--data=FOLDER]
//
//     build/bench/app_window_bench --hostile-page=one|ordinary
//
// FOLDER is the one holding data/ (default: build/app, beside the program).
// The third form loads a 64 MB page made to hurt (see HostilePage). The second form shows every page of the folder once in the view (each
// extracted, loaded and drawn) and prints the process's peak resident memory;
// run it once for each view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/message_box.h"
#include "app/rich_text_view.h"
#include "bench/baseline/baseline_text_view.h"
#include "dictionary/find_in_page.h"
#include "dictionary/settings.h"
#include "dictionary/unzip_page_extractor.h"
#include "dictionary/word_search.h"
#include "platform/codepage.h"
#include "platform/memory_stream.h"

namespace {

std::string g_root;  // the folder holding data/, with a trailing separator
constexpr const char* kLargestPage = "190.cd";
constexpr const char* kFirstPage = "010.cd";
const QSize kPageViewSize(405, 293);  // RichEdit1's size in the window

std::unique_ptr<TForm1> g_form;  // destroyed before the application object
std::unique_ptr<BaselineTextView> g_baseline;

TForm1& Window() {
    std::unique_ptr<TForm1>& form = g_form;
    if (!form) {
        form = std::make_unique<TForm1>(g_root, nullptr);
        form->show();
        QCoreApplication::processEvents();
    }
    return *form;
}

BaselineTextView& Baseline() {
    if (!g_baseline) {
        g_baseline = std::make_unique<BaselineTextView>();
        g_baseline->resize(kPageViewSize);
        g_baseline->setFrameShape(QFrame::NoFrame);
        g_baseline->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        g_baseline->show();
        QCoreApplication::processEvents();
    }
    return *g_baseline;
}

// The window's own reader: the reader keeps its write routine bound to the
// component constructed last, so a second component is not made here.
std::string Extract(const std::string& file) {
    dictionary::PageExtractor& extractor = Window().Extractor();
    platform::MemoryStream stream(dictionary::kPageStreamLimit);
    extractor.SetArchiveFile(g_root + "data/page/" + file);
    extractor.ExtractToStream(dictionary::EntryNameOf(file), &stream);
    return std::string(stream.View());
}

std::string LastHeadwordOf(const TForm1& form, const char* code) {
    std::string last;
    for (std::size_t line = 0; line < form.Words().RowCount(); ++line) {
        if (form.Words().CellAt(line, dictionary::WordTable::kPageCode) == code)
            last = std::string(form.Words().CellAt(line, dictionary::WordTable::kHeadword));
    }
    return last;
}

int LetterOf(const char* file) { return file[0] == '1' && file[1] == '9' ? 19 : 1; }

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

// The click on the page's letter in the window, to the page view repainted.
void BM_ClickToShown_Ours(benchmark::State& state, const char* file) {
    TForm1& form = Window();
    for (auto _ : state) {
        form.LetterButton(LetterOf(file))->click();  // the clicked signal a mouse click gives
        form.RichEdit1->repaint();
        // What the event loop does after the page is drawn (the view frees
        // what is left of the reader's model) is not part of the click.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["chars"] = form.PageView().TextLength();
}
BENCHMARK_CAPTURE(BM_ClickToShown_Ours, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClickToShown_Ours, A, kFirstPage)->Unit(benchmark::kMillisecond);

// The same steps on the baseline view: extraction, load, repaint.
void BM_ClickToShown_Baseline(benchmark::State& state, const char* file) {
    BaselineTextView& view = Baseline();
    for (auto _ : state) {
        view.LoadFromBytes(Extract(file));
        view.viewport()->repaint();
    }
    state.counters["chars"] = view.TextLength();
}
BENCHMARK_CAPTURE(BM_ClickToShown_Baseline, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClickToShown_Baseline, A, kFirstPage)->Unit(benchmark::kMillisecond);

void BM_Extraction(benchmark::State& state, const char* file) {
    std::size_t bytes = 0;
    for (auto _ : state) bytes = Extract(file).size();
    state.counters["rtf_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK_CAPTURE(BM_Extraction, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extraction, A, kFirstPage)->Unit(benchmark::kMillisecond);

// From the extracted bytes to the page drawn: the reader's parse, the view's
// load and the first screen.
template <typename View>
void AfterExtraction(benchmark::State& state, View& view, QWidget* drawn, const char* file) {
    const std::string bytes = Extract(file);
    for (auto _ : state) {
        view.LoadFromBytes(bytes);
        drawn->repaint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rtf_bytes"] = static_cast<double>(bytes.size());
}
void BM_AfterExtraction_Ours(benchmark::State& state, const char* file) {
    TForm1& form = Window();
    AfterExtraction(state, form.PageView(), form.RichEdit1, file);
}
void BM_AfterExtraction_Baseline(benchmark::State& state, const char* file) {
    AfterExtraction(state, Baseline(), Baseline().viewport(), file);
}
BENCHMARK_CAPTURE(BM_AfterExtraction_Ours, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AfterExtraction_Baseline, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AfterExtraction_Ours, A, kFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AfterExtraction_Baseline, A, kFirstPage)->Unit(benchmark::kMillisecond);

// The reader's parse alone, for the share of the above that is not the view's.
void BM_ParseOnly(benchmark::State& state, const char* file) {
    const std::string bytes = Extract(file);
    for (auto _ : state) benchmark::DoNotOptimize(platform::ReadRtf(bytes).paragraphs.size());
}
BENCHMARK_CAPTURE(BM_ParseOnly, S, kLargestPage)->Unit(benchmark::kMillisecond);

// The view's own share of a load: the parsed page to the page drawn.
void BM_ViewShare_Ours(benchmark::State& state, const char* file) {
    TForm1& form = Window();
    auto& view = static_cast<RichTextViewWidget&>(form.PageView());
    const std::string bytes = Extract(file);
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        platform::RtfDocument model = platform::ReadRtf(bytes);
        state.ResumeTiming();
        view.ShowDocument(std::move(model));
        form.RichEdit1->repaint();
    }
}
void BM_ViewShare_Baseline(benchmark::State& state, const char* file) {
    BaselineTextView& view = Baseline();
    const std::string bytes = Extract(file);
    for (auto _ : state) {
        state.PauseTiming();
        const platform::RtfDocument model = platform::ReadRtf(bytes);
        state.ResumeTiming();
        view.ShowDocument(model);
        view.viewport()->repaint();
    }
}
BENCHMARK_CAPTURE(BM_ViewShare_Ours, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewShare_Baseline, S, kLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewShare_Ours, A, kFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewShare_Baseline, A, kFirstPage)->Unit(benchmark::kMillisecond);

// The look-up of the last headword of S just after S was shown (nothing of
// it laid out but its first screen), to the view repainted.
void BM_LookUpLastHeadwordOnFreshS_Ours(benchmark::State& state) {
    TForm1& form = Window();
    const std::string bytes = Extract(kLargestPage);
    const std::string last = LastHeadwordOf(form, "190");
    int line = -1;
    for (auto _ : state) {
        state.PauseTiming();
        form.PageView().LoadFromBytes(bytes);
        form.RichEdit1->repaint();
        state.ResumeTiming();
        dictionary::FindInView(form.PageView(), last);
        form.RichEdit1->repaint();
        state.PauseTiming();
        line = form.PageView().LineFromChar(form.PageView().SelStart());
        state.ResumeTiming();
    }
    state.counters["line"] = line;
}
BENCHMARK(BM_LookUpLastHeadwordOnFreshS_Ours)->Unit(benchmark::kMillisecond);

// The double-click on the prefix hit of the last headword of S while page A
// is shown: S is extracted and loaded, the word selected and scrolled to, the
// view repainted.
void BM_DoubleClickLastHeadwordOfS_FromA_Ours(benchmark::State& state) {
    TForm1& form = Window();
    const std::string last = LastHeadwordOf(form, "190");
    form.EditSearch->setText(QString::fromStdString(platform::Cp1251ToUtf8(last)));
    form.ListBoxEnd->setCurrentIndex(form.ListBoxEnd->model()->index(0, 0));
    int offset = -1;
    for (auto _ : state) {
        state.PauseTiming();
        form.LetterButton(1)->click();
        form.RichEdit1->repaint();
        state.ResumeTiming();
        form.ListBoxEndDblClick();
        form.RichEdit1->repaint();
        offset = form.PageView().SelStart();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["offset"] = offset;
    state.counters["line"] = form.PageView().LineFromChar(offset);
}
BENCHMARK(BM_DoubleClickLastHeadwordOfS_FromA_Ours)->Unit(benchmark::kMillisecond);

void BM_DoubleClickLastHeadwordOfS_FromA_Baseline(benchmark::State& state) {
    BaselineTextView& view = Baseline();
    const std::string last = LastHeadwordOf(Window(), "190");
    const std::string first = Extract(kFirstPage);
    int offset = -1;
    for (auto _ : state) {
        state.PauseTiming();
        view.LoadFromBytes(first);
        view.viewport()->repaint();
        state.ResumeTiming();
        view.LoadFromBytes(Extract(kLargestPage));
        offset = dictionary::FindInView(view, last);
        view.viewport()->repaint();
    }
    state.counters["offset"] = offset;
}
BENCHMARK(BM_DoubleClickLastHeadwordOfS_FromA_Baseline)->Unit(benchmark::kMillisecond);

// The look-up alone, S shown already: its last headword, so every paragraph
// start before it is visited.
template <typename View>
void LookUpOnS(benchmark::State& state, View& view, QWidget* drawn) {
    view.LoadFromBytes(Extract(kLargestPage));
    const std::string last = LastHeadwordOf(Window(), "190");
    int offset = -1;
    for (auto _ : state) {
        offset = dictionary::FindInView(view, last);
        drawn->repaint();
    }
    state.counters["offset"] = offset;
}
void BM_LookUpLastHeadwordOnS_Ours(benchmark::State& state) {
    TForm1& form = Window();
    LookUpOnS(state, form.PageView(), form.RichEdit1);
}
void BM_LookUpLastHeadwordOnS_Baseline(benchmark::State& state) { LookUpOnS(state, Baseline(), Baseline().viewport()); }
BENCHMARK(BM_LookUpLastHeadwordOnS_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpLastHeadwordOnS_Baseline)->Unit(benchmark::kMillisecond);

// --- peak memory ------------------------------------------------------------------------------

std::string StatusLine(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return line;
    return key;
}

template <typename View>
int ShowEveryPage(View& view) {
    const std::vector<std::string> listing = dictionary::ListPageFolder(g_root + "data/page/");
    dictionary::UnZipPageExtractor extractor(dictionary::ArchivePasswordBeside(g_root));
    for (const std::string& file : listing) {
        {
            platform::MemoryStream stream(dictionary::kPageStreamLimit);
            extractor.SetArchiveFile(g_root + "data/page/" + file);
            extractor.ExtractToStream(dictionary::EntryNameOf(file), &stream);
            view.LoadFromBytes(stream.View());
        }
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    std::printf("%zu pages shown\n%s\n%s\n", listing.size(), StatusLine("VmHWM").c_str(), StatusLine("VmRSS").c_str());
    return 0;
}

int PeakMemory(const std::string& which) {
    if (which == "ours") {
        RichTextViewWidget view;
        view.resize(kPageViewSize);
        view.show();
        return ShowEveryPage(view);
    }
    if (which == "baseline") {
        BaselineTextView view;
        view.resize(kPageViewSize);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.show();
        return ShowEveryPage(view);
    }
    std::fprintf(stderr, "--peak-memory=ours or --peak-memory=baseline\n");
    return 2;
}

// --- hostile pages ---------------------------------------------------------------------------

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// A page at the stream's limit, 64 MB: one paragraph of one letter ("one"), or
// ordinary short paragraphs ("ordinary"), loaded into the page view, drawn,
// scrolled to its end, to its middle and down 50 pages; prints the times and
// the memory the view kept, in bytes and as a multiple of the page's bytes.
int HostilePage(const std::string& kind) {
    const std::size_t limit = dictionary::kPageStreamLimit;
    std::string page = "{\\rtf1 ";
    if (kind == "one") {
        page.append(limit - page.size() - 1, 'a');
    } else if (kind == "ordinary") {
        while (page.size() + 80 < limit - 1) page += "word [w\\'e0:d] some ordinary dictionary text of a line\\par ";
    } else {
        std::fprintf(stderr, "--hostile-page=one or --hostile-page=ordinary\n");
        return 2;
    }
    page += '}';
    RichTextViewWidget view;
    view.resize(kPageViewSize);
    view.show();
    QCoreApplication::processEvents();
    const std::size_t before = ResidentBytes();
    QElapsedTimer clock;
    clock.start();
    auto lap = [&clock] {
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        return ms;
    };
    view.LoadFromBytes(page);
    const double load = lap();
    view.viewport()->repaint();
    const double first = lap();
    QCoreApplication::processEvents();
    lap();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(&view, &end);
    view.viewport()->repaint();
    const double to_end = lap();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    const double to_middle = lap();
    for (int i = 0; i < 50; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &down);
        view.viewport()->repaint();
    }
    const double page_down = lap() / 50;
    const std::size_t grown = ResidentBytes() - before;
    std::printf("%s: %zu bytes, %d characters in %d paragraphs, %d pieces\n", kind.c_str(), page.size(), view.TextLength(),
                view.ParagraphCount(), view.PieceCount());
    std::printf("  load (parse and view) %.0f ms, first screen %.1f ms, to the end %.1f ms, to the middle %.1f ms, "
                "page down %.2f ms\n", load, first, to_end, to_middle, page_down);
    std::printf("  resident memory grown %.1f MB = %.2f x the page; %s\n", grown / 1048576.0,
                static_cast<double>(grown) / static_cast<double>(page.size()), StatusLine("VmHWM").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string data;
    std::string peak;
    std::string hostile;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--hostile-page=", 15) == 0) hostile = argv[i] + 15;
        if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
        if (std::strncmp(argv[i], "--peak-memory=", 14) == 0) peak = argv[i] + 14;
    }
    QApplication application(argc, argv);
    if (data.empty()) data = QCoreApplication::applicationDirPath().toStdString() + "/../app";
    g_root = data + "/";
    app::SetMessageBoxHook([](const QString& text) { fprintf(stderr, "message: %s\n", qPrintable(text)); });
    if (!peak.empty()) return PeakMemory(peak);
    if (!hostile.empty()) return HostilePage(hostile);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_baseline.reset();
    g_form.reset();
    return 0;
}
