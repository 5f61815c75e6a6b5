import QtQuick

// What the window does once it and all its children are complete. No engine operation runs here.
QtObject {
    required property var app

    function run() {
        app.syncStackInputsFromController()
        app.viewerOrthographic = app.viewerSettings.orthographic === true || app.viewerSettings.orthographic === "true"
        if (app.controllerReady) {
            app.pendingStackResolutionValue = app.controller.resolution
            const list = app.featureTreeList
            if (list && list.count > 0) {
                const row = app.historyEngineToViewIndex(app.controller.historyCurrentIndex)
                list.currentIndex = row
                list.positionViewAtIndex(row, ListView.Center)
            }
        }
        app.resetCurrentFileState()
        for (let i = 0; i < app.headerActions.length; ++i) {
            if (app.headerActions[i].id === "files:new") {
                app.toggleRibbonOverlay(app.headerActions[i])
                break
            }
        }
        if (app.controllerReady)
            app.restoreStackEditorDraftIfAny()
        app.checkForUpdate()
    }
}
