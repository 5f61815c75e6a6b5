import QtQuick
import Brakmor

// The window's reactions to the controller's change signals, handed to the areas that own what
// they change, in the order the effects need.
Connections {
    required property EditorLogic editor
    required property DocumentFlows documents
    required property CardsLogic cards
    required property FeatureJumps featureJumps
    required property Startup startup

    target: Controller
    enabled: Qt.isQtObject(Controller)
    ignoreUnknownSignals: true

    // The history state a save would write; any step to another one leaves the file behind.
    property int shownStepIndex: -1
    property int shownStepCount: 0

    function onStackConfigChanged() { editor.syncStackInputsFromController() }

    function onHistoryChanged() {
        const c = Controller
        if (c.historyStepCount > 0 && (c.historyCurrentIndex !== shownStepIndex || c.historyStepCount !== shownStepCount))
            documents.markUnsaved()
        // The clear question was about the editor before the stack was created or discarded.
        if ((c.historyStepCount > 0) !== (shownStepCount > 0))
            editor.dismissClearQuestion()
        shownStepIndex = c.historyCurrentIndex
        shownStepCount = c.historyStepCount
        featureJumps.showCurrentStep()
    }

    function onResolutionChanged() { cards.followHostResolution() }

    function onCurrentDimensionsChanged() {
        if (cards.matrixGuideVisible)
            cards.applyMatrixGuideForCurrentAction()
    }
    function refreshGuide(mode) {
        if (cards.matrixGuideVisible && cards.matrixGuideMode === mode)
            cards.applyMatrixGuideForCurrentAction()
    }
    function onSandCoreXChanged() { refreshGuide("sand") }
    function onSandCoreYChanged() { refreshGuide("sand") }
    function onBevelAxisChanged() { refreshGuide("bevel") }
    function onBevelSideAThicknessMmChanged() { refreshGuide("bevel") }
    function onBevelSideBThicknessMmChanged() { refreshGuide("bevel") }

    function onUnsavedSettingsFoldersChanged() { startup.tellUnsavedSettings() }
}
