import QtQuick
import "feature_rows.mjs" as FeatureRows

// A jump from the tree waits 90 ms for further clicks, so a quick second confirmation replaces the
// first, and waits while another operation runs.
Item {
    id: jumps

    required property var app
    readonly property alias featureJumpDebounceTimer: debounce

    function historyIndex(value) { return FeatureRows.historyIndex(value) }

    function jumpToFeatureIndex(targetIndex) {
        if (!app.controllerReady)
            return
        const rows = app.historyStepLabelsForView().length
        let row = Math.round(Number(targetIndex))
        if (!isFinite(row))
            row = 0
        row = Math.max(0, Math.min(row, Math.max(rows - 1, 0)))
        const target = app.historyViewToEngineIndex(row)
        if (target === app.controller.historyCurrentIndex) {
            app.pendingFeatureJumpIndex = -1
            return
        }
        app.pendingFeatureJumpIndex = target
        debounce.restart()
    }

    Timer {
        id: debounce
        interval: 90
        repeat: false
        onTriggered: {
            if (!app.controllerReady)
                return
            const target = app.pendingFeatureJumpIndex
            if (target < 0)
                return
            if (app.operationBusy) {
                debounce.restart()
                return
            }
            app.pendingFeatureJumpIndex = -1
            if (target === app.controller.historyCurrentIndex)
                return
            const c = app.controller
            app.runBusyOperation(app.tr("busy.goto_floor", [target]), function () { return c.jumpToHistoryIndex(target) }, 0)
        }
    }
}
