/*
 * Gives the interface text file reads and writes through the text_files helpers. Each call first
 * clears the last error and on failure sets an error key. A read also logs its open and read times
 * to a log file in the temp folder, when there is one.
 */
#include "app_controller.h"

#include "text_files.h"

#include <QElapsedTimer>

QString AppController::diagLogPath() const {
    // Empty when there is no temp folder, which makes diagLog write nothing.
    return tempFolder_.isEmpty() ? QString() : tempFolder_ + QStringLiteral("/brakmor_diag.log");
}

void AppController::diagLog(const QString& message) {
    const QString path = diagLogPath();
    if (!path.isEmpty())
        appendTimestampedLine(path, message);
}

QString AppController::readTextFile(const QString& path) {
    clearLastError();
    QElapsedTimer clock;
    clock.start();
    const QString local = localPathFromText(path);
    // openMs covers only the path conversion, taken before the file is opened.
    const qint64 openMs = clock.elapsed();
    bool ok = false;
    const QString text = readUtf8File(local, &ok);
    if (!ok) {
        diagLog(QStringLiteral("readTextFile open_fail at=%1ms").arg(openMs));
        failWith(QStringLiteral("error.file_read"));
        return {};
    }
    const qint64 readMs = clock.elapsed() - openMs;
    diagLog(QStringLiteral("readTextFile open=%1ms read=%2ms total=%3ms")
                .arg(openMs)
                .arg(readMs)
                .arg(clock.elapsed()));
    return text;
}

bool AppController::writeTextFile(const QString& path, const QString& content) {
    clearLastError();
    if (!writeUtf8FileAtomically(localPathFromText(path), content))
        return failWith(QStringLiteral("error.file_write"));
    return true;
}
