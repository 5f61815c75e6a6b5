#pragma once

#include <QtGlobal>

// Whether the process with this id has ended, so what it left behind may go. This process, and an
// id no process can have, count as running.
bool processHasEnded(qint64 pid);
