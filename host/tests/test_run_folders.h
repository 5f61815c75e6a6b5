#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// The tests empty their settings, home and runtime folders. They may do so only inside the private
// run folder CTest gives them: run by hand with the user's own HOME, they would wipe it.
inline QString testRunFolder() {
    const QString run = QDir::cleanPath(qEnvironmentVariable("BRAKMOR_TEST_RUN"));
    if (run.isEmpty() || run == QStringLiteral(".") || !QDir::isAbsolutePath(run) ||
        run == QDir::rootPath()) {
        std::fputs("BRAKMOR_TEST_RUN must name the test's own folder; run the tests through ctest\n", stderr);
        std::exit(2);
    }
    return run;
}

// Makes the folder of the environment variable `name`, first emptying it unless `keepContents`.
// Refuses (and ends the test program) when the folder lies outside the run folder.
inline void prepareRunFolder(const char* name, bool keepContents) {
    const QString run = testRunFolder();
    const QString folder = QDir::cleanPath(qEnvironmentVariable(name));
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) ||
        !(folder + QLatin1Char('/')).startsWith(run + QLatin1Char('/'))) {
        std::fprintf(stderr, "%s must lie inside BRAKMOR_TEST_RUN; run the tests through ctest\n", name);
        std::exit(2);
    }
    if (!keepContents)
        QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Fresh settings, home and runtime folders; the temporary folder is made but kept, since it may hold
// the virtual display's authority file.
inline void prepareRunFolders() {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR"})
        prepareRunFolder(name, false);
    prepareRunFolder("TMPDIR", true);
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
