/*
 * Points QSettings at the plain INI formats and their per-user folders. The name helpers give the
 * exact files QSettings writes there, so other code can look at those files by name.
 */
#include "settings/settings_location.h"

#include "settings/settings_formats.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

void configureSettingsLocation() {
    const QSettings::Format application = SettingsFormats::application();
    // Set before any path, so a QSettings made without a format uses the registered plain INI one.
    QSettings::setDefaultFormat(application);
#if !defined(Q_OS_WIN) && !defined(Q_OS_DARWIN)
    QSettings::setPath(SettingsFormats::native(), QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
    const QString folder = applicationSettingsFolder();
    // The result of mkpath is not looked at; QSettings is pointed at the folder either way.
    QDir().mkpath(folder);
    QSettings::setPath(application, QSettings::UserScope, folder);
}

QString applicationSettingsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // An empty location means Qt knows no application folder on this system.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            : folder;
}

QString settingsFileIn(const QString& folder, const QString& application, const QString& extension) {
    // With folder "/cfg", application "App", extension ".ini" and organisation "Org", this gives
    // "/cfg/Org/App.ini".
    return QStringLiteral("%1/%2/%3%4")
        .arg(folder, QCoreApplication::organizationName(), application, extension);
}

QString applicationSettingsFile() {
    return settingsFileIn(applicationSettingsFolder(), QCoreApplication::applicationName(),
                          QStringLiteral(".ini"));
}

QString nativeSettingsFile() {
    return settingsFileIn(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                          QStringLiteral("Native"), QStringLiteral(".conf"));
}
