#pragma once

#include "platform/link_walk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a name led to when it was looked at: the name it was asked by, each link on the way with its
// text, and the file it ends at (its final name, kind, device, inode, size and modification time,
// and a SHA-256 of its bytes where it is within the bound of the text files the host reads). A name
// that leads nowhere has a stamp too: its links and "missing". A stamp that differs means a change
// since, by whoever.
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
    // Empty where the bytes were not read: past the bound, or not readable.
    QByteArray sha256;

    // The same file with the same bytes, by whichever name it was asked.
    bool sameFileAs(const FileStamp& other) const {
        return path == other.path && kind == other.kind && device == other.device && inode == other.inode &&
               size == other.size && modifiedMs == other.modifiedMs && sha256 == other.sha256;
    }
    bool operator==(const FileStamp& other) const {
        return name == other.name && links == other.links && sameFileAs(other);
    }

    // Compact JSON, as the interface keeps it; nothing from a text that is no whole stamp.
    QString toText() const;
    static std::optional<FileStamp> fromText(const QString& text);
};

// What the name leads to now. Never waits on a pipe, and reads no further than the bound.
FileStamp fileStampOf(const QString& path);

// The name that the stamp was taken by holds another file or other bytes now: it leads elsewhere (a
// link swapped in or aimed anew), it is gone, or what it holds was changed or can no longer be read.
// A stamp of another name tells nothing, unless that name led to the same file.
bool fileChangedSince(const QString& path, const FileStamp& then);

// The name is the one the stamp was taken by, and leads by the same links to the same file, with
// the same bytes, or to nothing still.
bool stampStillHolds(const QString& path, const FileStamp& then);
