import QtQuick
import Brakmor
import "feature_rows.mjs" as FeatureRows

// A jump from the tree waits 90 ms for further clicks, so a quick second confirmation replaces the
// first, and waits while another operation runs.
Item {
    id: jumps

    required property QtObject controller
    required property BusyRunner busyRunner
    // The tree's list, which marks the current step.
    property ListView list: null
    readonly property bool controllerReady: controller !== null
    readonly property alias featureJumpDebounceTimer: debounce

    // The rows whose details are shown (row -> true).
    property var featureExpandedRows: ({})
    // The row whose separator is armed for a jump, -1 when none.
    property int pendingFeatureSeparatorIndex: -1
    // The history index waiting for the debounce, -1 when none.
    property int pendingFeatureJumpIndex: -1

    // After every history change: nothing waits any more, the tree marks the current step and an
    // armed separator past the last row is dropped.
    function showCurrentStep() {
        pendingFeatureJumpIndex = -1
        if (markCurrentStep()) {
            if (pendingFeatureSeparatorIndex >= list.count)
                pendingFeatureSeparatorIndex = -1
        } else {
            pendingFeatureSeparatorIndex = -1
        }
    }

    // The tree's current row becomes the controller's current step, scrolled to the centre; false
    // when the tree has no rows.
    function markCurrentStep() {
        const rows = list ? list.count : 0
        if (rows === 0 || !controllerReady)
            return false
        const row = Math.max(0, Math.min(rows - 1, historyIndex(controller.historyCurrentIndex)))
        list.currentIndex = row
        list.positionViewAtIndex(row, ListView.Center)
        return true
    }

    function cancelPendingSeparator() {
        if (pendingFeatureSeparatorIndex >= 0)
            pendingFeatureSeparatorIndex = -1
    }

    function historyIndex(value) { return FeatureRows.historyIndex(value) }

    function jumpToFeatureIndex(targetIndex) {
        if (!controllerReady)
            return
        const labels = controller.historyStepLabels
        const rows = labels ? labels.length : 0
        let row = Math.round(Number(targetIndex))
        if (!isFinite(row))
            row = 0
        row = Math.max(0, Math.min(row, Math.max(rows - 1, 0)))
        const target = historyIndex(row)
        if (target === controller.historyCurrentIndex) {
            jumps.pendingFeatureJumpIndex = -1
            return
        }
        jumps.pendingFeatureJumpIndex = target
        debounce.restart()
    }

    Timer {
        id: debounce
        interval: 90
        repeat: false
        onTriggered: {
            if (!jumps.controllerReady)
                return
            const target = jumps.pendingFeatureJumpIndex
            if (target < 0)
                return
            if (jumps.busyRunner.operationBusy) {
                debounce.restart()
                return
            }
            jumps.pendingFeatureJumpIndex = -1
            if (target === jumps.controller.historyCurrentIndex)
                return
            const c = jumps.controller
            jumps.busyRunner.request({ key: "busy.goto_floor", args: [target] }, function () { return c.jumpToHistoryIndex(target) }, 0)
        }
    }
}
