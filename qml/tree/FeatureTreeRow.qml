import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor
import "feature_rows.mjs" as FeatureRows

// One history step: its header (a click shows or hides its description) and the separator under
// it. The separator's armed state and the expansion are the tree's; the row asks for changes.
Item {
    id: row

    required property int index
    required property string modelData
    // The host's current history step, -1 without a host.
    required property int currentStep
    required property bool expanded
    required property bool armed
    // Whether clicks act (a host and no operation under way); the red bar acts always.
    required property bool canAct
    // The description lines shown while expanded.
    required property var details

    // The tree the row sits in, for whoever holds a row and wants the tree's functions.
    property Item treePanel: null
    // What the separator and its two halves do, for their tooltips.
    property string separatorTip: ""
    property string confirmTip: ""
    property string cancelTip: ""

    function tipShown(hovered) {
        return treePanel !== null && typeof treePanel.tipShown === "function" ? treePanel.tipShown(hovered) : hovered
    }
    // Whether the separator's tips show: only while the pointer is on their part.
    readonly property bool lineTipShown: separatorTip !== "" && tipShown(lineArea.containsMouse && lineHover.hovered)
    readonly property bool cancelTipShown: cancelTip !== "" && tipShown(cancelArea.containsMouse && cancelHover.hovered)
    readonly property bool confirmTipShown: confirmTip !== "" && tipShown(confirmArea.containsMouse && confirmHover.hovered)

    signal toggleRequested(int rowIndex)
    signal armRequested(int rowIndex)
    // the separator armed from the keyboard, which keeps the focus on it
    signal keyArmRequested(int rowIndex)
    signal disarmRequested()
    signal jumpRequested(int rowIndex)
    // Tab past the separator or Shift+Tab before the header: the keyboard goes to a neighbour row.
    signal tabOutRequested(int rowIndex, bool forward)

    readonly property int rowIndex: index
    readonly property string stepLabel: modelData
    readonly property int engineStepIndex: FeatureRows.historyIndex(rowIndex)
    readonly property bool isCurrent: currentStep >= 0 && engineStepIndex === currentStep
    readonly property bool isApplied: currentStep >= 0 && engineStepIndex <= currentStep

    function focusSeparator() { separatorKeys.forceActiveFocus(Qt.TabFocusReason) }
    // The header, or the separator while the header takes no clicks.
    function focusHeader() {
        if (headerButton.enabled)
            headerButton.forceActiveFocus(Qt.TabFocusReason)
        else
            focusSeparator()
    }

    // Within the row Tab goes from the header to the separator as the window's chain has it; out of
    // the row the tree decides. A Tab with Ctrl or Alt moves nothing and passes on.
    function tabPressed(event, fromSeparator) {
        const forward = !(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier))
        if (forward !== fromSeparator || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            event.accepted = false
            return
        }
        tabOutRequested(rowIndex, forward)
    }

    // As the mouse gesture: the first press arms, the next takes the green half.
    function separatorKeyPressed() {
        if (!canAct)
            return
        if (!armed) {
            keyArmRequested(rowIndex)
            return
        }
        jumpRequested(rowIndex)
        disarmRequested()
    }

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
        onClicked: row.toggleRequested(row.rowIndex)
        Keys.onTabPressed: function (event) { row.tabPressed(event, false) }
        Keys.onBacktabPressed: function (event) { row.tabPressed(event, false) }

        background: Rectangle {
            color: headerButton.hovered ? "#14243a" : "transparent"
            border.width: 0
            FocusFrame { shown: headerButton.visualFocus }
        }
        contentItem: RowLayout {
            spacing: 6
            Text {
                text: row.expanded ? "\u25BE" : "\u25B8"
                color: Theme.textSecondary
                font.pixelSize: 10
            }
            Text {
                objectName: "stepLabelText"
                Layout.fillWidth: true
                text: row.stepLabel
                font.pixelSize: 12
                font.bold: row.isCurrent
                color: row.isCurrent ? "#f2f7ff" : Theme.textPrimary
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
                model: row.expanded ? row.details : []
                Text {
                    required property string modelData
                    width: detailsColumn.width
                    text: modelData
                    color: Theme.textSecondary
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
            // A mouse area that turns up under a resting pointer takes itself for hovered, and never
            // hears that the pointer left: its tip would show wherever the pointer went. The window's
            // own hover says where the pointer is.
            HoverHandler { id: lineHover }
            MouseArea {
                id: lineArea
                objectName: "separatorLineArea"
                anchors.fill: parent
                enabled: row.canAct
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.armRequested(row.rowIndex)
                ToolTip.visible: row.lineTipShown
                ToolTip.delay: 600
                ToolTip.text: row.separatorTip
            }
        }

        Rectangle {
            objectName: "separatorCancelBar"
            visible: row.armed
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2
            height: 3
            color: "#d16464"
            HoverHandler { id: cancelHover }
            MouseArea {
                id: cancelArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.disarmRequested()
                ToolTip.visible: row.cancelTipShown
                ToolTip.delay: 600
                ToolTip.text: row.cancelTip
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
            HoverHandler { id: confirmHover }
            MouseArea {
                id: confirmArea
                anchors.fill: parent
                enabled: row.canAct
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                ToolTip.visible: row.confirmTipShown
                ToolTip.delay: 600
                ToolTip.text: row.confirmTip
                onClicked: {
                    row.disarmRequested()
                    row.jumpRequested(row.rowIndex)
                }
            }
        }

        // Armed, the mark stands on the green half, which Space and Return take; Escape cancels.
        KeyStop {
            id: separatorKeys
            objectName: "separatorKeys"
            markItem.anchors.leftMargin: row.armed ? width / 2 : 0
            onActivated: row.separatorKeyPressed()
            Keys.onTabPressed: function (event) { row.tabPressed(event, true) }
            Keys.onBacktabPressed: function (event) { row.tabPressed(event, true) }
        }
    }
}
