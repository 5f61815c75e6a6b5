import QtQuick

// The open card and the operation guide it shows in the 3D view.
QtObject {
    id: cards

    required property var app

    function toggleRibbonOverlay(action) {
        if (!action || action.enabled === false)
            return
        if (action.id === "files:new") {
            if (app.controllerReady && !app.bypassNewFilePrompt
                    && (app.activeOverlayActionId === "files:new" || app.controller.historyStepCount > 0)) {
                app.newFileConfirmDialog.open()
                return
            }
        }
        app.bypassNewFilePrompt = false
        if (app.activeOverlayActionId === action.id) {
            closeRibbonOverlay()
            return
        }
        app.activeOverlayAction = action
        app.activeOverlayActionId = action.id
        if (action.overlayCard === "stack" && app.controllerReady) {
            app.pendingStackResolutionValue = app.controller.resolution
            app.loadControllerMatrixIntoEditor()
        }
        applyMatrixGuideForCurrentAction()
    }

    function closeRibbonOverlay() {
        app.hideRichTip()
        clearMatrixGuide()
        app.activeOverlayActionId = ""
        app.activeOverlayAction = null
        app.pendingFeatureSeparatorIndex = -1
    }

    function clearMatrixGuide() {
        app.matrixGuideVisible = false
        app.matrixGuideMode = ""
    }

    function applyMatrixGuideForCurrentAction() {
        const card = app.activeOverlayAction ? app.activeOverlayAction.overlayCard : ""
        if (!app.controllerReady || card === "") {
            clearMatrixGuide()
            return
        }
        const c = app.controller
        if (card === "sand") {
            app.matrixGuideMode = "sand"
            app.matrixGuideSandXMm = Math.max(0, c.sandCoreX)
            app.matrixGuideSandYMm = Math.max(0, c.sandCoreY)
            app.matrixGuideVisible = true
        } else if (card === "bevel") {
            app.matrixGuideMode = "bevel"
            app.matrixGuideAxis = c.bevelAxis
            app.matrixGuideBevelSideAMm = Math.max(0.1, c.bevelSideAThicknessMm)
            app.matrixGuideBevelSideBMm = Math.max(0.1, c.bevelSideBThicknessMm)
            app.matrixGuideVisible = true
        } else {
            clearMatrixGuide()
        }
    }

    function createStackFromInspector() {
        if (!app.controllerReady || app.operationBusy)
            return
        const c = app.controller
        app.runBusyOperation(app.tr("busy.creating_stack"), function () {
            c.setResolutionForNewStack(app.pendingStackResolutionValue)
            app.initStackMatrixCells()
            const ok = c.createStackFromMatrix(
                        app.stackMatrixCols(), app.stackMatrixRows(),
                        app.parseLenBounded(app.stackMatrixCellThicknessInput, 1.0, 0.1, 50),
                        JSON.stringify(app.stackMatrixCells),
                        Math.round(app.parseLenBounded(app.stackWidthInput, 40, 1, 2000)),
                        Math.round(app.parseLenBounded(app.stackLengthInput, 200, 1, 5000)))
            if (ok) {
                app.stackEditorDirty = false
                c.clearStackEditorDraft()
                app.closeRibbonOverlay()
                Qt.callLater(app.resetViewerDefaultZoom)
            }
            return ok
        })
    }
}
