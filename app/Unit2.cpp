// The splash window TSplashForm: its picture and the progress bar the index load advances.
#include "app/Unit2.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "app/bitmap_file.h"
#include "app/message_box.h"
#include "platform/executable_path.h"

std::string ExecutableDataRoot() {
    // The system's bytes of the real executable's folder: a QString would
    // lose the bytes of a folder name that is not UTF-8.
    std::string folder = platform::ExecutableFolder();
    if (folder.empty()) {
        // No /proc: Qt's idea of the program's path, links resolved, in the
        // system's encoding of file names.
        const QString real = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
        folder = QFile::encodeName(real.isEmpty() ? QCoreApplication::applicationDirPath() : real).toStdString() + "/";
    }
    return folder;
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

TSplashForm::TSplashForm(std::string data_root) : QWidget(nullptr), data_root_(std::move(data_root)) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(348, 244);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 349, 249);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LMDProgressFill1 = new ProgressFill(this);
    LMDProgressFill1->setGeometry(50, 198, 253, 20);
    CentreOnScreen(this);
    app::RunHandler([this] { FormCreate(); });
}

void TSplashForm::FormCreate() {
    Image1->setPixmap(QPixmap::fromImage(app::LoadBitmapFile(data_root_ + "data/cfg/splash.bmp")));
}
