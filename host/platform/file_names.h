#pragma once

#include <QByteArray>
#include <QString>

// The common file systems take names of up to 255 bytes.
inline constexpr qsizetype kFileNameMaxBytes = 255;

// name when name and reservedBytes more fit in a file name; else the name's first bytes, cut on a
// character boundary, then "~" and 8 hex digits of its FNV-1a hash, so that names made from a long
// name stay legal and still belong to it. The engine cuts its temporary names the same way.
inline QString nameWithin(const QString& name, qsizetype reservedBytes) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() + reservedBytes <= kFileNameMaxBytes)
        return name;
    quint32 hash = 2166136261u;
    for (char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const QByteArray tag = "~" + QByteArray::number(hash, 16).rightJustified(8, '0');
    qsizetype keep = kFileNameMaxBytes - reservedBytes - tag.size();
    while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80)
        --keep;
    return QString::fromUtf8(bytes.left(keep) + tag);
}
