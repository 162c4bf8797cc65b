#include "app/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include <stdexcept>

#include "platform/codepage.h"
#include "platform/shown_text.h"

namespace app {

namespace {

std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void SetMessageBoxHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

void ShowInformation(const QString& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    // The texts separate their lines with CR; a label breaks lines at LF.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowInformation1251(const std::string& text) {
    ShowInformation(QString::fromStdString(platform::Cp1251ToUtf8(text)));
}

void ReportFailure(const std::exception& failure) {
    // Failure texts are the system's texts and the paths they name: the
    // system's bytes, which need not be UTF-8 (a folder name in another
    // encoding). They are shown, never refused: a byte that is not UTF-8 is
    // shown as \xNN, where QString would make it a question mark.
    ShowInformation(QString::fromStdString(platform::ShownText(failure.what())));
}

}  // namespace app
