// The page view's load of a large page: our RTF reader plus the QTextDocument
// build, against Qt's own QTextDocument::setHtml of the same page written as
// HTML. Offscreen; run by hand:
//
//     build/bench/rtf_bench
//     RTF_BENCH_PAGE=path/to/190.rtf build/bench/rtf_bench   (a real page instead)
//
// Without RTF_BENCH_PAGE the page is generated: about 1 MB of dictionary-like
// RTF (the size of the largest Mueller page, S): bold headwords, transcriptions,
// italic labels, coloured numbers, Cyrillic as \'hh in code page 1251.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "bench/baseline/baseline_text_view.h"
#include "platform/codepage.h"
#include "platform/rtf_reader.h"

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

BENCHMARK(BM_OurReaderAndDocumentBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewLoadAndLastDisplayLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtmlOfTheSamePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "page: %zu bytes of RTF\n", PageBytes().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
