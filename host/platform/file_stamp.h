#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a file held when it was read or written: the name it was asked by, its final name (through
// links), size, modification time and a SHA-256 of its bytes. A file whose stamp differs was changed
// since, by whoever.
struct FileStamp {
    QString name;
    QString path;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    QByteArray sha256;

    // The same file with the same bytes, by whichever name it was asked.
    bool sameFileAs(const FileStamp& other) const {
        return path == other.path && size == other.size && modifiedMs == other.modifiedMs &&
               sha256 == other.sha256;
    }

    // Compact JSON, as the interface keeps it; nothing from a text that is no stamp.
    QString toText() const;
    static std::optional<FileStamp> fromText(const QString& text);
};

// The stamp of a regular file (or one a link leads to) of at most the size of a text file the
// interface reads; nothing for anything else or a file that cannot be read.
std::optional<FileStamp> fileStampOf(const QString& path);

// The name that the stamp was taken by holds another file or other bytes now: it leads elsewhere (a
// link swapped in or aimed anew), it is gone, or what it holds was changed or can no longer be read.
// A stamp of another name tells nothing, unless that name led to the same file.
bool fileChangedSince(const QString& path, const FileStamp& then);
