#pragma once

#include <QFile>
#include <QString>

#include <string>

// A name as the files layer takes it: the system's bytes on POSIX, UTF-8 on Windows.
inline std::string nativeName(const QString& name) {
#ifdef Q_OS_WIN
    return name.toStdString();
#else
    return QFile::encodeName(name).toStdString();
#endif
}

inline QString qtName(const std::string& name) {
#ifdef Q_OS_WIN
    return QString::fromStdString(name);
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}
