/*
 * Gives the controller its file access: it reads and writes UTF-8 text, tells files from folders,
 * counts folder entries whose names are not valid UTF-8, and appends timed lines to a diagnostic
 * log in the temp folder. The read and write calls first clear the last error, so after a failure
 * only that call's message remains.
 */
#include "app_controller.h"

#include "text_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifndef Q_OS_WIN
#include <dirent.h>
#endif

QString AppController::diagLogPath() const {
    // With no temp folder the path is empty, and diagLog then writes nothing.
    return tempFolder_.isEmpty() ? QString() : tempFolder_ + QStringLiteral("/brakmor_diag.log");
}

void AppController::diagLog(const QString& message) {
    const QString path = diagLogPath();
    if (!path.isEmpty())
        appendTimestampedLine(path, message);
}

QString AppController::readTextFile(const QString& path) {
    errors_.clearLastError();
    QElapsedTimer clock;
    clock.start();
    const QString local = localPathFromText(path);
    // This mark is taken after converting the path and before the read, so readMs covers only the
    // read itself.
    const qint64 openMs = clock.elapsed();
    TextRead result = TextRead::NotOpened;
    const QString text = readUtf8File(local, &result);
    if (result != TextRead::Read) {
        diagLog(QStringLiteral("readTextFile open_fail at=%1ms").arg(openMs));
        if (result == TextRead::NotARegularFile)
            errors_.setLastErrorText(trf(QStringLiteral("error.not_a_file"), {local}));
        else if (result == TextRead::TooLarge)
            errors_.setLastErrorText(
                trf(QStringLiteral("error.file_too_large"), {local, kMaxTextFileBytes / (1024 * 1024)}));
        else if (result == TextRead::OutOfMemory)
            errors_.setLastErrorText(trf(QStringLiteral("error.out_of_memory"), {local}));
        else
            errors_.failWith(QStringLiteral("error.file_read"));
        // An empty file also yields empty text, so callers must check the last error to tell the
        // two cases apart.
        return {};
    }
    const qint64 readMs = clock.elapsed() - openMs;
    diagLog(QStringLiteral("readTextFile open=%1ms read=%2ms total=%3ms")
                .arg(openMs)
                .arg(readMs)
                .arg(clock.elapsed()));
    return text;
}

QString AppController::pathKind(const QString& path) const {
    const QFileInfo info(localPathFromText(path));
    if (info.isDir())
        return QStringLiteral("folder");
    // Any existing entry that is not a directory counts as a file; a missing path gives an empty
    // string.
    if (info.exists())
        return QStringLiteral("file");
    return {};
}

bool AppController::folderListable(const QString& path) const {
    const QFileInfo info(localPathFromText(path));
    // Listing a directory needs both read and execute (search) permission.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

int AppController::undecodableNameCount(const QString& folder) const {
    int count = 0;
#ifndef Q_OS_WIN
    // The raw byte names are read here because they would not show up as errors after conversion
    // to QString. A folder that cannot be opened counts 0, and on Windows the count is always 0.
    DIR* dir = ::opendir(QFile::encodeName(localPathFromText(folder)).constData());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        // A fresh decoder for each entry keeps one bad name's error state from carrying over to
        // the next one.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString name = utf8(entry->d_name);
        if (utf8.hasError())
            ++count;
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
#endif
    return count;
}

bool AppController::writeTextFile(const QString& path, const QString& content) {
    errors_.clearLastError();
    if (!writeUtf8FileAtomically(localPathFromText(path), content))
        return errors_.failWith(QStringLiteral("error.file_write"));
    return true;
}
