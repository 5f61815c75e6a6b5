#pragma once

#include "settings/application_settings.h"
#include "settings/native_settings.h"
#include "settings/settings_location.h"
#include "test_run_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

// Fresh settings, temporary and home folders for one test run, and the identity main gives the
// application, so the controller reads and writes the stores the program would.
inline void prepareTestEnvironment() {
    prepareRunFolders();
    // The host tests own their temporary folder too.
    QDir(qEnvironmentVariable("TMPDIR")).removeRecursively();
    QDir().mkpath(qEnvironmentVariable("TMPDIR"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brakmor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarsquell"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.20"));
    configureSettingsLocation();
}

// Empties both settings stores between cases.
inline void clearStores() {
    ApplicationSettings().clear();
    NativeSettings().clear();
}
