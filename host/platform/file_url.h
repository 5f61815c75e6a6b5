#pragma once

#include <QString>
#include <QUrl>

// The file:// URL the interface loads a local file by, fully percent-encoded.
inline QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}
