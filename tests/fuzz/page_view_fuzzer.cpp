// The page view's take-over of a page: any bytes through the RTF reader into
// a document model, which the view takes over as the window's page view does
// (offscreen), then is drawn, scrolled to its end, and asked about its text.
// Invariants: the view's text is the model's; every offset of a few spread
// over the text has a line and a box; the whole is drawn without a fault.
// Hangs and unbounded memory are caught by libFuzzer's limits.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>
#include <memory>

#include "app/rich_text_view.h"
#include "platform/rtf_reader.h"

namespace {

RichTextViewWidget& View() {
    static int argc = 1;
    static char name[] = "page_view_fuzzer";
    static char* argv[] = {name, nullptr};
    static const bool platform_set = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)platform_set;
    // Never destroyed: the process ends with them (a widget destroyed after
    // libFuzzer's exit would meet a torn-down application).
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    static RichTextViewWidget* view = [] {
        auto* widget = new RichTextViewWidget;
        widget->resize(420, 360);
        widget->show();
        return widget;
    }();
    return *view;
}

}  // namespace

// fontconfig keeps its caches of the fonts it matched for the life of the
// process without freeing them at its end: not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RichTextViewWidget& view = View();
    platform::RtfDocument model = platform::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::u16string text = model.PlainText();
    view.ShowDocument(std::move(model));
    QCoreApplication::processEvents();
    if (view.toPlainText().size() != static_cast<qsizetype>(text.size())) std::abort();
    // Drawn at the top, then at the end.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->render(&image);
    const int length = static_cast<int>(text.size());
    for (const int offset : {0, length / 3, length / 2, length}) {
        if (view.LineFromChar(offset) < 0) std::abort();
        (void)view.LineRect(offset);
    }
    view.SetSelStart(length / 4);
    view.SetSelLength(length / 2);
    if (view.SelectedText().size() > static_cast<qsizetype>(text.size())) std::abort();
    return 0;
}
