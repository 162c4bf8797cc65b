// The RTF reader, and the page view's load of a large page: our reader plus
// the QTextDocument build, against Qt's own QTextDocument::setHtml of the same
// page written as HTML. Offscreen; run by hand, after scripts/build-data BUILD_DIR:
//
//     build/bench/rtf_bench [--data=FOLDER]       (FOLDER holds page/; default: the build's app/data)
//     RTF_BENCH_PAGE=path/to/190.rtf build/bench/rtf_bench   (a real page for the view benchmarks)
//
// BM_Reader/*: the reader against the reader it replaced (the reference kept
// in tests/platform/rtf_reference_reader.h), side by side, on the largest
// Mueller page (S, 190) and the first (A, 010) as the page viewer extracts
// them: the read alone, the document's release left out; BM_ReaderAndRelease/*
// counts it too, as a page change pays it. BM_PeakMemory/*: the peak memory of one ReadRtf beyond its input,
// measured in a child process (VmHWM after resetting it), for pages made to
// hurt: one paragraph of 64 MB of one letter, 63 MB of ordinary dictionary
// paragraphs (the S page's, over and over), 64 MB of empty paragraphs, of
// paragraph ends as "\" + LF, and of a format change for every letter.
// Counter "factor" is that peak over the input's size.
//
// Without RTF_BENCH_PAGE the view benchmarks read a generated page: about 1 MB
// of dictionary-like RTF (the size of the largest Mueller page, S): bold
// headwords, transcriptions, italic labels, coloured numbers, Cyrillic as
// \'hh in code page 1251.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "bench/baseline/baseline_text_view.h"
#include "dictionary/unzip_page_extractor.h"
#include "platform/codepage.h"
#include "platform/memory_stream.h"
#include "platform/rtf_reader.h"
#include "tests/platform/rtf_reference_reader.h"

namespace {

std::string Hex1251(const std::string& utf8) {
    static const char* digits = "0123456789abcdef";
    const std::optional<std::string> bytes = platform::Utf8ToCp1251(utf8);
    std::string out;
    for (const char c : bytes ? *bytes : std::string()) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out += "\\'";
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
    }
    return out;
}

std::string GeneratedPage(std::size_t target_size) {
    const char* const russian[] = {"слово", "значение", "пример", "употребляется", "разг.", "книжн.",
                                   "делать", "что-л.", "кого-л.", "выражение", "перен.", "ист."};
    const char* const labels[] = {"n", "v", "a", "adv", "pl", "amer."};
    std::mt19937 random(7);
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman\\fcharset204 "
        "Times New Roman;}}{\\colortbl;\\red0\\green0\\blue128;\\red128\\green0\\blue0;}\\f0\\fs20\n";
    for (int entry = 0; rtf.size() < target_size; ++entry) {
        rtf += "\\pard\\sb60 {\\b\\fs24 s" + std::to_string(entry) + "word} [\\'ea'w\\'e5:d] ";
        const int senses = 1 + static_cast<int>(random() % 4);
        for (int s = 1; s <= senses; ++s) {
            rtf += "{\\cf1\\b " + std::to_string(s) + ".} {\\i " + labels[random() % 6] + "} ";
            const int words = 3 + static_cast<int>(random() % 8);
            for (int w = 0; w < words; ++w) rtf += Hex1251(russian[random() % 12]) + (w + 1 < words ? ", " : "; ");
            if (random() % 3 == 0) rtf += "{\\cf2\\i " + Hex1251("напр.") + "} to do s.th. \\emdash  ";
        }
        rtf += "\\par\n";
    }
    return rtf + "}";
}

std::string Page() {
    if (const char* path = std::getenv("RTF_BENCH_PAGE")) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    return GeneratedPage(1 << 20);
}

QString Escape(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// The same page as HTML: a <p> per paragraph, a <span style> per run.
QString AsHtml(const platform::RtfDocument& doc) {
    QString html = "<html><body>";
    for (const auto& paragraph : doc.paragraphs) {
        html += "<p style=\"margin-top:4px\">";
        for (const auto& run : paragraph.runs) {
            QString style;
            const auto& f = run.format;
            if (f.font >= 0) style += "font-family:'" + QString::fromStdString(doc.fonts[f.font].name) + "';";
            if (f.size_half_points) style += QString("font-size:%1pt;").arg(f.size_half_points / 2.0);
            if (f.bold) style += "font-weight:bold;";
            if (f.italic) style += "font-style:italic;";
            if (f.underline) style += "text-decoration:underline;";
            if (f.has_colour) style += QString("color:#%1;").arg(f.colour, 6, 16, QLatin1Char('0'));
            html += "<span style=\"" + style + "\">" + Escape(run.text) + "</span>";
        }
        html += "</p>";
    }
    return html + "</body></html>";
}

const std::string& PageBytes() {
    static const std::string page = Page();
    return page;
}

void BM_OurReaderAndDocumentBuild(benchmark::State& state) {
    const std::string& page = PageBytes();
    for (auto _ : state) {
        QTextDocument document;
        BaselineBuildTextDocument(platform::ReadRtf(page), document);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_OurReaderOnly(benchmark::State& state) {
    const std::string& page = PageBytes();
    for (auto _ : state) benchmark::DoNotOptimize(platform::ReadRtf(page).TextLength());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_QtSetHtmlOfTheSamePage(benchmark::State& state) {
    const QString html = AsHtml(platform::ReadRtf(PageBytes()));
    for (auto _ : state) {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setHtml(html);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size() * 2));
}

// The view's whole load of the page (reader, document, first layout) and the
// display line of its last character, which lays out the whole page: the
// cost of a find whose hit is at the page's end.
void BM_ViewLoadAndLastDisplayLine(benchmark::State& state) {
    const std::string& page = PageBytes();
    BaselineTextView view;
    view.resize(420, 300);
    view.show();
    for (auto _ : state) {
        view.LoadFromBytes(page);
        benchmark::DoNotOptimize(view.LineFromChar(view.TextLength()));
    }
}

// --- the reader, old and new ----------------------------------------------

std::string g_data;  // the data folder, with a trailing separator
constexpr const char* kDefaultPassword = "73064918250462839157";

// A page of the compiled data folder, as the page viewer extracts it.
const std::string& MuellerPage(const std::string& code) {
    static std::map<std::string, std::string> pages;
    auto it = pages.find(code);
    if (it != pages.end()) return it->second;
    dictionary::UnZipPageExtractor extractor(kDefaultPassword);
    platform::MemoryStream stream;
    extractor.SetArchiveFile(g_data + "page/" + code + ".cd");
    extractor.ExtractToStream(code + ".rtf", &stream);
    return pages[code] = std::string(stream.View());
}

// reference: the reader it replaced.
platform::RtfDocument Read(std::string_view bytes, bool reference) {
    return reference ? rtf_reference::ReadRtf(bytes) : platform::ReadRtf(bytes);
}

void BM_Reader(benchmark::State& state, const char* code, bool reference) {
    const std::string& page = MuellerPage(code);
    if (page.empty()) {
        state.SkipWithError("no page: build the data folder (scripts/build-data BUILD_DIR) or give --data=FOLDER");
        return;
    }
    for (auto _ : state) {
        platform::RtfDocument doc = Read(page, reference);
        benchmark::DoNotOptimize(doc.paragraphs.data());
        // The document's release is the same for both (the same model) and
        // not the reader's work: it is left out of the time.
        state.PauseTiming();
        doc = platform::RtfDocument();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
}

// The read and the document's release, as a page change pays them.
void BM_ReaderAndRelease(benchmark::State& state, const char* code, bool reference) {
    const std::string& page = MuellerPage(code);
    if (page.empty()) {
        state.SkipWithError("no page: build the data folder (scripts/build-data BUILD_DIR) or give --data=FOLDER");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Read(page, reference).paragraphs.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK_CAPTURE(BM_Reader, S_190_old, "190", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, S_190_new, "190", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, A_010_old, "010", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, A_010_new, "010", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderAndRelease, S_190_old, "190", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderAndRelease, S_190_new, "190", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderAndRelease, A_010_old, "010", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderAndRelease, A_010_new, "010", false)->Unit(benchmark::kMillisecond);

// --- peak memory -----------------------------------------------------------

long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length);
    return -1;
}

std::string OneLetterParagraph() {
    std::string rtf = "{\\rtf1\\ansi ";
    rtf.append(64u << 20, 'a');
    return rtf + "}";
}

// The S page's paragraphs over and over, under its own header.
std::string OrdinaryParagraphs() {
    const std::string& page = MuellerPage("190");
    const std::size_t body = page.find("\\pard");
    const std::size_t end = page.rfind('}');
    if (page.empty() || body == std::string::npos || end == std::string::npos || end <= body) return {};
    std::string rtf = page.substr(0, body);
    while (rtf.size() < (63u << 20)) rtf.append(page, body, end - body);
    return rtf + "}";
}

std::string EmptyParagraphs() {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < (64u << 20)) rtf += "\\par ";
    return rtf + "}";
}

std::string BackslashLineFeeds() {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < (64u << 20)) rtf += "\\\n";
    return rtf + "}";
}

std::string FormatChanges() {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < (64u << 20)) rtf += "\\b a\\b0 b";
    return rtf + "}";
}

// Runs one ReadRtf in a child process, so that nothing this process did
// before counts: the child's peak resident memory while it reads, beyond
// what it held before (the input).
void BM_PeakMemory(benchmark::State& state, std::string (*make_input)(), bool reference) {
    long result[3] = {0, -1, -1};  // input bytes, KB before, KB at the peak
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const std::string input = make_input();
            long measured[3] = {static_cast<long>(input.size()), 0, 0};
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
            measured[1] = StatusKilobytes("VmRSS:");
            {
                const platform::RtfDocument doc = Read(input, reference);
                benchmark::DoNotOptimize(doc.TextLength());
                measured[2] = StatusKilobytes("VmHWM:");
            }
            if (write(fds[1], measured, sizeof measured) != sizeof measured) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        const bool got = read(fds[0], result, sizeof result) == sizeof result;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got || result[0] == 0) {
            state.SkipWithError("the child measured nothing (no data folder for the S page?)");
            return;
        }
    }
    const double input_mb = static_cast<double>(result[0]) / 1e6;
    const double above_mb = static_cast<double>(result[2] - result[1]) * 1024 / 1e6;
    state.counters["input_MB"] = input_mb;
    state.counters["peak_above_input_MB"] = above_mb;
    state.counters["factor"] = above_mb / input_mb;
}

BENCHMARK_CAPTURE(BM_PeakMemory, one_letter_64MB_old, OneLetterParagraph, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, one_letter_64MB_new, OneLetterParagraph, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, ordinary_63MB_old, OrdinaryParagraphs, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, ordinary_63MB_new, OrdinaryParagraphs, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, empty_paragraphs_64MB_old, EmptyParagraphs, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, empty_paragraphs_64MB_new, EmptyParagraphs, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, backslash_line_feeds_64MB_old, BackslashLineFeeds, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, backslash_line_feeds_64MB_new, BackslashLineFeeds, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, format_changes_64MB_old, FormatChanges, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, format_changes_64MB_new, FormatChanges, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_OurReaderAndDocumentBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewLoadAndLastDisplayLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtmlOfTheSamePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string data;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            data = argv[i] + 7;
            for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            break;
        }
    }
    if (data.empty())
        data = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "data").string();
    g_data = data + "/";
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "page: %zu bytes of RTF\n", PageBytes().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
