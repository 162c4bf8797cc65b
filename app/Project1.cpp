// The program entry: the splash window with its picture and bar, the main
// window (whose creation loads the index tables and shows the first page),
// the hidden about window, then the message loop until the main window is
// closed. Nothing is written anywhere.
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/command_line.h"
#include "app/look_up.h"
#include "app/message_box.h"
#include "app/single_instance.h"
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

// The answer to --help. Qt's own options (-platform, -display ...) are
// accepted as by any Qt program.
void PrintUsage(std::FILE* out) {
    std::fputs("usage: dictionary [WORD... | --selection | --help | --version]\n"
               "\n"
               "Англо-русский словарь: opens the dictionary's window (640 x 480) on its\n"
               "first page. Every page, index and picture comes from the data folder beside\n"
               "the program's real executable; the only setting, the password of the page\n"
               "archives, is read from an optional dictionary.ini beside it. Nothing is written.\n"
               "\n"
               "  dictionary WORD      opens at WORD's entry, selected in its page, as a double\n"
               "                       click on its hit in поиск does; when nothing matches,\n"
               "                       WORD stands in поиск with its empty list\n"
               "  dictionary --selection\n"
               "                       the same for the text selected in another program (the\n"
               "                       primary selection, or the clipboard where there is none):\n"
               "                       bind it to a key of the desktop\n"
               "\n"
               "One window per session: while one runs, a new start hands its word to it,\n"
               "brings it to the front and ends at once (status 0).\n"
               "\n"
               "options:\n"
               "  --selection  look up the selected text\n"
               "  --help       this text\n"
               "  --version    the program's version\n"
               "  --           what follows is a word, even when it begins with -\n",
               out);
}

// The launcher's icon, where the icon theme has it (installed; in a build
// tree there is none). Finding it reads the theme's folders, some milliseconds
// that would hold back the first screen: it is looked up once the main window
// has painted its first page, and the window manager takes it from there.
void GiveIconAfterFirstPaint(QWidget* window) {
    class FirstPaint : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("dictionary"))); });
                deleteLater();
            }
            return false;
        }
    };
    window->installEventFilter(new FirstPaint(window));
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("dictionary %s\n", DICT_VERSION);
            return 0;
        }
    }
    DictionaryApplication application(argc, argv);
    // Qt has taken its own options out of argv; what is left is ours.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const app::CommandLine command_line = app::ParseCommandLine(arguments);
    if (command_line.kind == app::CommandLine::Kind::kWrong) {
        std::fprintf(stderr, "dictionary: %s\n\n", command_line.error.toLocal8Bit().constData());
        PrintUsage(stderr);
        return 2;
    }
    const QString word = app::WordToLookUp(command_line.kind == app::CommandLine::Kind::kSelection
                                               ? app::DesktopSelection()
                                               : command_line.word);
    // One window per session: a running one takes the word, and this start
    // ends. A platform that draws nowhere a user looks (offscreen, minimal)
    // is no session: its windows cannot come to the front, and two starts
    // there (scripts, tests run side by side) each keep their own window.
    app::SingleInstance instance;
    const QString platform = QGuiApplication::platformName();
    const bool in_session = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    switch (in_session ? instance.Start(word) : app::SingleInstance::Outcome::kFirst) {
        case app::SingleInstance::Outcome::kHandedOver:
            return 0;
        case app::SingleInstance::Outcome::kNoAnswer:
            std::fprintf(stderr, "dictionary: the running window did not answer (%s)\n",
                         app::SingleInstance::SocketPath().toLocal8Bit().constData());
            return 1;
        case app::SingleInstance::Outcome::kFirst:
            break;
    }
    // Ties the window to its launcher. Its icon follows the first page on the
    // screen (see GiveIconAfterFirstPaint).
    application.setDesktopFileName(QStringLiteral("dictionary"));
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

    GiveIconAfterFirstPaint(&form1);
    form1.show();
    if (!word.isEmpty()) app::LookUpWord(form1, word);
    QObject::connect(&instance, &app::SingleInstance::WordArrived, &form1, [&form1](const QString& handed) {
        app::RunHandler([&] {
            const QString next = app::WordToLookUp(handed);
            if (!next.isEmpty()) app::LookUpWord(form1, next);
        });
        app::BringToFront(form1);
    });
    const int result = application.exec();
    delete splash.data();  // still there only when the show handler failed
    return result;
}
