/*
 * Handles host text files: it turns file URLs into paths and reads bounded UTF-8 text while
 * refusing non-regular files. It replaces whole files through a synced temporary file and a
 * rename, and appends timestamped log lines.
 */
#include "text_files.h"

#include "file_names.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextStream>
#include <QUrl>

#include <filesystem>
#include <new>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

QString localPathFromText(const QString& pathOrUrl) {
    if (pathOrUrl.startsWith(QStringLiteral("file://")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

// Reports through result why nothing was read; a missing file passes the first check and then
// fails to open. Text mode turns CRLF into LF.
QString readUtf8File(const QString& path, TextRead* result, qint64 maxBytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *result = TextRead::NotARegularFile;
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *result = TextRead::NotOpened;
        return {};
    }
    // Checked again on the open file: the name may have been replaced in between.
    if (file.isSequential()) {
        *result = TextRead::NotARegularFile;
        return {};
    }
    // Only a size above maxBytes is refused; a file of exactly maxBytes is read.
    if (file.size() > maxBytes) {
        *result = TextRead::TooLarge;
        return {};
    }
    // A failed allocation for a large text is reported as OutOfMemory instead of ending the
    // process.
    try {
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        QString text = stream.readAll();
        *result = TextRead::Read;
        return text;
    } catch (const std::bad_alloc&) {
        *result = TextRead::OutOfMemory;
        return {};
    }
}

namespace {
// The suffix takes 8 + 10 + 1 + 2 = 21 bytes, and nameWithin shortens the stem so these bytes
// still fit.
constexpr qsizetype kTempSuffixMaxBytes = 8 + 10 + 1 + 2; // ".saving-", a process id, "-", an attempt

bool syncToDisk(QFile& file) {
    // The data is flushed from Qt's buffer and forced to disk before the rename, so the target
    // name never points at unwritten contents.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}
} // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    constexpr QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // An existing file with no write bit is refused, because a rename would otherwise replace it
    // anyway.
    if (target.isFile() && (target.permissions() & writable) == 0)
        return false;
    const QString folder = target.absolutePath();
    const QByteArray stem = nameWithin(target.fileName(), kTempSuffixMaxBytes).toUtf8();
    QFile temp;
    // NewOnly fails on a name that already exists, and the next attempt number is then tried, up
    // to 100. A failure with no file at that name is a real error and ends the save at once.
    for (int attempt = 0; attempt < 100 && !temp.isOpen(); ++attempt) {
        temp.setFileName(folder + QLatin1Char('/') +
                         QString::fromUtf8(stem + ".saving-" +
                                           QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                           QByteArray::number(attempt)));
        if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !temp.exists())
            return false;
    }
    if (!temp.isOpen())
        return false;
    bool ok = temp.write(bytes) == bytes.size() && syncToDisk(temp);
    temp.close();
    // The replacement takes the old file's permissions; a new file keeps the temporary file's
    // defaults.
    if (ok && target.isFile())
        temp.setPermissions(target.permissions());
    std::error_code error;
    // The rename replaces the target in one step; on any failure the temporary file is removed and
    // the target stays as it was.
    if (ok)
        std::filesystem::rename(QFileInfo(temp).filesystemAbsoluteFilePath(),
                                target.filesystemAbsoluteFilePath(), error);
    if (!ok || error) {
        temp.remove();
        return false;
    }
    return true;
}

bool writeUtf8FileAtomically(const QString& path, const QString& content) {
    return replaceFileContents(path, content.toUtf8());
}

void appendTimestampedLine(const QString& logPath, const QString& message) {
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    // Each line holds the milliseconds, a space, the message and a line feed, in UTF-8; the stream
    // flushes when it is destroyed.
    stream << QDateTime::currentMSecsSinceEpoch() << ' ' << message << '\n';
}
