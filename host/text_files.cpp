#include "text_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>
#include <QUrl>

#include <new>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *result = TextRead::NotOpened;
        return {};
    }
    // Checked again on the open file: the name may have been replaced in between.
    if (file.isSequential()) {
        *result = TextRead::NotARegularFile;
        return {};
    }
    if (file.size() > maxBytes) {
        *result = TextRead::TooLarge;
        return {};
    }
    try {
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        QString text = stream.readAll();
        *result = TextRead::Read;
        return text;
    } catch (const std::bad_alloc&) {
        *result = TextRead::OutOfMemory;
        return {};
    }
}

bool writeUtf8FileAtomically(const QString& path, const QString& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void appendTimestampedLine(const QString& logPath, const QString& message) {
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << QDateTime::currentMSecsSinceEpoch() << ' ' << message << '\n';
}
