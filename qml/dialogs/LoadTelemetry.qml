import QtQuick

// How long opening a matrix takes, for the console and the diagnostic log: the open dialog's request,
// appearance and closing, the reading of the chosen file, and the load window during which the
// heartbeat ticks and the editor canvases time their paints.
Item {
    id: telemetry

    // may be null: then nothing goes to the diagnostic log
    required property var controller

    // when the open dialog last closed (ms since the epoch); the canvases' paint timings start here
    property real dialogClosedT: 0
    // when the open dialog was asked for; 0 when no request waits for the dialog to show
    property real _openDialogRequestedMs: 0
    // the end of the load window (ms since the epoch), 0 when there is none
    property real loadTelemetryUntil: 0
    readonly property alias heartbeat: heartbeat

    function diag(line) {
        if (controller)
            controller.diagLog(line)
    }

    function noteOpenRequested(folder) {
        _openDialogRequestedMs = Date.now()
        console.log("[Open] dialog request t=" + _openDialogRequestedMs + " folder=" + folder)
    }

    function noteOpenDialogVisible(visible) {
        const now = Date.now()
        if (!visible) {
            dialogClosedT = now
            console.log("[Open] dialog closed at t=" + now)
        } else if (_openDialogRequestedMs > 0) {
            console.log("[Open] dialog visible after " + (now - _openDialogRequestedMs) + "ms")
            _openDialogRequestedMs = 0
        }
    }

    function noteOpenDialogFolder(folder) {
        const requested = _openDialogRequestedMs
        if (requested <= 0)
            return
        const now = Date.now()
        console.log("[Open] dialog folder=" + folder + " t=" + now + " (" + (now - requested) + "ms desde request)")
        _openDialogRequestedMs = 0
    }

    // A chosen file is read: begin, then parsed once its text is classified, then end once the editor
    // holds it.
    function beginRead() {
        diag("onAccepted start")
        return { started: Date.now(), parsed: 0 }
    }
    function noteParsed(read) {
        read.parsed = Date.now()
    }
    function endRead(read) {
        const done = Date.now()
        console.log("[Open] parse=" + (read.parsed - read.started) + "ms state=" + (done - read.parsed)
                    + "ms total=" + (done - read.started) + "ms")
        diag("onAccepted end elapsed=" + (done - read.started) + "ms")
    }

    // Each matrix load opens the window, or moves its end.
    function openLoadWindow() {
        loadTelemetryUntil = Date.now() + 15000
    }

    LoadHeartbeat {
        id: heartbeat
        objectName: "loadDiagTickTimer"
        controller: telemetry.controller
        until: telemetry.loadTelemetryUntil
        onExpired: telemetry.loadTelemetryUntil = 0
    }
}
