#include "platform/text_files.h"

#include "platform/bounded_read.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/link_walk.h"
#include "platform/process_state.h"
#include "platform/regular_file_open.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTextStream>
#include <QUrl>

#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

QString localPathFromText(const QString& pathOrUrl) {
    if (pathOrUrl.startsWith(QStringLiteral("file://")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

QString readUtf8File(const QString& path, TextRead* result, qint64 maxBytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *result = TextRead::NotARegularFile;
        return {};
    }
    // Checked again on the open file: the name may have been replaced in between.
    QFile file;
    if (!openRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Text)) {
        *result = QFileInfo::exists(path) && !QFileInfo(path).isFile() ? TextRead::NotARegularFile
                                                                       : TextRead::NotOpened;
        return {};
    }
    if (file.size() > maxBytes) {
        *result = TextRead::TooLarge;
        return {};
    }
    try {
        bool pastBound = false;
        const std::optional<QByteArray> bytes = readUpTo(file, maxBytes, &pastBound);
        if (!bytes) {
            *result = pastBound ? TextRead::TooLarge : TextRead::NotOpened;
            return {};
        }
        QTextStream stream(*bytes);
        stream.setEncoding(QStringConverter::Utf8);
        QString text = stream.readAll();
        *result = TextRead::Read;
        return text;
    } catch (const std::bad_alloc&) {
        *result = TextRead::OutOfMemory;
        return {};
    }
}

QString linkTargetOf(const QString& path) {
    return walkLinks(path).target;
}

bool isNonRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

bool isLinkLoop(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ELOOP;
#endif
}

namespace {
constexpr QLatin1String kTempMarker(".saving-");

// This process writes one file at a time, so its own leftovers are gone too.
bool processIsGone(qint64 pid) {
    return pid == QCoreApplication::applicationPid() || processHasEnded(pid);
}

// What a killed write of this name left ("<stem>.saving-<pid>-<attempt>"), once its process has ended.
void removeLeftovers(const QString& folder, const QString& stem) {
    const QString prefix = stem + kTempMarker;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (!name.startsWith(prefix) || file.isSymLink())
            continue;
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('-'));
        bool pidOk = false;
        bool attemptOk = false;
        const qint64 pid = parts.size() == 2 && parts[0].size() <= 10 ? parts[0].toLongLong(&pidOk) : 0;
        if (parts.size() == 2 && parts[1].size() <= 2)
            parts[1].toInt(&attemptOk);
        if (pidOk && attemptOk && pid > 0 && processIsGone(pid))
            QFile::remove(file.absoluteFilePath());
    }
}

// All of bytes, or the system's error number of the write that failed.
bool writeAll(QFile& file, const QByteArray& bytes, int& error) {
#ifdef Q_OS_WIN
    if (file.write(bytes) == bytes.size())
        return true;
    error = EIO;
    return false;
#else
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.handle(), data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
#endif
}

} // namespace

bool syncToDisk(QFileDevice& file, int& error) {
    if (!file.flush()) {
        error = EIO;
        return false;
    }
#ifdef Q_OS_WIN
    const bool synced = ::_commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced)
        error = errno;
    return synced;
}

// Replaces what path leads to, once it leads to expected when the caller resolved it already.
static FileReplaced replaceTarget(const QString& path, const std::optional<QString>& expected,
                                  const QByteArray& bytes) {
    // The walk gives up inside a loop; renaming there would put a file in a link's place.
    const LinkWalk walk = walkLinks(path);
    if (walk.loop || isLinkLoop(path))
        return {};
    if (expected && walk.target != *expected)
        return {false, 0, true};
    const QFileInfo target(walk.target);
    constexpr QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (isNonRegularFile(target.absoluteFilePath()) ||
        (target.isFile() && (target.permissions() & writable) == 0))
        return {};
    const QString folder = target.absolutePath();
    const QString stemText = nameWithin(target.fileName(), kTempSuffixMaxBytes);
    removeLeftovers(folder, stemText);
    const QByteArray stem = stemText.toUtf8();
    // Private from the start, and the document's own before its first byte.
    const FileAccess access = accessFor(walk.target);
    QFile temp;
    QString tempName;
    int error = 0;
    for (int attempt = 0; attempt < 100 && !temp.isOpen(); ++attempt) {
        tempName =
            folder + QLatin1Char('/') +
            QString::fromUtf8(stem + ".saving-" + QByteArray::number(QCoreApplication::applicationPid()) +
                              "-" + QByteArray::number(attempt));
        if (!createFileWithAccess(temp, tempName, access, error) && error != EEXIST)
            return {false, error};
    }
    if (!temp.isOpen())
        return {false, error};
    bool ok = writeAll(temp, bytes, error) && syncToDisk(temp, error);
#ifdef Q_OS_WIN
    temp.close();
    if (ok && target.isFile())
        QFile::setPermissions(tempName, target.permissions());
#else
    temp.close();
#endif
    // The name must still lead where it led, to a regular file or none: a link put on the way, or a
    // node put at the name, while the file was written stays as it is.
    const bool ledElsewhere = ok && walkLinks(path).target != walk.target;
    ok = ok && !ledElsewhere && !isNonRegularFile(walk.target);
    std::error_code renamed;
    if (ok)
        std::filesystem::rename(QFileInfo(tempName).filesystemAbsoluteFilePath(),
                                target.filesystemAbsoluteFilePath(), renamed);
    if (!ok || renamed) {
        QFile::remove(tempName);
        return {false, renamed ? renamed.value() : error, ledElsewhere};
    }
    return {true, 0};
}

FileReplaced replaceFileContents(const QString& path, const QByteArray& bytes) {
    return replaceTarget(path, std::nullopt, bytes);
}

FileReplaced replaceFileAt(const QString& target, const QByteArray& bytes) {
    return replaceTarget(target, target, bytes);
}

NameLength nameLengthOf(const QString& target) {
    const QFileInfo info(target);
    if (info.fileName().toUtf8().size() > kFileNameMaxBytes)
        return NameLength::NameTooLong;
    if (QFile::encodeName(info.absoluteFilePath()).size() + kTempSuffixMaxBytes > kPathMaxBytes)
        return NameLength::PathTooLong;
    return NameLength::Fits;
}

bool canReplaceFile(const QString& path) {
    if (isLinkLoop(path))
        return false;
    const QFileInfo target(linkTargetOf(path));
    if (!QFileInfo(target.absolutePath()).isDir())
        return false;
    if (!target.exists())
        return !target.isSymLink();
    constexpr QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return target.isFile() && (target.permissions() & writable) != 0;
}

bool writeUtf8FileAtomically(const QString& path, const QString& content) {
    return bool(replaceFileContents(path, content.toUtf8()));
}

void appendTimestampedLine(const QString& logPath, const QString& message) {
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << QDateTime::currentMSecsSinceEpoch() << ' ' << message << '\n';
}
