import QtQuick

// After a matrix load, a "tick" in the diagnostic log every 100 ms for the load window: a gap
// between two ticks shows how long the interface thread was blocked.
Timer {
    id: heartbeat

    required property var app

    interval: 100
    repeat: true
    running: app.loadTelemetryUntil > 0
    onTriggered: {
        if (Date.now() >= app.loadTelemetryUntil) {
            app.loadTelemetryUntil = 0
            return
        }
        if (app.controllerReady)
            app.controller.diagLog("tick")
    }
}
