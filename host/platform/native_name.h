#pragma once

#include <QDir>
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

// A name from the files layer as Qt writes names, with "/" between folders.
inline QString qtName(const std::string& name) {
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdString(name));
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}
