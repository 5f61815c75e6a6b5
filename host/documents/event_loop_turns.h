#pragma once

#include <QElapsedTimer>

// Lets the event loop turn now and then during a long call on the GUI thread, so the window draws and
// answers: at once the first time, then at most once every interval, since a turn may draw a frame.
class EventLoopTurns {
  public:
    explicit EventLoopTurns(int intervalMs = 40) : intervalMs_(intervalMs) {}

    void turnWhenDue();

  private:
    int intervalMs_;
    QElapsedTimer sinceLast_;
};
