import QtQuick

// After a matrix load, a "tick" in the diagnostic log every 100 ms for the load window: a gap
// between two ticks shows how long the interface thread was blocked.
Timer {
    id: heartbeat

    // may be null: then the window passes without ticks
    required property var controller
    // the end of the load window (ms since the epoch), 0 when there is none
    required property real until
    signal expired()

    interval: 100
    repeat: true
    running: until > 0
    onTriggered: {
        if (Date.now() >= until) {
            expired()
            return
        }
        if (controller)
            controller.diagLog("tick")
    }
}
