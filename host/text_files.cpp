#include "text_files.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>
#include <QUrl>

QString localPathFromText(const QString& pathOrUrl) {
    if (pathOrUrl.startsWith(QStringLiteral("file://")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

QString readUtf8File(const QString& path, bool* ok) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *ok = false;
        return {};
    }
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString text = stream.readAll();
    *ok = true;
    return text;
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
