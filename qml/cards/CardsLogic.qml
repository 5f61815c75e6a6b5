import QtQuick
import "resolution_steps.mjs" as ResolutionSteps

// The open card, the operation guide it shows in the 3D view, the stack card's resolution and the
// creation of a stack from the editor.
QtObject {
    id: cards

    required property var app

    // Set when the new-stack question is asked with no stack: its Discard then clears the editor.
    property bool newFileClearsEditor: false
    // The editor was cleared through that Discard while the host held this matrix; the card keeps
    // the cleared editor until the host holds another one.
    property bool editorClearedByDiscard: false
    property string clearedOverHostMatrix: ""

    function toggleRibbonOverlay(action) {
        if (!action || action.enabled === false)
            return
        if (action.id === "files:new" && app.controllerReady) {
            if (!app.bypassNewFilePrompt
                    && (app.activeOverlayActionId === "files:new" || app.controller.historyStepCount > 0)) {
                newFileClearsEditor = app.controller.historyStepCount === 0
                app.newFileConfirmDialog.open()
                return
            }
            if (app.bypassNewFilePrompt && newFileClearsEditor) {
                editorClearedByDiscard = true
                clearedOverHostMatrix = app.controller.stackMatrixJson
            }
            newFileClearsEditor = false
        }
        app.bypassNewFilePrompt = false
        if (app.activeOverlayActionId === action.id) {
            closeRibbonOverlay()
            return
        }
        app.activeOverlayActionId = action.id
        app.activeOverlayAction = action
        if (action.overlayCard === "stack" && app.controllerReady) {
            app.pendingStackResolutionValue = app.controller.resolution
            loadHostMatrixUnlessEdited()
            app.initStackMatrixCells()
        }
        applyMatrixGuideForCurrentAction()
    }

    // Opening the stack card brings the host's last matrix into the editor, but never over work the
    // editor holds: unsaved edits, a restored draft and a cleared editor stay. A replacement can be
    // undone.
    function loadHostMatrixUnlessEdited() {
        if (app.editorHoldsUnsavedWork())
            return
        if (editorClearedByDiscard && app.controller.stackMatrixJson === clearedOverHostMatrix)
            return
        editorClearedByDiscard = false
        app.stackMatrixRecordReplacement(app.loadControllerMatrixIntoEditor)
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

    // resolution detents
    function displayResolutionValue() { return app.controllerReady ? app.controller.resolution : 55 }
    function resolutionStepIndexFromValue(value) { return ResolutionSteps.nearestStepIndex(value, app.stackResolutionSteps) }
    function resolutionStepValueFromIndex(index) { return ResolutionSteps.stepValue(index, app.stackResolutionSteps) }
    function resolutionStepLabelByIndex(index) { return ResolutionSteps.stepLabel(index, app.stackResolutionLabels) }
    function resolutionLabelForValue(value) { return ResolutionSteps.gridText(value) }
    function previewMaxDimForValue(value) { return ResolutionSteps.gridForValue(value).previewMaxDim }

    function applyPendingResolutionForNewStack() {
        if (app.controllerReady)
            app.controller.setResolutionForNewStack(app.pendingStackResolutionValue)
    }

    function createStackFromInspector() {
        if (!app.controllerReady || app.operationBusy)
            return
        const c = app.controller
        app.runBusyOperation(app.tr("busy.creating_stack"), function () {
            applyPendingResolutionForNewStack()
            app.initStackMatrixCells()
            const ok = c.createStackFromMatrix(
                        app.stackMatrixCols(), app.stackMatrixRows(),
                        app.stackInputMm("stackMatrixCellThicknessInput", 1.0, 0.1, 50),
                        app.stackMatrixPayloadJson(),
                        Math.round(app.stackInputMm("stackWidthInput", 40, 1, 2000)),
                        Math.round(app.stackInputMm("stackLengthInput", 200, 1, 5000)))
            if (ok) {
                app.markEditorWorkKept()
                editorClearedByDiscard = false
                c.clearStackEditorDraft()
                app.closeRibbonOverlay()
                Qt.callLater(app.resetViewerDefaultZoom)
            }
            return ok
        })
    }
}
