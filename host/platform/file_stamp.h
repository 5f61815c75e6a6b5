#pragma once

#include "platform/link_walk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a name led to when it was looked at: the name it was asked by, each link on the way with its
// text, and the file it ends at (its final name, kind, device, inode, size and modification time,
// its change time, and a SHA-256 of its bytes where it is within the bound of the text files the host
// reads). A name that leads nowhere has a stamp too: its links and "missing". A stamp that differs
// means a change since, by whoever.
struct FileStamp {
    QString name;
    QList<LinkStep> links;
    QString path;
    // "file" (a regular file), "missing", or "other" (a folder, a pipe, a device, a loop of links)
    QString kind;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    // When the file's bytes or attributes last changed, which no one can set back as the modification
    // time can be; -1 when a stamp kept from before did not hold it.
    qint64 statusChangedNs = 0;
    // Empty where the bytes were not read: past the bound, or not readable.
    QByteArray sha256;

    bool operator==(const FileStamp&) const = default;

    // Compact JSON, as the interface keeps it; nothing from a text that is no whole stamp.
    QString toText() const;
    static std::optional<FileStamp> fromText(const QString& text);
};

// What the name leads to now. Never waits on a pipe, and reads no further than the bound.
FileStamp fileStampOf(const QString& path);
// The same along a walk of path just made.
FileStamp fileStampOf(const QString& path, const LinkWalk& walk);

// What a name holds now against a stamp taken before.
enum class StampChange {
    // The same file with the same bytes, or nothing still.
    Same,
    // The same file, rewritten (or, past the bound, touched in any way), or no longer readable.
    OtherBytes,
    // Another file (or something that is no file) at the end of the same way.
    OtherFile,
    // The name's links lead to another place: a link swapped in or aimed anew, or another name.
    LeadsElsewhere,
    // The file is gone, and nothing is there.
    Gone,
};
// Compared by the file's bytes where they were hashed, else by its identity and times. A name other
// than the stamp's is compared by the file both lead to; one that leads to another place leads
// elsewhere.
StampChange stampChange(const FileStamp& then, const FileStamp& now);
StampChange stampChangeSince(const QString& path, const FileStamp& then);

// The stamp's file changed since, as the interface asks: a stamp of another name tells nothing,
// unless that name leads to the same place.
bool fileChangedSince(const QString& path, const FileStamp& then);
