#include "platform/text_files.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
#include "platform/file_names.h"
#include "platform/process_state.h"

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
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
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
    QString current = QFileInfo(path).absoluteFilePath();
    // A loop of links ends the walk; the save then fails on the last name, as the system refuses it.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return current;
        current = QDir::cleanPath(next);
    }
    return current;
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

#ifndef Q_OS_WIN
// The replaced file's mode and group; without a group of the file's, the group's bits go too.
bool keepModeAndGroup(int fd, const QString& target) {
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    mode_t mode = info.st_mode & 07777;
    if (::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0)
        mode &= ~static_cast<mode_t>(07070);
    return ::fchmod(fd, mode) == 0;
}
#endif

} // namespace

bool syncToDisk(QFileDevice& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    // The walk gives up inside a loop; renaming there would put a file in a link's place.
    if (isLinkLoop(path))
        return false;
    const QFileInfo target(linkTargetOf(path));
    constexpr QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (isNonRegularFile(target.absoluteFilePath()) ||
        (target.isFile() && (target.permissions() & writable) == 0))
        return false;
    const QString folder = target.absolutePath();
    const QString stemText = nameWithin(target.fileName(), kTempSuffixMaxBytes);
    removeLeftovers(folder, stemText);
    const QByteArray stem = stemText.toUtf8();
    QFile temp;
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
#ifdef Q_OS_WIN
    temp.close();
    if (ok && target.isFile())
        temp.setPermissions(target.permissions());
#else
    ok = ok && keepModeAndGroup(temp.handle(), target.absoluteFilePath());
    temp.close();
#endif
    // A node put at the name while the file was written stays too.
    ok = ok && !isNonRegularFile(target.absoluteFilePath());
    std::error_code error;
    if (ok)
        std::filesystem::rename(QFileInfo(temp).filesystemAbsoluteFilePath(),
                                target.filesystemAbsoluteFilePath(), error);
    if (!ok || error) {
        temp.remove();
        return false;
    }
    return true;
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
    return replaceFileContents(path, content.toUtf8());
}

void appendTimestampedLine(const QString& logPath, const QString& message) {
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << QDateTime::currentMSecsSinceEpoch() << ' ' << message << '\n';
}
