#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether a change made now would show in a file's change time: the file system's clock, read by
// changing a file beside it, has moved past path's. The clock moves by whole ticks, so a change in
// the same tick would keep the time; a test waits on this before such a change.
inline bool changeTimeMovedPast(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray beside = name + ".tick";
    struct stat target {};
    struct stat probe {};
    if (::stat(name.constData(), &target) != 0 || ::close(::creat(beside.constData(), 0600)) != 0 ||
        ::chmod(beside.constData(), 0600) != 0 || ::stat(beside.constData(), &probe) != 0)
        return false;
    ::unlink(beside.constData());
    return probe.st_ctim.tv_sec > target.st_ctim.tv_sec ||
           (probe.st_ctim.tv_sec == target.st_ctim.tv_sec && probe.st_ctim.tv_nsec > target.st_ctim.tv_nsec);
}
