#include "app/settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "platform/codepage.h"

namespace app {

std::string ArchivePassword(const std::string& folder) {
    const QString path = QString::fromStdString(folder) + QStringLiteral("/dictionary.ini");
    if (!QFileInfo(path).isFile()) return kDefaultArchivePassword;
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("archive/password"));
    // QSettings reads a value with commas as a list; the password is the whole text.
    const QString password = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
    if (password.isEmpty()) return kDefaultArchivePassword;
    // Archive passwords are code page 1251 bytes, like every text of the dictionary.
    const std::string utf8 = password.toStdString();
    return platform::Utf8ToCp1251(utf8).value_or(utf8);
}

}  // namespace app
