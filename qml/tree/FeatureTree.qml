import QtQuick
import QtQuick.Controls
import Brakmor
import "feature_rows.mjs" as FeatureRows

// The history as a list: one row per step, the current one marked, details on demand and a
// separator under each row that, once armed and confirmed, jumps to that step.
Rectangle {
    id: tree

    required property var app
    readonly property alias list: featureTreeList

    function historyStepLabelsForView() {
        if (!app.controllerReady)
            return []
        const labels = app.controller.historyStepLabels
        return labels ? Array.from(labels) : []
    }
    function featureStepDetails(rowIndex) {
        return app.controllerReady ? FeatureRows.stepDetails(app.controller.historyStepDescriptions, rowIndex) : []
    }
    function isFeatureExpanded(rowIndex) { return FeatureRows.isRowExpanded(app.featureExpandedRows, rowIndex) }
    function setFeatureExpanded(rowIndex, expandedValue) {
        app.featureExpandedRows = FeatureRows.withRowExpanded(app.featureExpandedRows, rowIndex, expandedValue === true)
    }
    function toggleFeatureExpanded(rowIndex) { setFeatureExpanded(rowIndex, !isFeatureExpanded(rowIndex)) }

    color: "#0f1a2a"
    border.color: app.panelStroke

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
        currentIndex: tree.app.controllerReady ? tree.app.historyEngineToViewIndex(tree.app.controller.historyCurrentIndex) : -1
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: FeatureTreeRow {
            app: tree.app
            treePanel: tree
            width: ListView.view.width
        }
    }

    // The list holds the keyboard focus only while a separator is armed.
    Connections {
        target: tree.app
        function onPendingFeatureSeparatorIndexChanged() {
            if (tree.app.pendingFeatureSeparatorIndex < 0 && featureTreeList.activeFocus)
                featureTreeList.focus = false
        }
    }
}
