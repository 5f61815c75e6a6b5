import QtQuick
import Brakmor

// One operation at a time under the busy badge: the request returns to the event loop so the badge
// is drawn, the work runs from a 1 ms timer, and the busy state lasts at least the minimum time
// counted from the request.
Item {
    id: runner

    // A work that told its own failure is seen here by the notice's count.
    required property NoticeBanner notice

    property bool operationBusy: false
    // The run's label as asked for: a text, or { key, args } to be said in the language shown.
    property var operationBusyLabelAsked: null
    readonly property string operationBusyLabel: labelText(operationBusyLabelAsked)
    property int operationBusyMinVisibleMs: 220
    property var pendingBusyOperationFn: null
    // What follows the run once it is over and its card closed (a save's next step); null for none.
    property var pendingAfterRunFn: null
    property real operationBusyStartedAtMs: 0
    readonly property alias busyOperationRunTimer: runTimer
    readonly property alias busyOperationHideTimer: hideTimer
    // A work that reports failure (returns false) leaves its card open, so the smith sees that
    // nothing happened and can change the values, and the window's notice tells why.
    property bool keepCardAfterRun: false

    // The run is over and its card may close (not after a failure).
    signal closeCardRequested()

    function tellFailure(label, noticesBefore) {
        // A work that told its own failure keeps its more precise notice.
        if (notice.noticeSerial !== noticesBefore)
            return
        notice.showFailure(Language.tr("notice.operation_failed", [label, notice.failureReason()]))
    }

    function labelText(label) {
        if (label === undefined || label === null)
            return ""
        if (typeof label === "object" && typeof label.key === "string")
            return Language.tr(label.key, label.args)
        return String(label)
    }

    // A request that finds another run under way is not made, and the notice says so; the run's own
    // operation asked again (a second click on its button) goes quietly, unless the caller asks to be
    // told always (a second save names another file).
    function refuse(label, toldAlways) {
        const text = labelText(label)
        if (text === operationBusyLabel && toldAlways !== true)
            return
        notice.showFailure(Language.tr("notice.operation_failed", [text, Language.tr("error.engine_busy")]))
    }

    // True when a run may start now; a request that may not is told (refuse).
    function admits(label, toldAlways) {
        if (!operationBusy && pendingBusyOperationFn === null)
            return true
        refuse(label, toldAlways)
        return false
    }

    function minimumFrom(value) {
        if (value === undefined || value === null || (typeof value === "string" && value.trim() === ""))
            return 220
        const v = Number(value)
        return isFinite(v) ? Math.max(0, Math.round(v)) : 220
    }

    // afterRunFn, when given, runs once the run is over and the card closed, whatever the work returned.
    // label: a text, or { key, args } for a label that follows a change of language.
    function request(label, workFn, minVisibleMs, afterRunFn) {
        if (!admits(label))
            return
        pendingAfterRunFn = typeof afterRunFn === "function" ? afterRunFn : null
        operationBusy = true
        operationBusyLabelAsked = label === undefined ? null : label
        operationBusyMinVisibleMs = minimumFrom(minVisibleMs)
        operationBusyStartedAtMs = Date.now()
        pendingBusyOperationFn = workFn
        keepCardAfterRun = false
        runTimer.start()
    }

    function finish() {
        hideTimer.stop()
        const keepCard = keepCardAfterRun
        keepCardAfterRun = false
        operationBusy = false
        operationBusyLabelAsked = null
        operationBusyMinVisibleMs = 220
        if (!keepCard)
            Qt.callLater(runner.closeCardRequested)
        const after = pendingAfterRunFn
        pendingAfterRunFn = null
        if (after !== null)
            Qt.callLater(after)
    }

    function endRun() {
        const remaining = Math.max(0, operationBusyMinVisibleMs - (Date.now() - operationBusyStartedAtMs))
        if (remaining > 0) {
            hideTimer.interval = remaining
            hideTimer.start()
        } else {
            finish()
        }
    }

    Timer {
        id: runTimer
        interval: 1
        repeat: false
        onTriggered: {
            const work = runner.pendingBusyOperationFn
            runner.pendingBusyOperationFn = null
            if (typeof work !== "function") {
                runner.finish()
                return
            }
            const label = runner.operationBusyLabel
            const noticesBefore = runner.notice.noticeSerial
            try {
                runner.keepCardAfterRun = work() === false
                if (runner.keepCardAfterRun)
                    runner.tellFailure(label, noticesBefore)
            } finally {
                runner.endRun()
            }
        }
    }

    // A timer may fire a little early (its clock is the animation's, not the wall's): the minimum is
    // read again from the wall clock when it fires.
    Timer {
        id: hideTimer
        repeat: false
        onTriggered: runner.endRun()
    }
}
