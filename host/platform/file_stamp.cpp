/*
 * Records what a path leads to: its link chain, its final target, and the target's kind, device,
 * inode, size, times and a SHA-256 of its bytes when they fit within the text-file bound. It also
 * compares two such records. fileStampOf walks the links, then stamps the target through an open
 * regular file or, failing that, through its name. toText and fromText carry a stamp through
 * compact JSON text. stampChange ranks the differences between an earlier and a later stamp into
 * one StampChange.
 */
#include "platform/file_stamp.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
#include "platform/text_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

QString FileStamp::toText() const {
    QJsonArray steps;
    for (const LinkStep& link : links)
        steps.append(QJsonObject{{QStringLiteral("name"), link.name}, {QStringLiteral("text"), link.text}});
    // Integers are written as decimal strings, because JSON numbers read back as doubles would
    // lose bits of 64-bit values.
    const QJsonObject object{{QStringLiteral("name"), name},
                             {QStringLiteral("links"), steps},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("kind"), kind},
                             {QStringLiteral("device"), QString::number(device)},
                             {QStringLiteral("inode"), QString::number(inode)},
                             {QStringLiteral("size"), QString::number(size)},
                             {QStringLiteral("modifiedMs"), QString::number(modifiedMs)},
                             {QStringLiteral("statusChangedNs"), QString::number(statusChangedNs)},
                             {QStringLiteral("sha256"), QString::fromLatin1(sha256.toHex())}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<FileStamp> FileStamp::fromText(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Each of these keys must exist; statusChangedNs may be absent and is filled in below.
    for (const char* key :
         {"name", "links", "path", "kind", "device", "inode", "size", "modifiedMs", "sha256"})
        if (!object.contains(QLatin1String(key)))
            return std::nullopt;
    FileStamp stamp;
    bool numbersOk = true;
    // Both readers fold a failed conversion into numbersOk, so one bad number rejects the stamp
    // once all fields are read.
    const auto number = [&](const char* key) {
        bool ok = false;
        const qint64 value = object.value(QLatin1String(key)).toString().toLongLong(&ok);
        numbersOk = numbersOk && ok;
        return value;
    };
    const auto unsignedNumber = [&](const char* key) {
        bool ok = false;
        const quint64 value = object.value(QLatin1String(key)).toString().toULongLong(&ok);
        numbersOk = numbersOk && ok;
        return value;
    };
    stamp.name = object.value(QStringLiteral("name")).toString();
    stamp.path = object.value(QStringLiteral("path")).toString();
    stamp.kind = object.value(QStringLiteral("kind")).toString();
    stamp.device = unsignedNumber("device");
    stamp.inode = unsignedNumber("inode");
    stamp.size = number("size");
    stamp.modifiedMs = number("modifiedMs");
    // Kept by an earlier version without it: a file of such a stamp is taken as changed, unless its
    // bytes tell.
    const bool hasChangeTime = object.contains(QStringLiteral("statusChangedNs"));
    stamp.statusChangedNs = hasChangeTime                         ? number("statusChangedNs")
                            : stamp.kind == QLatin1String("file") ? -1
                                                                  : 0;
    stamp.sha256 = QByteArray::fromHex(object.value(QStringLiteral("sha256")).toString().toLatin1());
    // A link entry without a string name and a string text rejects the whole stamp.
    for (const QJsonValue& step : object.value(QStringLiteral("links")).toArray()) {
        const QJsonObject link = step.toObject();
        if (!link.value(QStringLiteral("name")).isString() || !link.value(QStringLiteral("text")).isString())
            return std::nullopt;
        stamp.links.append(
            {link.value(QStringLiteral("name")).toString(), link.value(QStringLiteral("text")).toString()});
    }
    const bool kindOk = stamp.kind == QLatin1String("file") || stamp.kind == QLatin1String("missing") ||
                        stamp.kind == QLatin1String("other");
    // The hash must be either empty, for a file that was not hashed, or exactly 32 bytes.
    if (stamp.name.isEmpty() || stamp.path.isEmpty() || !numbersOk || !kindOk ||
        !object.value(QStringLiteral("links")).isArray() ||
        (!stamp.sha256.isEmpty() && stamp.sha256.size() != 32))
        return std::nullopt;
    return stamp;
}

// The name as a stamp keeps it: absolute and clean, links not followed.
static QString stampedName(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

#ifndef Q_OS_WIN
static void takeIdentity(const struct stat& info, FileStamp& stamp) {
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Modification time is kept in milliseconds and change time in nanoseconds: 5 s and 123456789
    // ns give 5123 ms and 5123456789 ns.
    stamp.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    stamp.statusChangedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}
#endif

// The file's identity as the open file gives it, and its bytes' hash where they are within the bound.
static void stampOpenFile(QFile& file, FileStamp& stamp) {
#ifndef Q_OS_WIN
    struct stat info {};
    // If fstat fails, the stamp keeps the identity it had and gets no hash.
    if (::fstat(file.handle(), &info) != 0)
        return;
    takeIdentity(info, stamp);
#else
    stamp.size = file.size();
    stamp.modifiedMs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
#endif
    // Taken before the bytes: a write while they are read shows in the next stamp. No further than
    // the reader would go, by the bytes that came, as a /proc file says 0 and may never end.
    if (stamp.size > kMaxTextFileBytes)
        return;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const BoundedRead read =
        readInPieces(file, kMaxTextFileBytes, [&](QByteArrayView piece) { hash.addData(piece); });
    // A read that failed or went past the bound leaves sha256 empty, as does a size over the
    // bound.
    if (read == BoundedRead::Whole)
        stamp.sha256 = hash.result();
}

FileStamp fileStampOf(const QString& path) {
    return fileStampOf(path, walkLinks(path));
}

FileStamp fileStampOf(const QString& path, const LinkWalk& walk) {
    FileStamp stamp;
    stamp.name = stampedName(path);
    stamp.links = walk.links;
    stamp.path = walk.target;
    stamp.kind = QStringLiteral("other");
    // A link loop leaves the kind as "other".
    if (walk.loop)
        return stamp;
    const QFileInfo info(walk.target);
    // exists() follows links, so a dangling link is not counted as missing: it fails isFile below
    // and stays "other".
    if (!info.exists() && !info.isSymLink()) {
        stamp.kind = QStringLiteral("missing");
        return stamp;
    }
    if (!info.isFile())
        return stamp;
    stamp.kind = QStringLiteral("file");
    // Only a regular file (a pipe would block the read), checked on the open file; one that cannot
    // be read is told by its name's identity alone.
    QFile file;
    if (openRegularFile(file, walk.target)) {
        stampOpenFile(file, stamp);
        return stamp;
    }
#ifndef Q_OS_WIN
    // stat on the name follows links and gives the target's identity, without a hash.
    struct stat named {};
    if (::stat(QFile::encodeName(walk.target).constData(), &named) == 0)
        takeIdentity(named, stamp);
#else
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
#endif
    return stamp;
}

StampChange stampChange(const FileStamp& then, const FileStamp& now) {
    // Gone needs the missing thing at the same target, or at the same name reached without links.
    // A stamp that was already missing falls through to the checks below.
    const bool nothingThere = now.kind == QLatin1String("missing") &&
                              (now.path == then.path || (now.name == then.name && now.links.isEmpty()));
    if (nothingThere && then.kind != QLatin1String("missing"))
        return StampChange::Gone;
    // This is checked before the kinds, so a path that now resolves elsewhere is not reported as a
    // different file or different bytes.
    if (now.path != then.path || (now.name == then.name && now.links != then.links))
        return StampChange::LeadsElsewhere;
    // Two missing stamps, or two other stamps, for the same target are alike; nothing more is
    // compared.
    if (now.kind == then.kind && now.kind != QLatin1String("file"))
        return StampChange::Same;
    if (now.kind != then.kind || now.device != then.device || now.inode != then.inode)
        return StampChange::OtherFile;
    // For example, the same inode and size with a new modification time gives OtherBytes, even
    // when the hash matches.
    if (now.size != then.size || now.modifiedMs != then.modifiedMs || now.sha256 != then.sha256)
        return StampChange::OtherBytes;
    // Bytes hashed alike are the same bytes. Past the bound only the change time tells a rewrite
    // whose modification time was set back.
    if (now.sha256.isEmpty() && now.statusChangedNs != then.statusChangedNs)
        return StampChange::OtherBytes;
    return StampChange::Same;
}

StampChange stampChangeSince(const QString& path, const FileStamp& then) {
    // Stamps path afresh and compares it with then, earlier stamp first.
    return stampChange(then, fileStampOf(path));
}

bool fileChangedSince(const QString& path, const FileStamp& then) {
    const FileStamp now = fileStampOf(path);
    // A stamp that shares neither the name nor the target with the current one is of another file,
    // and counts as unchanged.
    if (now.name != then.name && now.path != then.path)
        return false;
    return stampChange(then, now) != StampChange::Same;
}
