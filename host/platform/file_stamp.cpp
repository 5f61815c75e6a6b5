#include "platform/file_stamp.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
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
    stamp.name = object.value(QStringLiteral("name")).toString();
    stamp.size = object.value(QStringLiteral("size")).toString().toLongLong(&sizeOk);
    stamp.modifiedMs = object.value(QStringLiteral("modifiedMs")).toString().toLongLong(&modifiedOk);
    stamp.sha256 = QByteArray::fromHex(object.value(QStringLiteral("sha256")).toString().toLatin1());
    if (stamp.name.isEmpty() || stamp.path.isEmpty() || !sizeOk || !modifiedOk || stamp.sha256.size() != 32)
        return std::nullopt;
    return stamp;
}

// The name as a stamp keeps it: absolute and clean, links not followed.
static QString stampedName(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<FileStamp> fileStampOf(const QString& path) {
    const QString target = linkTargetOf(path);
    // Only a regular file (a pipe would block the read), checked on the open file; no further than
    // the reader would go, by the bytes that came, as a /proc file says 0 and may never end.
    QFile file;
    if (!openRegularFile(file, target) || file.size() > kMaxTextFileBytes)
        return std::nullopt;
    // Taken before the bytes: a write while they are read shows in the next stamp.
    const qint64 modifiedMs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    const BoundedRead read = readInPieces(file, kMaxTextFileBytes, [&](QByteArrayView piece) {
        hash.addData(piece);
        size += piece.size();
    });
    if (read != BoundedRead::Whole)
        return std::nullopt;
    return FileStamp{stampedName(path), target, size, modifiedMs, hash.result()};
}

bool fileChangedSince(const QString& path, const FileStamp& then) {
    if (linkTargetOf(path) != then.path)
        return stampedName(path) == then.name;
    const std::optional<FileStamp> now = fileStampOf(path);
    return !now || !now->sameFileAs(then);
}
