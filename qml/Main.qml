import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Brakmor
import "logic/version.mjs" as Version

// The main window: its bands, the busy runner, the shortcuts and the Escape road, and the areas that
// own the work. Each area is handed the few others it needs and tells the rest by signals, which are
// wired here; the controller, the language, the units and the tips are the module's singletons. The
// root names the areas' state and functions as aliases and one-line forwarders for those outside the
// window (the tests, the host's Escape filter); no area works through them.
ApplicationWindow {
    id: root

    // The design size where the screen's free area holds it, else that area, maximized (with no
    // window manager nobody else would fit it). At the minimum every control can still be reached.
    readonly property bool designSizeFits: Screen.desktopAvailableWidth >= 1660 && Screen.desktopAvailableHeight >= 940
    width: Math.min(1660, Screen.desktopAvailableWidth)
    height: Math.min(940, Screen.desktopAvailableHeight)
    minimumWidth: 800
    minimumHeight: 600
    visible: true
    visibility: designSizeFits ? Window.AutomaticVisibility : Window.Maximized
    title: Version.productName
    color: "#090f19"
    palette.toolTipBase: "#172433"
    palette.toolTipText: "#e7efff"
    Material.theme: Material.Dark
    Material.accent: Material.Blue

    // controller, language and units: the module's singletons. An engine handed no controller sees
    // only the bare type under the name `Controller`, no object.
    readonly property var controller: Qt.isQtObject(Controller) ? Controller : null
    readonly property bool controllerReady: controller !== null
    readonly property string appLanguage: Language.code
    readonly property string appUnits: Units.system
    readonly property string softwareVersion: controllerReady ? controller.softwareVersion : Version.release
    readonly property string devVersion: controllerReady ? controller.devVersion : Version.development
    readonly property bool releaseBuild: controllerReady ? controller.releaseBuild : false
    readonly property string displayVersion: releaseBuild ? softwareVersion : devVersion

    // theme
    readonly property color panelBg: Theme.panelBg
    readonly property color panelStroke: Theme.panelStroke
    readonly property color textPrimary: Theme.textPrimary
    readonly property color textSecondary: Theme.textSecondary
    readonly property color overlaySurface: Theme.overlaySurface
    readonly property color overlayBorder: Theme.overlayBorder
    readonly property int featurePanelWidth: Theme.featurePanelWidth
    readonly property alias headerActions: cards.headerActions

    // busy runner and Escape
    property alias operationBusy: busyRunner.operationBusy
    property alias operationBusyLabel: busyRunner.operationBusyLabel
    property alias operationBusyMinVisibleMs: busyRunner.operationBusyMinVisibleMs
    property alias pendingBusyOperationFn: busyRunner.pendingBusyOperationFn
    property alias operationBusyStartedAtMs: busyRunner.operationBusyStartedAtMs
    property alias escapePulse: keyboard.escapePulse
    property alias escapeActionDebounce: keyboard.escapeActionDebounce

    // cards and guides
    property alias activeOverlayAction: cards.activeOverlayAction
    property alias activeOverlayActionId: cards.activeOverlayActionId
    readonly property alias stackResolutionSteps: cards.stackResolutionSteps
    readonly property alias stackResolutionLabels: cards.stackResolutionLabels
    readonly property var inspectorOverlayLoader: leftPanel.cardHost.inspectorOverlayLoader
    property alias matrixGuideVisible: cards.matrixGuideVisible
    property alias matrixGuideMode: cards.matrixGuideMode
    property alias matrixGuideAxis: cards.matrixGuideAxis
    property alias matrixGuideSandXMm: cards.matrixGuideSandXMm
    property alias matrixGuideSandYMm: cards.matrixGuideSandYMm
    property alias matrixGuideBevelSideAMm: cards.matrixGuideBevelSideAMm
    property alias matrixGuideBevelSideBMm: cards.matrixGuideBevelSideBMm

    // feature tree
    property alias featureExpandedRows: featureJumps.featureExpandedRows
    property alias pendingFeatureSeparatorIndex: featureJumps.pendingFeatureSeparatorIndex
    property alias pendingFeatureJumpIndex: featureJumps.pendingFeatureJumpIndex
    readonly property var featureTreeList: leftPanel.featureTreeList

    // stack editor
    property alias pendingStackResolutionValue: cards.pendingStackResolutionValue
    property alias stackWidthInput: editor.stackWidthInput
    property alias stackLengthInput: editor.stackLengthInput
    property alias stackMatrixCellThicknessInput: editor.stackMatrixCellThicknessInput
    property alias stackMatrixColsInput: editor.stackMatrixColsInput
    property alias stackMatrixRowsInput: editor.stackMatrixRowsInput
    property alias stackMatrixCells: editor.stackMatrixCells
    property alias stackMatrixEditTick: editor.stackMatrixEditTick
    property alias stackEditorDirty: editor.stackEditorDirty
    property alias stackClearConfirm: editor.stackClearConfirm
    property alias stackMatrixActiveMaterial: editor.stackMatrixActiveMaterial
    property alias stackMatrixTool: editor.stackMatrixTool
    property alias stackMatrixBrushSize: editor.stackMatrixBrushSize
    property alias stackMatrixPatternInput: editor.stackMatrixPatternInput
    property alias stackMatrixUndoStack: editor.stackMatrixUndoStack
    property alias stackMatrixRedoStack: editor.stackMatrixRedoStack
    property alias stackMatrixMoveArea: editor.stackMatrixMoveArea
    property alias stackMatrixBrushLast: editor.stackMatrixBrushLast
    property alias stackMatrixDragStart: editor.stackMatrixDragStart
    property alias stackMatrixDragCurrent: editor.stackMatrixDragCurrent
    property alias stackMatrixMoveDragStart: editor.stackMatrixMoveDragStart
    readonly property var layerPaletteModel: editor.layerPaletteModel
    readonly property var stackMatrixEditorScreen: viewport.stackMatrixEditorScreen
    readonly property var matrixEditorCanvas: viewport.matrixEditorCanvas

    // viewer
    property alias viewerOrthographic: viewport.viewerOrthographic
    property alias showReferencePlanes: viewport.showReferencePlanes
    readonly property bool showAxes: true
    readonly property var viewerLoader: viewport.viewerLoader

    // documents
    property alias currentMatrixFileName: documentFlows.currentMatrixFileName
    property alias currentMatrixFileSaved: documentFlows.currentMatrixFileSaved
    property alias bypassNewFilePrompt: documentFlows.bypassNewFilePrompt
    property alias newFilePendingAfterSave: documentFlows.newFilePendingAfterSave
    property alias pendingAppExitAfterSave: documentFlows.pendingAppExitAfterSave
    property alias dialogClosedT: documentFlows.dialogClosedT
    property alias _openDialogRequestedMs: documentFlows._openDialogRequestedMs
    property alias loadTelemetryUntil: documentFlows.loadTelemetryUntil
    property alias pendingRebuildPath: documentFlows.pendingRebuildPath
    property alias pendingRebuildStack: documentFlows.pendingRebuildStack
    readonly property var newFileConfirmDialog: documentFlows.newFileConfirmDialog
    readonly property var exitAppConfirmDialog: documentFlows.exitAppConfirmDialog
    readonly property var openFileConfirmDialog: documentFlows.openFileConfirmDialog
    readonly property var replaceFileConfirmDialog: documentFlows.replaceFileConfirmDialog
    readonly property var saveMatrixDialog: documentFlows.saveMatrixDialog
    readonly property var openMatrixDialog: documentFlows.openMatrixDialog
    readonly property var rebuildFeatureTreeDialog: documentFlows.rebuildDialog
    readonly property var keptDraftDialog: documentFlows.keptDraftDialog
    readonly property var loadDiagTickTimer: documentFlows.loadDiagTickTimer

    // worksheet and update check
    property alias pendingWorksheetPdf: worksheetFlow.pendingWorksheetPdf
    property alias worksheetNotice: notice.worksheetNotice
    property alias worksheetNoticeVisible: notice.worksheetNoticeVisible
    property alias worksheetStackSource: worksheetFlow.worksheetStackSource
    readonly property var saveWorksheetDialog: worksheetFlow.saveWorksheetDialog
    readonly property var replaceWorksheetDialog: worksheetFlow.replaceWorksheetDialog
    readonly property var worksheetNoticeTimer: notice.timer
    property alias updateAvailableVersion: updateCheck.updateAvailableVersion
    property alias updateDownloadUrl: updateCheck.updateDownloadUrl
    property alias updateMessage: updateCheck.updateMessage
    readonly property var updateMessageDialog: updateCheck.updateMessageDialog

    // help
    property alias helpModalVisible: helpLayer.helpModalVisible
    property alias helpModalTitleKey: helpLayer.helpModalTitleKey
    property alias helpModalBodyKey: helpLayer.helpModalBodyKey
    property alias richTipAnchor: helpLayer.richTipAnchor
    readonly property var helpDialog: helpLayer.helpDialog
    readonly property var helpDialogLoader: helpLayer.helpDialogLoader
    readonly property var helpModalLayer: helpLayer.helpModalLayer
    readonly property var richTip: helpLayer.richTip
    readonly property var richTipTimer: helpLayer.richTipTimer
    readonly property var helpButton: ribbonBar.helpButton

    // language, units and numbers
    function tr(key, args) { return Language.tr(key, args) }
    function isImperial() { return Units.imperial }
    function mmToLen(mm) { return Units.mmToLen(mm) }
    function lenToMm(v) { return Units.lenToMm(v) }
    function lenSuffix() { return Units.lenSuffix() }
    function fmtLen(mm, d) { return Units.fmtLen(mm, d) }
    function fmtLenInput(mm, metricDec, unit) { return Units.fmtLenInput(mm, metricDec, unit) }
    function fmtVol(mm3) { return Units.fmtVol(mm3) }
    function parseLocaleNumberSafe(text) { return Units.parseLocaleNumber(text) }
    function parseBoundedNumber(text, fallback, minValue, maxValue) { return Units.parseBoundedNumber(text, fallback, minValue, maxValue) }
    function parseLenBounded(text, fallback, minValue, maxValue) { return Units.parseLenBounded(text, fallback, minValue, maxValue) }
    function parseBoundedInt(text, fallback, minValue, maxValue) { return Units.parseBoundedInt(text, fallback, minValue, maxValue) }

    // busy runner
    function runBusyOperation(label, workFn, minVisibleMs) { busyRunner.request(label, workFn, minVisibleMs) }
    function finishBusyOperation() { busyRunner.finish() }
    readonly property var busyOperationRunTimer: busyRunner.busyOperationRunTimer
    readonly property var busyOperationHideTimer: busyRunner.busyOperationHideTimer

    // shortcuts and Escape
    function canUseViewerHotkeys() { return keyboard.canUseViewerHotkeys() }
    function handleEscapeAction() { keyboard.handleEscapeAction() }
    function modalPopupOpen() { return keyboard.modalPopupOpen() }
    onEscapePulseChanged: handleEscapeAction()

    // cards and guides
    function toggleRibbonOverlay(action) { cards.toggleRibbonOverlay(action) }
    function closeRibbonOverlay() { cards.closeRibbonOverlay() }
    function clearMatrixGuide() { cards.clearMatrixGuide() }
    function applyMatrixGuideForCurrentAction() { cards.applyMatrixGuideForCurrentAction() }
    function createStackFromInspector() { cards.createStackFromInspector() }
    function overlayCardComponent(card) { return leftPanel.cardHost.overlayCardComponent(card) }
    function displayResolutionValue() { return cards.displayResolutionValue() }
    function resolutionStepIndexFromValue(value) { return cards.resolutionStepIndexFromValue(value) }
    function resolutionStepValueFromIndex(index) { return cards.resolutionStepValueFromIndex(index) }
    function resolutionStepLabelByIndex(index) { return cards.resolutionStepLabelByIndex(index) }
    function resolutionLabelForValue(value) { return cards.resolutionLabelForValue(value) }
    function previewMaxDimForValue(value) { return cards.previewMaxDimForValue(value) }
    function applyPendingResolutionForNewStack() { cards.applyPendingResolutionForNewStack() }

    // feature tree
    // A press on a band or the view, or a tap on empty window space: the tree disarms its separator.
    function cancelPendingFeatureSeparator() { featureJumps.cancelPendingSeparator() }
    function historyViewToEngineIndex(viewIndex) { return featureJumps.historyIndex(viewIndex) }
    function historyEngineToViewIndex(engineIndex) { return featureJumps.historyIndex(engineIndex) }
    function historyStepLabelsForView() { return leftPanel.featureTree.historyStepLabelsForView() }
    function featureStepDetails(rowIndex) { return leftPanel.featureTree.featureStepDetails(rowIndex) }
    function isFeatureExpanded(rowIndex) { return leftPanel.featureTree.isFeatureExpanded(rowIndex) }
    function setFeatureExpanded(rowIndex, expandedValue) { leftPanel.featureTree.setFeatureExpanded(rowIndex, expandedValue) }
    function toggleFeatureExpanded(rowIndex) { leftPanel.featureTree.toggleFeatureExpanded(rowIndex) }
    function jumpToFeatureIndex(targetIndex) { featureJumps.jumpToFeatureIndex(targetIndex) }
    readonly property var featureJumpDebounceTimer: featureJumps.featureJumpDebounceTimer

    // stack editor
    readonly property var stackEditorDraftTimer: editor.draftTimer
    function stackMatrixCols() { return editor.stackMatrixCols() }
    function stackMatrixRows() { return editor.stackMatrixRows() }
    function initStackMatrixCells() { editor.initStackMatrixCells() }
    function syncStackInputsFromController() { editor.syncStackInputsFromController() }
    function restoreStackEditorDraftIfAny() { editor.restoreStackEditorDraftIfAny() }
    function persistStackEditorDraft() { editor.persistStackEditorDraft() }
    function resetStackEditorToDefaults() { editor.resetStackEditorToDefaults() }
    function stackMatrixUndo() { editor.stackMatrixUndo() }
    function stackMatrixRedo() { editor.stackMatrixRedo() }
    function restoreStackMatrixFromController() { editor.restoreStackMatrixFromController() }
    function setStackLengthInput(name, mm, metricDec, unit) { editor.setLengthInput(name, mm, metricDec, unit) }
    function stackInputMm(name, fallback, minValue, maxValue) { return editor.lengthInputMm(name, fallback, minValue, maxValue) }
    function editorHoldsUnsavedWork() { return editor.holdsUnsavedWork() }
    function stackMatrixResizeMatrix(cells, oldCols, oldRows, newCols, newRows) { return editor.stackMatrixResizeMatrix(cells, oldCols, oldRows, newCols, newRows) }
    function stackMatrixEditCount(isColumns, text) { editor.stackMatrixEditCount(isColumns, text) }
    function stackMatrixFinishCountEdit(isColumns) { return editor.finishCountEdit(isColumns) }
    function stackMatrixPayloadJson() { return editor.stackMatrixPayloadJson() }
    function stackMatrixCellColor(materialId) { return editor.stackMatrixCellColor(materialId) }
    function stackMatrixCellLuminance(materialId) { return editor.stackMatrixCellLuminance(materialId) }
    function stackMatrixDominantCell(q) { return editor.stackMatrixDominantCell(q) }
    function stackMatrixSnapshot() { return editor.stackMatrixSnapshot() }
    function stackMatrixApplyCells(cells) { editor.stackMatrixApplyCells(cells) }
    function stackMatrixPushUndo() { editor.stackMatrixPushUndo() }
    function beginStackMatrixEdit(copy) { editor.beginEdit(copy) }
    function endStackMatrixEdit() { editor.endEdit() }
    function stackMatrixEnlarge2x() { editor.stackMatrixEnlarge2x() }
    function stackMatrixShrink2x() { editor.stackMatrixShrink2x() }
    function stackMatrixBrushLine(fromIdx, toIdx) { editor.stackMatrixBrushLine(fromIdx, toIdx) }
    function stackMatrixPaintRect(c0, c1) { editor.stackMatrixPaintRect(c0, c1) }
    function stackMatrixPaintCircle(c0, c1) { editor.stackMatrixPaintCircle(c0, c1) }
    function stackMatrixSelectMoveArea(c0, c1) { editor.stackMatrixSelectMoveArea(c0, c1) }
    function stackMatrixMoveSelected(fromCell, toCell) { editor.stackMatrixMoveSelected(fromCell, toCell) }
    function stackMatrixCopySelected(fromCell, toCell) { editor.stackMatrixCopySelected(fromCell, toCell) }
    function stackMatrixMirrorArea(dir) { editor.stackMatrixMirrorArea(dir) }
    function stackMatrixRotateArea() { editor.stackMatrixRotateArea() }
    function stackMatrixPaintRow(y) { editor.stackMatrixPaintRow(y) }
    function stackMatrixPaintCol(x) { editor.stackMatrixPaintCol(x) }
    function stackMatrixPatternMaterialIds() { return editor.stackMatrixPatternMaterialIds() }
    function stackMatrixPaintPatternRow(cx, cy, ids) { editor.stackMatrixPaintPatternRow(cx, cy, ids) }
    function stackMatrixPaintPatternCol(cx, cy, ids) { editor.stackMatrixPaintPatternCol(cx, cy, ids) }
    function stackMatrixFill(startIndex) { editor.stackMatrixFill(startIndex) }

    // viewer
    function alignViewerAxis(axisCode) { viewport.alignViewerAxis(axisCode) }
    function resetViewerDefaultZoom() { viewport.resetViewerDefaultZoom() }
    function toggleReferencePlanes() { viewport.toggleReferencePlanes() }
    onViewerOrthographicChanged: viewerSettingsStore.orthographic = viewerOrthographic

    // documents
    function hasActiveStackState() { return controllerReady && controller.historyStepCount > 0 }
    function matrixFileNameFromPath(path) { return documentFlows.matrixFileNameFromPath(path) }
    function resetCurrentFileState() { documentFlows.resetCurrentFileState() }
    function openSaveMatrixDialog() { return documentFlows.openSaveMatrixDialog() }
    function discardCurrentStackForNewFile() { return documentFlows.discardCurrentStackForNewFile() }
    function openNewFileOverlayWithoutPrompt() { documentFlows.openNewFileOverlayWithoutPrompt() }
    function loadMatrixFromStackObject(stack) { documentFlows.loadMatrixFromStackObject(stack) }
    function replayPendingRebuild() { documentFlows.replayPendingRebuild() }
    onStackMatrixColsInputChanged: documentFlows.noteEditorChange()
    onStackMatrixRowsInputChanged: documentFlows.noteEditorChange()
    onStackMatrixCellThicknessInputChanged: documentFlows.noteEditorChange()
    onStackWidthInputChanged: documentFlows.noteEditorChange()
    onStackLengthInputChanged: documentFlows.noteEditorChange()
    onStackMatrixCellsChanged: documentFlows.noteEditorChange()
    onClosing: function (close) { documentFlows.handleClosing(close) }

    // worksheet and update check
    function generateWorksheetPdf() { worksheetFlow.generateWorksheetPdf() }
    function showWorksheetNotice(message) { worksheetFlow.showWorksheetNotice(message) }
    function showFailureNotice(message) { notice.showFailure(message) }
    function collectWorksheetData() { return worksheetFlow.collectWorksheetData() }
    function buildWorksheetPdf(data) { return worksheetFlow.buildWorksheetPdf(data) }
    function checkForUpdate() { updateCheck.checkForUpdate() }
    function versionLessThan(a, b) { return updateCheck.versionLessThan(a, b) }

    // help
    function openHelpDialog() { helpLayer.openHelpDialog() }
    function openHelp(topic) { helpLayer.openHelp(topic) }
    function showRichTip(tipKey, anchor, width) { helpLayer.showRichTip(tipKey, anchor, width) }
    function hideRichTip() { helpLayer.hideRichTip() }
    function tooltipVisible(v) { return helpLayer.tooltipVisible(v) }

    StoredSettings {
        id: viewerSettingsStore
        category: "viewer"
        property bool orthographic: boolValue("orthographic", false)
        property string dismissedUpdateVersion: textValue("dismissedUpdateVersion", "")
        onOrthographicChanged: setValue("orthographic", orthographic)
        onDismissedUpdateVersionChanged: setValue("dismissedUpdateVersion", dismissedUpdateVersion)
    }
    property alias viewerSettings: viewerSettingsStore

    BusyRunner { id: busyRunner; notice: notice; onCloseCardRequested: cards.closeRibbonOverlay() }
    EscapeStack { id: escapeStack }
    FocusReturn { escapeStack: escapeStack; cards: cards; ribbon: ribbonBar }
    KeyboardShortcuts {
        id: keyboard
        escapeStack: escapeStack
        busyRunner: busyRunner
        viewport: viewport
        cards: cards
        editor: editor
        featureJumps: featureJumps
    }
    CardsLogic {
        id: cards
        controller: root.controller
        editor: editor
        busyRunner: busyRunner
        bypassNewFilePrompt: documentFlows.bypassNewFilePrompt
        onNewStackQuestionNeeded: documentFlows.askNewFileQuestion()
        onPromptBypassUsed: documentFlows.dropPromptBypass()
        onCardClosed: featureJumps.cancelPendingSeparator()
        onStackCreated: Qt.callLater(viewport.resetViewerDefaultZoom)
    }
    FeatureJumps {
        id: featureJumps
        controller: root.controller
        busyRunner: busyRunner
        list: leftPanel.featureTreeList
    }
    EditorLogic {
        id: editor
        controller: root.controller
        units: root.appUnits
        onDocumentChanged: documentFlows.markUnsaved()
    }
    ControllerSignals { editor: editor; documents: documentFlows; cards: cards; featureJumps: featureJumps; startup: startup }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#0a1321" }
            GradientStop { position: 1.0; color: "#080e17" }
        }
    }

    TapHandler {
        id: globalTapToCancelSeparator
        objectName: "globalTapToCancelSeparator"
        acceptedButtons: Qt.LeftButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.cancelPendingFeatureSeparator()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HeaderBar { id: headerBar; updateCheck: updateCheck; editor: editor; onSeparatorDisarmRequested: root.cancelPendingFeatureSeparator(); Layout.fillWidth: true; Layout.preferredHeight: 58 }
        RibbonBar { id: ribbonBar; cards: cards; worksheet: worksheetFlow; help: helpLayer; onSeparatorDisarmRequested: root.cancelPendingFeatureSeparator(); Layout.fillWidth: true; Layout.preferredHeight: 88 }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            LeftPanel {
                id: leftPanel
                editor: editor
                busyRunner: busyRunner
                cards: cards
                featureJumps: featureJumps
                documents: documentFlows
                Layout.preferredWidth: root.featurePanelWidth
                Layout.fillHeight: true
                Layout.leftMargin: 10
                Layout.topMargin: 10
                Layout.bottomMargin: 10
            }
            ViewportArea {
                id: viewport
                editor: editor
                cards: cards
                busyRunner: busyRunner
                documents: documentFlows
                showAxes: root.showAxes
                onSeparatorDisarmRequested: root.cancelPendingFeatureSeparator()
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.rightMargin: 10
                Layout.topMargin: 10
                Layout.bottomMargin: 10
            }
        }

        StatusBar { id: statusBar; documents: documentFlows; displayVersion: root.displayVersion; onSeparatorDisarmRequested: root.cancelPendingFeatureSeparator(); Layout.fillWidth: true; Layout.preferredHeight: 32 }
    }
    readonly property var viewportArea: viewport

    DocumentFlows {
        id: documentFlows
        editor: editor
        notice: notice
        cards: cards
        busyRunner: busyRunner
        escapeStack: escapeStack
        onCloseRequested: root.close()
        onViewReset: viewport.resetViewerDefaultZoom()
    }
    WorksheetFlow { id: worksheetFlow; documents: documentFlows; editor: editor; notice: notice; escapeStack: escapeStack; softwareVersion: root.softwareVersion; anchors.fill: parent }
    NoticeBanner { id: notice; anchors.fill: parent; centerY: 58 + 44 }
    UpdateCheck { id: updateCheck; viewerSettings: viewerSettingsStore; escapeStack: escapeStack; softwareVersion: root.softwareVersion }
    HelpLayer { id: helpLayer; contentItem: root.contentItem; escapeStack: escapeStack; displayVersion: root.displayVersion; notice: notice; anchors.fill: parent }

    Startup {
        id: startup
        editor: editor
        cards: cards
        viewport: viewport
        viewerSettings: viewerSettingsStore
        documents: documentFlows
        updateCheck: updateCheck
        featureJumps: featureJumps
        notice: notice
    }
    FieldEditEnder {}

    // With no window manager nobody gives the window the keyboard: it asks for it when first shown.
    Component.onCompleted: {
        startup.run()
        requestActivate()
    }
}
