#include "platform/file_access.h"

#include <QByteArray>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

unsigned newFileMode() {
#ifdef Q_OS_WIN
    return 0666;
#else
    // The system says it without a change; umask() itself only reads by setting, for the whole process.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mask & 0777;
            }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~unsigned(mask) & 0777;
#endif
}

FileAccess accessFor(const QString& target) {
#ifndef Q_OS_WIN
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return {unsigned(info.st_mode & 07777), unsigned(info.st_gid)};
#else
    Q_UNUSED(target);
#endif
    return {newFileMode(), std::nullopt};
}

#ifndef Q_OS_WIN
// The group's bits go where the group cannot be given: they would be another group's.
static bool giveAccessTo(int fd, FileAccess access, bool folder) {
    mode_t mode = access.mode & 07777;
    // Read before the group changes, which may clear it.
    struct stat info {};
    if (folder && ::fstat(fd, &info) == 0)
        mode |= info.st_mode & S_ISGID;
    if (access.group && ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(*access.group)) != 0)
        mode &= ~static_cast<mode_t>(07070);
    return ::fchmod(fd, mode) == 0;
}
#endif

bool createFileWithAccess(QFile& file, const QString& path, const FileAccess& access, int& error) {
#ifdef Q_OS_WIN
    file.setFileName(path);
    Q_UNUSED(access);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.error() == QFileDevice::OpenError ? EEXIST : EIO;
        return false;
    }
    return true;
#else
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return false;
    }
    if (!giveAccessTo(fd, access, false) ||
        !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        error = errno;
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
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && giveAccessTo(fd, access, S_ISDIR(info.st_mode));
    ::close(fd);
    return ok;
#endif
}
