/*
 * Processes events on the first call, then only after intervalMs_ has passed since the last turn.
 */
#include "documents/event_loop_turns.h"

#include <QCoreApplication>

void EventLoopTurns::turnWhenDue() {
    if (sinceLast_.isValid() && sinceLast_.elapsed() < intervalMs_)
        return;
    QCoreApplication::processEvents();
    sinceLast_.start();
}
