/*
 * flock and stat helpers, for systems other than Windows only.
 */
#include "platform/file_lock.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

bool lockExclusively(int fd) {
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    // An interrupted call is retried, and any error other than EWOULDBLOCK counts as the lock
    // taken.
    return result == 0 || errno != EWOULDBLOCK;
}

bool descriptorStillNames(int fd, const QByteArray& path) {
    struct stat open {};
    struct stat named {};
    // lstat does not follow a link, so a link placed at path no longer matches the descriptor.
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}
#endif
