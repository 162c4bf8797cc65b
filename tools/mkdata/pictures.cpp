#include "tools/mkdata/pictures.h"

#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/title_text.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace mkdata {
namespace {

const QColor kGreen(135, 199, 155);
const QColor kOrange(249, 205, 138);
const QColor kBlack(0, 0, 0);
const QColor kDarkBlue(0, 64, 160);

// The pictures are drawn without a display: Qt's offscreen platform. The
// application object lives only while they are drawn.
std::unique_ptr<QGuiApplication> StartQt() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    static int argc = 1;
    static char name[] = "mkdata";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session (no runtime folder, no display) are noise
    // for a command-line compiler; its failures still surface as errors.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "mkdata: Qt: %s\n", message.toLocal8Bit().constData());
    });
    return std::make_unique<QGuiApplication>(argc, argv);
}

QFont Font(int pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The frame shared by both pictures: green title strip, orange body, black
// lines, within the client area.
void DrawFrame(QPainter& painter, int width, int height, int strip_height) {
    painter.fillRect(0, 0, width, height, kOrange);
    painter.fillRect(0, 0, width, strip_height, kGreen);
    painter.setPen(kBlack);
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.drawLine(0, strip_height, width - 1, strip_height);
}

// A closed book, the picture's emblem.
void DrawBook(QPainter& painter, int left, int top) {
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kDarkBlue);
    painter.drawRoundedRect(left, top, 40, 52, 3, 3);
    painter.setBrush(Qt::white);
    painter.drawRect(left + 36, top + 4, 6, 44);
    painter.setPen(QPen(kOrange, 2));
    painter.drawLine(left + 8, top + 14, left + 28, top + 14);
    painter.drawLine(left + 8, top + 20, left + 24, top + 20);
}

void Save(const QImage& image, const std::filesystem::path& path) {
    if (!image.save(QString::fromStdString(path.string()), "BMP"))
        throw MkdataError(path.string() + ": cannot write the picture");
}

}  // namespace

namespace {

// A picture of the given logical size drawn at `scale` device pixels per
// logical pixel: the painter works in logical coordinates, so the 2x picture
// is the 1x one rasterised at twice the resolution, not blown up.
QImage Render(int width, int height, int scale, const std::function<void(QPainter&)>& draw) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(kOrange);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

void DrawSplash(QPainter& painter, const QString& title) {
    DrawFrame(painter, kSplashClientWidth, kSplashClientHeight, 33);
    painter.setPen(kBlack);
    painter.setFont(Font(13, true));
    painter.drawText(QRect(10, 0, kSplashClientWidth - 20, 33), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Словарь"));
    DrawBook(painter, 24, 60);
    painter.setPen(kBlack);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(Font(17, true));
    painter.drawText(QRect(80, 48, kSplashClientWidth - 90, 90), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     title);
    painter.setFont(Font(12, false));
    painter.drawText(QRect(10, 150, kSplashClientWidth - 20, 40), Qt::AlignCenter,
                     QStringLiteral("Загрузка словаря..."));
    // The progress bar's place (50, 198, 253 x 20) stays background.
}

void DrawAbout(QPainter& painter, const QString& title, const std::vector<std::string>& credits) {
    DrawFrame(painter, kAboutClientWidth, kAboutClientHeight, 33);
    painter.setPen(kBlack);
    painter.setFont(Font(13, true));
    painter.drawText(QRect(10, 0, kAboutClientWidth - 20, 33), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("О словаре"));
    painter.setFont(Font(14, true));
    painter.drawText(QRect(10, 38, kAboutClientWidth - 20, 44), Qt::AlignCenter | Qt::TextWordWrap, title);
    painter.fillRect(10, 84, kAboutClientWidth - 20, 1, kBlack);
    painter.setFont(Font(11, false));
    int top = 90;
    for (const std::string& line : credits) {
        const QRect box(12, top, kAboutClientWidth - 24, 200);
        const QRect used = painter.boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, QString::fromUtf8(line.c_str()));
        painter.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, QString::fromUtf8(line.c_str()));
        top += used.height() + 2;
    }
    painter.setFont(Font(10, false));
    painter.drawText(QRect(10, kAboutClientHeight - 20, kAboutClientWidth - 20, 16), Qt::AlignRight,
                     QStringLiteral("Щёлкните, чтобы закрыть"));
}

}  // namespace

std::filesystem::path DoubleSizePath(const std::filesystem::path& picture) {
    std::filesystem::path doubled = picture;
    doubled.replace_filename(picture.stem().string() + "@2x" + picture.extension().string());
    return doubled;
}

void WritePictures(const std::filesystem::path& splash_path, const std::filesystem::path& about_path,
                   const PictureTexts& texts) {
    const auto application = StartQt();
    const QString title = QString::fromUtf8(KeepInitialsTogether(texts.title).c_str());
    for (const int scale : {1, 2}) {
        const auto splash = Render(kSplashWidth, kSplashHeight, scale, [&](QPainter& p) { DrawSplash(p, title); });
        Save(splash, scale == 1 ? splash_path : DoubleSizePath(splash_path));
        const auto about =
            Render(kAboutWidth, kAboutHeight, scale, [&](QPainter& p) { DrawAbout(p, title, texts.credits); });
        Save(about, scale == 1 ? about_path : DoubleSizePath(about_path));
    }
}

}  // namespace mkdata
