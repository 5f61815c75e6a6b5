#pragma once

#include <QDateTime>
#include <QString>

// The "ts" of the log lines: local time, ISO form with milliseconds.
inline QString logTimestamp() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}
