// The program entry: the splash window with its picture and bar, the main
// window (whose creation loads the index tables and shows the first page),
// the hidden about window, then the message loop until the main window is
// closed. Nothing is written anywhere.
#include <QApplication>
#include <QPointer>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/message_box.h"
#include "platform/message_pump.h"

namespace {

// A failure that reaches the event loop is reported like any other, and the
// program goes on.
class DictionaryApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        app::RunHandler([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

}  // namespace

int main(int argc, char** argv) {
    DictionaryApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);  // the main window's close ends the program
    // The archive reader lets waiting window messages run during an extraction.
    platform::SetMessagePump([] { QCoreApplication::processEvents(); });

    const std::string data_root = ExecutableDataRoot();
    QPointer<TSplashForm> splash = new TSplashForm(data_root);
    splash->show();
    // Drawn before the long work of the main window's creation.
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    splash->repaint();

    TForm1 form1(data_root, splash);
    QObject::connect(&form1, &TForm1::Closed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    TForm3 form3(&form1);
    form1.SetAboutWindow(&form3);

    form1.show();
    const int result = application.exec();
    delete splash.data();  // still there only when the show handler failed
    return result;
}
