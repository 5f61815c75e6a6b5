#pragma once

#include "settings_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

// Fresh settings, temporary and home folders for one test run, and the identity main gives the
// application, so the controller reads and writes the stores the program would.
inline void prepareTestEnvironment() {
    for (const char* name : {"XDG_CONFIG_HOME", "TMPDIR", "HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = qEnvironmentVariable(name);
        Q_ASSERT(!folder.isEmpty());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCoreApplication::setOrganizationName(QStringLiteral("Brakmor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarsquell"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.20"));
    configureSettingsLocation();
}

// Empties both settings stores between cases.
inline void clearStores() {
    QSettings().clear();
    QSettings(QStringLiteral("Brakmor"), QStringLiteral("Native")).clear();
}
