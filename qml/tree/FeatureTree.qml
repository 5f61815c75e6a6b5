import QtQuick
import QtQuick.Controls
import Brakmor
import "feature_rows.mjs" as FeatureRows

// The history as a list: one row per step, the current one marked, details on demand and a
// separator under each row that, once armed and confirmed, jumps to that step.
Rectangle {
    id: tree

    required property QtObject controller
    // Holds the expansion, the armed separator and the jump.
    required property FeatureJumps jumps
    required property bool busy
    readonly property bool controllerReady: controller !== null
    readonly property alias list: featureTreeList

    function historyStepLabelsForView() {
        if (!controllerReady)
            return []
        const labels = controller.historyStepLabels
        return labels ? Array.from(labels) : []
    }
    function featureStepDetails(rowIndex) {
        return controllerReady ? FeatureRows.stepDetails(controller.historyStepDescriptions, rowIndex) : []
    }
    function isFeatureExpanded(rowIndex) { return FeatureRows.isRowExpanded(jumps.featureExpandedRows, rowIndex) }
    function setFeatureExpanded(rowIndex, expandedValue) {
        jumps.featureExpandedRows = FeatureRows.withRowExpanded(jumps.featureExpandedRows, rowIndex, expandedValue === true)
    }
    // A tooltip showing closes the help card, as every tooltip of the window does.
    function tipShown(hovered) { return Tips.tooltipVisible(hovered) }
    function toggleFeatureExpanded(rowIndex) { setFeatureExpanded(rowIndex, !isFeatureExpanded(rowIndex)) }

    // The current step in the middle of the view. The list builds its rows again after each history
    // change, a card hides it, and the mini-grid under it comes back with the tree and takes height:
    // this waits for the end of the pass, for the tree to show and for its final height.
    function showCurrentRow() {
        if (visible && featureTreeList.count > 0 && featureTreeList.currentIndex >= 0)
            featureTreeList.positionViewAtIndex(featureTreeList.currentIndex, ListView.Center)
    }
    onVisibleChanged: Qt.callLater(showCurrentRow)

    // The list makes its rows as they come into view, and the window's Tab chain would follow the
    // order they were made in and miss the rows not made: the keyboard goes from row to row here,
    // making the next one first. Tab comes in on the first header, Shift+Tab on the last separator.
    function tabFromRow(rowIndex, forward) {
        const target = rowIndex + (forward ? 1 : -1)
        if (target < 0 || target >= featureTreeList.count) {
            const next = forward ? rowsEnd.nextItemInFocusChain(true) : rowsStart.nextItemInFocusChain(false)
            if (next)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        featureTreeList.positionViewAtIndex(target, ListView.Contain)
        const row = featureTreeList.itemAtIndex(target)
        if (forward)
            row.focusHeader()
        else
            row.focusSeparator()
    }

    color: "#0f1a2a"
    border.color: Theme.panelStroke

    // Where Tab and Shift+Tab come in from the window's other controls; the first and last children.
    Item {
        id: rowsStart
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) tree.tabFromRow(-1, true)
    }

    ListView {
        id: featureTreeList
        objectName: "featureTreeList"
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: false
        model: tree.historyStepLabelsForView()
        currentIndex: tree.controllerReady ? FeatureRows.historyIndex(tree.controller.historyCurrentIndex) : -1
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        onCountChanged: Qt.callLater(tree.showCurrentRow)
        onHeightChanged: Qt.callLater(tree.showCurrentRow)
        onCurrentIndexChanged: Qt.callLater(tree.showCurrentRow)

        delegate: FeatureTreeRow {
            width: ListView.view.width
            treePanel: tree
            separatorTip: Language.tr("tip.tree.separator")
            confirmTip: Language.tr("tip.tree.confirm")
            cancelTip: Language.tr("tip.tree.cancel")
            currentStep: tree.controllerReady ? tree.controller.historyCurrentIndex : -1
            expanded: FeatureRows.isRowExpanded(tree.jumps.featureExpandedRows, rowIndex)
            armed: tree.jumps.pendingFeatureSeparatorIndex === rowIndex
            canAct: tree.controllerReady && !tree.busy
            details: expanded ? tree.featureStepDetails(rowIndex) : []
            onToggleRequested: function (r) { tree.toggleFeatureExpanded(r) }
            onArmRequested: function (r) {
                tree.armedByKeys = false
                featureTreeList.forceActiveFocus()
                tree.jumps.pendingFeatureSeparatorIndex = r
            }
            onKeyArmRequested: function (r) {
                tree.armedByKeys = true
                tree.jumps.pendingFeatureSeparatorIndex = r
            }
            onDisarmRequested: tree.jumps.pendingFeatureSeparatorIndex = -1
            onActiveFocusChanged: {
                if (activeFocus && rowIndex === tree.keyboardRow) {
                    tree.keyboardRow = -1
                    focusSeparator()
                }
            }
            onTabOutRequested: function (r, forward) { tree.tabFromRow(r, forward) }
            onJumpRequested: function (r) {
                if (tree.armedByKeys)
                    tree.keyboardRow = r
                tree.jumps.jumpToFeatureIndex(r)
            }
        }
    }

    // Tab onto a row or a separator below or above the view scrolls the list to it.
    FocusInView { flickable: featureTreeList; window: tree.Window.window }

    // The separator was armed from the keyboard, which stays on it when it is disarmed.
    property bool armedByKeys: false
    // the row whose separator the keyboard jumped from, -1 none: the rows are built again after
    // the jump, and the list hands the focus to the new current row, which passes it on
    property int keyboardRow: -1

    // The list holds the keyboard focus only while a separator is armed by the mouse.
    Connections {
        target: tree.jumps
        function onPendingFeatureSeparatorIndexChanged() {
            if (tree.jumps.pendingFeatureSeparatorIndex >= 0)
                return
            if (featureTreeList.activeFocus && !tree.armedByKeys)
                featureTreeList.focus = false
            tree.armedByKeys = false
        }
    }

    Item {
        id: rowsEnd
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) tree.tabFromRow(featureTreeList.count, false)
    }
}
