// The floor for the start-up measurement of bench/app_startup.sh: a bare Qt
// Widgets program that shows one frameless, empty 640x480 window, the main
// window's size and kind, and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(640, 480);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return application.exec();
}
