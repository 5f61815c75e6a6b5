import QtQuick

// The tree's jump waits 90 ms for further clicks, and while an operation runs.
Item {
    id: jumps

    required property var app
    readonly property alias featureJumpDebounceTimer: debounce

    function rowCount() {
        const list = app.featureTreeList
        return list ? list.count : 0
    }

    function jumpToFeatureIndex(targetIndex) {
        let row = Math.round(Number(targetIndex))
        if (!isFinite(row))
            row = 0
        row = Math.max(0, Math.min(row, Math.max(0, rowCount() - 1)))
        if (app.controllerReady && row === app.controller.historyCurrentIndex) {
            app.pendingFeatureJumpIndex = -1
            return
        }
        app.pendingFeatureJumpIndex = row
        debounce.restart()
    }

    Timer {
        id: debounce
        interval: 90
        repeat: false
        onTriggered: {
            if (!app.controllerReady || app.pendingFeatureJumpIndex < 0)
                return
            if (app.operationBusy) {
                debounce.restart()
                return
            }
            const target = app.pendingFeatureJumpIndex
            app.pendingFeatureJumpIndex = -1
            if (target === app.controller.historyCurrentIndex)
                return
            const c = app.controller
            app.runBusyOperation(app.tr("busy.goto_floor", [target]), function () { return c.jumpToHistoryIndex(target) }, 0)
        }
    }
}
