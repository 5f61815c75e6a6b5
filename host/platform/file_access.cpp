/*
 * Creates a new file for writing and gives files access through the files layer on POSIX systems;
 * on Windows it uses plain Qt calls and ignores the access.
 */
#include "platform/file_access.h"

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

bool createFileWithAccess(QFile& file, const QString& path, const FileAccess* access, int& error) {
#ifdef Q_OS_WIN
    file.setFileName(path);
    Q_UNUSED(access);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // An OpenError, which NewOnly gives for a file that already exists, maps to EEXIST; any
        // other failure maps to EIO.
        error = file.error() == QFileDevice::OpenError ? EEXIST : EIO;
        return false;
    }
    return true;
#else
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path such as "/x" keeps "/" as its folder through qMax, and a bare name uses the current
    // folder.
    const QByteArray folderName =
        QFile::encodeName(slash < 0 ? QStringLiteral(".") : path.left(qMax(slash, 1)));
    const int folder = ::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return false;
    }
    const std::string name = QFile::encodeName(path.mid(slash + 1)).toStdString();
    const int fd = brakmor::files::create_file(folder, name, access, error);
    ::close(folder);
    if (fd < 0)
        return false;
    // If Qt cannot take the descriptor, the new file is closed and its name removed, so no empty
    // file stays behind.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        error = EIO;
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
#endif
}

bool giveAccess(const QString& path, const FileAccess& access) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(access);
    return true;
#else
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open of a pipe from waiting.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = brakmor::files::give_access(fd, access);
    ::close(fd);
    return ok;
#endif
}
