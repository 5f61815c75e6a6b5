#include "platform/regular_file_open.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

static QString notRegularText() {
    return QStringLiteral("no es un archivo regular");
}

bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& error) {
    mode |= QIODevice::ReadOnly;
#ifdef Q_OS_WIN
    // A name opens no pipe there; a device is told by the handle's type.
    file.setFileName(path);
    if (!file.open(mode)) {
        error = file.errorString();
        return false;
    }
    if (file.isSequential()) {
        file.close();
        error = notRegularText();
        return false;
    }
    return true;
#else
    // Opening a pipe without O_NONBLOCK waits for a writer; the descriptor's own type is what counts.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = notRegularText();
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    return true;
#endif
}
