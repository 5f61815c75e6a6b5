#include "settings_location.h"

#include "plain_ini_format.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

void configureSettingsLocation() {
    const QSettings::Format application = PlainIniFormat::application();
    QSettings::setDefaultFormat(application);
#if !defined(Q_OS_WIN) && !defined(Q_OS_DARWIN)
    QSettings::setPath(PlainIniFormat::native(), QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
    // An empty location leaves Qt's own INI folder, the generic configuration folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    else
        QDir().mkpath(folder);
    QSettings::setPath(application, QSettings::UserScope, folder);
}
