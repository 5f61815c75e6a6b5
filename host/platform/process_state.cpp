/*
 * Asks the files layer whether a process ended, refusing non-positive ids and this process's own.
 */
#include "platform/process_state.h"

#include <files/process_ended.h>

#include <QCoreApplication>

bool processHasEnded(qint64 pid) {
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return brakmor::files::process_has_ended(static_cast<unsigned long>(pid));
}
