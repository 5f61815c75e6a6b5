import QtQuick
import Brakmor
import "resolution_steps.mjs" as ResolutionSteps

// The open card, the operation guide it shows in the 3D view, the stack card's resolution and the
// creation of a stack from the editor.
QtObject {
    id: cards

    required property QtObject controller
    required property EditorLogic editor
    // the runner a stack's creation goes through
    required property BusyRunner busyRunner
    // The documents' one-shot flag, handed by the window: the next new-stack request goes ahead
    // without asking.
    property bool bypassNewFilePrompt: false
    readonly property bool controllerReady: controller !== null

    // The ribbon's actions; each but the worksheet opens its card.
    readonly property var headerActions: [
        { id: "files:new", titleKey: "action.new.title", subtitleKey: "action.new.subtitle", tipKey: "tip.action.new", enabled: true, overlayCard: "stack" },
        { id: "deform:twist", titleKey: "action.twist.title", subtitleKey: "action.twist.subtitle", tipKey: "tip.action.twist", enabled: true, overlayCard: "twist" },
        { id: "machining:sand", titleKey: "action.sand.title", subtitleKey: "action.sand.subtitle", tipKey: "tip.action.sand", enabled: true, overlayCard: "sand" },
        { id: "machining:bevel", titleKey: "action.bevel.title", subtitleKey: "action.bevel.subtitle", tipKey: "tip.action.bevel", enabled: true, overlayCard: "bevel" },
        { id: "worksheet", titleKey: "action.worksheet.title", subtitleKey: "action.worksheet.subtitle", tipKey: "tip.action.worksheet", enabled: true, overlayCard: "worksheet" }
    ]

    // A new stack asked for over a stack or a card already open: the documents ask first.
    signal newStackQuestionNeeded()
    // The one-shot bypass was used up.
    signal promptBypassUsed()
    // A card opened, in place of the one open before, if any.
    signal cardOpened()
    // The open card closed: the tree's armed separator goes too.
    signal cardClosed()
    // A stack was made from the editor: the view frames it.
    signal stackCreated()

    // The headerActions entry whose card is open (the entry itself), or null.
    property var activeOverlayAction: null
    property string activeOverlayActionId: ""

    // The guide, handed whole to the view; its fields under the names the cards use.
    readonly property OperationGuide guide: OperationGuide { id: guideState }
    property alias matrixGuideVisible: guideState.visible
    property alias matrixGuideMode: guideState.mode
    property alias matrixGuideAxis: guideState.axis
    property alias matrixGuideSandXMm: guideState.sandXMm
    property alias matrixGuideSandYMm: guideState.sandYMm
    property alias matrixGuideBevelSideAMm: guideState.bevelSideAMm
    property alias matrixGuideBevelSideBMm: guideState.bevelSideBMm

    // The resolution the next created stack uses (the host's until the card moves it), and the stack
    // card's detents.
    property int pendingStackResolutionValue: controllerReady ? controller.resolution : 0
    readonly property var stackResolutionSteps: [100, 150, 200]
    readonly property var stackResolutionLabels: ["Media", "Alta", "Max"]

    // Set when the new-stack question is asked with no stack: its Discard then clears the editor.
    property bool newFileClearsEditor: false

    function toggleRibbonOverlay(action) {
        if (!action || action.enabled === false)
            return
        if (action.id === "files:new" && controllerReady) {
            if (!bypassNewFilePrompt
                    && (activeOverlayActionId === "files:new" || controller.historyStepCount > 0)) {
                newFileClearsEditor = controller.historyStepCount === 0
                newStackQuestionNeeded()
                return
            }
            if (bypassNewFilePrompt && newFileClearsEditor)
                editor.keepOverHostMatrix()
            newFileClearsEditor = false
        }
        promptBypassUsed()
        if (activeOverlayActionId === action.id) {
            closeRibbonOverlay()
            return
        }
        activeOverlayActionId = action.id
        activeOverlayAction = action
        if (action.overlayCard === "stack")
            editor.dropCountNotes()
        if (action.overlayCard === "stack" && controllerReady) {
            followHostResolution()
            loadHostMatrixUnlessEdited()
            editor.initStackMatrixCells()
        }
        applyMatrixGuideForCurrentAction()
        cardOpened()
    }

    // Opening the stack card brings the host's last matrix into the editor, but never over work the
    // editor holds: unsaved edits, a restored draft, a cleared editor and a file's matrix stay. A
    // replacement can be undone.
    function loadHostMatrixUnlessEdited() {
        if (editor.holdsUnsavedWork())
            return
        if (editor.holdsOverHostMatrix())
            return
        editor.releaseHostMatrix()
        editor.recordReplacement(editor.loadControllerMatrix)
    }

    function closeRibbonOverlay() {
        Tips.hideRichTip()
        clearMatrixGuide()
        activeOverlayActionId = ""
        activeOverlayAction = null
        cardClosed()
    }

    function clearMatrixGuide() {
        matrixGuideVisible = false
        matrixGuideMode = ""
    }

    function applyMatrixGuideForCurrentAction() {
        const card = activeOverlayAction ? activeOverlayAction.overlayCard : ""
        if (!controllerReady || card === "") {
            clearMatrixGuide()
            return
        }
        const c = controller
        if (card === "sand") {
            matrixGuideMode = "sand"
            // what the sand core would apply: the core as set, bounded by the current state
            matrixGuideSandXMm = Math.max(0, Math.min(c.sandCoreX, c.sandCoreLimitsMm[0]))
            matrixGuideSandYMm = Math.max(0, Math.min(c.sandCoreY, c.sandCoreLimitsMm[1]))
            matrixGuideVisible = true
        } else if (card === "bevel") {
            matrixGuideMode = "bevel"
            matrixGuideAxis = c.bevelAxis
            // what the bevel would apply: the sides as set, bounded by the current state
            const limit = c.bevelLimitsMm[c.bevelAxis === 1 ? 1 : 0]
            matrixGuideBevelSideAMm = Math.max(0.1, Math.min(c.bevelSideAThicknessMm, limit))
            matrixGuideBevelSideBMm = Math.max(0.1, Math.min(c.bevelSideBThicknessMm, limit))
            matrixGuideVisible = true
        } else {
            clearMatrixGuide()
        }
    }

    // resolution detents
    function displayResolutionValue() { return controllerReady ? controller.resolution : pendingStackResolutionValue }
    function resolutionStepIndexFromValue(value) { return ResolutionSteps.nearestStepIndex(value, stackResolutionSteps) }
    function resolutionStepValueFromIndex(index) { return ResolutionSteps.stepValue(index, stackResolutionSteps) }
    function resolutionStepLabelByIndex(index) { return ResolutionSteps.stepLabel(index, stackResolutionLabels) }
    // The grid the host builds for a resolution: {label, previewMaxDim}; null without a host.
    function gridForValue(value) { return controllerReady ? controller.gridForResolution(value) : null }
    function resolutionLabelForValue(value) { const g = gridForValue(value); return g ? g.label : "" }
    function previewMaxDimForValue(value) { const g = gridForValue(value); return g ? g.previewMaxDim : -1 }
    function resolutionReadoutText(value) {
        const g = gridForValue(value)
        return g ? ResolutionSteps.readoutText(g) : ""
    }

    // The stack card's choice: the next stack's resolution, and the host's.
    function chooseResolution(value) {
        pendingStackResolutionValue = value
        if (controllerReady)
            controller.resolution = value
    }
    function followHostResolution() {
        if (controllerReady)
            pendingStackResolutionValue = controller.resolution
    }

    function applyPendingResolutionForNewStack() {
        if (controllerReady)
            controller.setResolutionForNewStack(pendingStackResolutionValue)
    }

    // The fields first show the values in effect; a length field holding no number stays marked and
    // nothing is created.
    function createStackFromInspector() {
        const label = { key: "busy.creating_stack" }
        if (!controllerReady || !busyRunner.admits(label))
            return
        if (!editor.settleInputs())
            return
        const c = controller
        busyRunner.request(label, function () {
            applyPendingResolutionForNewStack()
            editor.initStackMatrixCells()
            const ok = c.createStackFromMatrix(
                        editor.stackMatrixCols(), editor.stackMatrixRows(), editor.cellThicknessMm(),
                        editor.stackMatrixPayloadJson(), editor.widthMm(c.stackWidthMm), editor.lengthMm(c.stackLengthMm))
            if (ok) {
                editor.markWorkKept()
                editor.releaseHostMatrix()
                editor.dropOwnDraft()
                closeRibbonOverlay()
                stackCreated()
            }
            return ok
        })
    }
}
