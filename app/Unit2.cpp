#include "app/Unit2.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "app/bitmap_file.h"
#include "app/message_box.h"

std::string ExecutableDataRoot() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString() + "/";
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
