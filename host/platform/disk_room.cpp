/*
 * Free bytes must cover the size plus one block; an invalid storage answers true.
 */
#include "platform/disk_room.h"

#include <QStorageInfo>

bool diskHasRoomFor(const QString& folder, qint64 bytes) {
    const QStorageInfo disk(folder);
    if (!disk.isValid())
        return true;
    return disk.bytesAvailable() >= bytes + qMax(disk.blockSize(), 1);
}
