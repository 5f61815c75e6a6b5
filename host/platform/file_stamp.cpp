#include "platform/file_stamp.h"

#include "platform/text_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString FileStamp::toText() const {
    const QJsonObject object{{QStringLiteral("name"), name},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("size"), QString::number(size)},
                             {QStringLiteral("modifiedMs"), QString::number(modifiedMs)},
                             {QStringLiteral("sha256"), QString::fromLatin1(sha256.toHex())}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<FileStamp> FileStamp::fromText(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    FileStamp stamp;
    bool sizeOk = false;
    bool modifiedOk = false;
    stamp.path = object.value(QStringLiteral("path")).toString();
    stamp.name = object.value(QStringLiteral("name")).toString(stamp.path);
    stamp.size = object.value(QStringLiteral("size")).toString().toLongLong(&sizeOk);
    stamp.modifiedMs = object.value(QStringLiteral("modifiedMs")).toString().toLongLong(&modifiedOk);
    stamp.sha256 = QByteArray::fromHex(object.value(QStringLiteral("sha256")).toString().toLatin1());
    if (stamp.path.isEmpty() || !sizeOk || !modifiedOk || stamp.sha256.size() != 32)
        return std::nullopt;
    return stamp;
}

// The name as a stamp keeps it: absolute and clean, links not followed.
static QString stampedName(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<FileStamp> fileStampOf(const QString& path) {
    const QString target = linkTargetOf(path);
    const QFileInfo info(target);
    // Only a regular file (a pipe would block the read) of a size the interface reads.
    if (!info.isFile() || info.size() > kMaxTextFileBytes)
        return std::nullopt;
    QFile file(target);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || !hash.addData(&file))
        return std::nullopt;
    return FileStamp{stampedName(path), target, info.size(), info.lastModified().toMSecsSinceEpoch(),
                     hash.result()};
}

bool fileChangedSince(const QString& path, const FileStamp& then) {
    if (linkTargetOf(path) != then.path)
        return stampedName(path) == then.name;
    const std::optional<FileStamp> now = fileStampOf(path);
    return !now || !now->sameFileAs(then);
}
