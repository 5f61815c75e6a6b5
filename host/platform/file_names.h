#pragma once

#include <QByteArray>
#include <QString>

#include <files/staged_names.h>

// The common file systems take names of up to 255 bytes.
inline constexpr qsizetype kFileNameMaxBytes = qsizetype(brakmor::files::file_name_max_bytes);

// name when name and reservedBytes more fit in a file name; else the name's first bytes, cut on a
// character boundary, then "~" and 8 hex digits of its hash, so that names made from a long name
// stay legal and still belong to it (the files layer's rule, which its staged names follow).
inline QString nameWithin(const QString& name, qsizetype reservedBytes) {
    return QString::fromStdString(brakmor::files::name_within(name.toStdString(), size_t(reservedBytes)));
}
