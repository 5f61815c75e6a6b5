import QtQuick

// The window's reactions to the controller's change signals.
Connections {
    required property var app

    target: app.controller
    enabled: app.controllerReady
    ignoreUnknownSignals: true

    // The history state a save would write; any step to another one leaves the file behind.
    property int shownStepIndex: -1
    property int shownStepCount: 0

    function onStackConfigChanged() { app.syncStackInputsFromController() }

    function onHistoryChanged() {
        const c = app.controller
        if (c.historyStepCount > 0 && (c.historyCurrentIndex !== shownStepIndex || c.historyStepCount !== shownStepCount))
            app.currentMatrixFileSaved = false
        shownStepIndex = c.historyCurrentIndex
        shownStepCount = c.historyStepCount
        app.pendingFeatureJumpIndex = -1
        const list = app.featureTreeList
        const rows = list ? list.count : 0
        if (rows > 0) {
            const row = Math.max(0, Math.min(rows - 1, app.historyEngineToViewIndex(app.controller.historyCurrentIndex)))
            list.currentIndex = row
            list.positionViewAtIndex(row, ListView.Center)
            if (app.pendingFeatureSeparatorIndex >= rows)
                app.pendingFeatureSeparatorIndex = -1
        } else {
            app.pendingFeatureSeparatorIndex = -1
        }
    }

    function onResolutionChanged() { app.pendingStackResolutionValue = app.controller.resolution }

    function onCurrentDimensionsChanged() {
        if (app.matrixGuideVisible)
            app.applyMatrixGuideForCurrentAction()
    }
    function refreshGuide(mode) {
        if (app.matrixGuideVisible && app.matrixGuideMode === mode)
            app.applyMatrixGuideForCurrentAction()
    }
    function onSandCoreXChanged() { refreshGuide("sand") }
    function onSandCoreYChanged() { refreshGuide("sand") }
    function onBevelAxisChanged() { refreshGuide("bevel") }
    function onBevelSideAThicknessMmChanged() { refreshGuide("bevel") }
    function onBevelSideBThicknessMmChanged() { refreshGuide("bevel") }
}
