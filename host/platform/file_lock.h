#pragma once

#include <QByteArray>

#ifndef Q_OS_WIN
// Advisory locks by flock, not fcntl: a lock belongs to its descriptor, so a read of the same file
// elsewhere in this process cannot drop it, and the system lets it go when the process ends.

// Takes the descriptor's exclusive lock without waiting. False only when another descriptor holds it.
bool lockExclusively(int fd);

// The descriptor still names the file at path: no one removed or replaced that name since it was opened.
bool descriptorStillNames(int fd, const QByteArray& path);
#endif
