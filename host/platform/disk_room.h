#pragma once

#include <QString>
#include <QtGlobal>

// The disk that holds folder has room for a file of this many bytes, by what the system says is free
// for this user (one block of its own besides). Asked once a write failed, to tell a full disk.
bool diskHasRoomFor(const QString& folder, qint64 bytes);
