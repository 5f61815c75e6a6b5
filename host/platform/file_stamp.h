#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a file held when it was read or written: its final name (through links), size, modification
// time and a SHA-256 of its bytes. A file whose stamp differs was changed since, by whoever.
struct FileStamp {
    QString path;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    QByteArray sha256;

    bool operator==(const FileStamp&) const = default;

    // Compact JSON, as the interface keeps it; nothing from a text that is no stamp.
    QString toText() const;
    static std::optional<FileStamp> fromText(const QString& text);
};

// The stamp of a regular file (or one a link leads to) of at most the size of a text file the
// interface reads; nothing for anything else or a file that cannot be read.
std::optional<FileStamp> fileStampOf(const QString& path);
