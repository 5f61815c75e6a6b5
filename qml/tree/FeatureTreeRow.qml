import QtQuick
import QtQuick.Layouts
import Brakmor

// One history step: its header (a click shows or hides its description) and the separator under
// it. The separator's armed state and the expansion live on the window, by row index.
Item {
    id: row

    required property var app
    required property var treePanel
    required property int index
    required property string modelData

    readonly property int rowIndex: index
    readonly property string stepLabel: modelData
    readonly property int engineStepIndex: app.historyViewToEngineIndex(rowIndex)
    readonly property bool isCurrent: app.controllerReady && engineStepIndex === app.controller.historyCurrentIndex
    readonly property bool isApplied: app.controllerReady && engineStepIndex <= app.controller.historyCurrentIndex
    readonly property bool expanded: treePanel.isFeatureExpanded(rowIndex)
    readonly property bool armed: app.pendingFeatureSeparatorIndex === rowIndex
    readonly property bool canAct: app.controllerReady && !app.operationBusy

    height: headerButton.height + detailsHost.height + separatorSlot.height + 3
    opacity: isApplied ? 1.0 : 0.42

    CompactButton {
        id: headerButton
        objectName: "headerButton"
        width: row.width
        height: 30
        leftPadding: 0
        rightPadding: 0
        topPadding: 4
        bottomPadding: 4
        enabled: row.canAct
        onClicked: row.treePanel.toggleFeatureExpanded(row.rowIndex)

        background: Rectangle {
            color: headerButton.hovered ? "#14243a" : "transparent"
            border.width: 0
        }
        contentItem: RowLayout {
            spacing: 6
            Text {
                text: row.expanded ? "\u25BE" : "\u25B8"
                color: row.app.textSecondary
                font.pixelSize: 10
            }
            Text {
                objectName: "stepLabelText"
                Layout.fillWidth: true
                text: row.stepLabel
                font.pixelSize: 12
                font.bold: row.isCurrent
                color: row.isCurrent ? "#f2f7ff" : row.app.textPrimary
                elide: Text.ElideRight
            }
        }
    }

    Item {
        id: detailsHost
        objectName: "detailsHost"
        anchors.top: headerButton.bottom
        width: row.width
        height: row.expanded ? detailsColumn.implicitHeight + 2 : 0
        clip: true

        Column {
            id: detailsColumn
            objectName: "detailsColumn"
            x: 16
            width: parent.width - 16
            spacing: 2
            visible: row.expanded

            Repeater {
                model: row.expanded ? row.treePanel.featureStepDetails(row.rowIndex) : []
                Text {
                    required property string modelData
                    width: detailsColumn.width
                    text: modelData
                    color: row.app.textSecondary
                    font.pixelSize: 10
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    Item {
        id: separatorSlot
        objectName: "separatorSlot"
        anchors.top: detailsHost.bottom
        x: 16
        width: row.width - 16
        height: 8

        Rectangle {
            objectName: "separatorLine"
            visible: !row.armed
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 3
            color: row.isCurrent ? "#7eb2ff" : "#2a486c"
            MouseArea {
                anchors.fill: parent
                enabled: row.canAct
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    row.treePanel.list.forceActiveFocus()
                    row.app.pendingFeatureSeparatorIndex = row.rowIndex
                }
            }
        }

        Rectangle {
            objectName: "separatorCancelBar"
            visible: row.armed
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2
            height: 3
            color: "#d16464"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.app.pendingFeatureSeparatorIndex = -1
            }
        }

        Rectangle {
            objectName: "separatorConfirmBar"
            visible: row.armed
            anchors.verticalCenter: parent.verticalCenter
            x: parent.width / 2
            width: parent.width / 2
            height: 3
            color: "#57be78"
            MouseArea {
                anchors.fill: parent
                enabled: row.canAct
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    row.app.pendingFeatureSeparatorIndex = -1
                    row.app.jumpToFeatureIndex(row.rowIndex)
                }
            }
        }
    }
}
