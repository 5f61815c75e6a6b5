#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

// Opens path for reading (mode adds to QIODevice::ReadOnly) when it names a regular file, through
// links. A pipe, socket or device at the name, also one put there after any earlier look at it, is
// refused without waiting on it: "no es un archivo regular". Else false with the system's reason.
bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& error);

// The same where the reason is not shown.
inline bool openRegularFile(QFile& file, const QString& path,
                            QIODevice::OpenMode mode = QIODevice::ReadOnly) {
    QString unused;
    return openRegularFile(file, path, mode, unused);
}
