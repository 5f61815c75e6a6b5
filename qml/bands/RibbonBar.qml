import QtQuick
import QtQuick.Controls
import Brakmor

// One large button per ribbon action in a sideways strip, and the help button at the right end.
Rectangle {
    id: ribbon

    // the actions that open a card, and the open one
    required property CardsLogic cards
    // the two actions that are no card: the report and the help
    required property WorksheetFlow worksheet
    required property HelpLayer help
    // a press here asks the window to disarm the tree's armed separator
    signal separatorDisarmRequested()
    readonly property alias helpButton: helpButton
    readonly property alias ribbonActionRow: actionRow
    readonly property alias ribbonStrip: strip
    // The buttons share the strip down to a width their titles still read at; below that the strip
    // scrolls, with its bar in view.
    readonly property int actionSpacing: 8
    readonly property int actionMinWidth: 124
    readonly property int actionWidth: {
        const count = cards.headerActions.length
        const share = Math.floor((strip.width - actionSpacing * (count - 1)) / count)
        return Math.max(actionMinWidth, Math.min(190, share))
    }

    // New is always there; every other action needs a stack to act on.
    function actionEnabled(action) {
        if (action.id === "files:new")
            return action.enabled
        return Qt.isQtObject(Controller) && Controller.historyStepCount > 0
    }

    // The button of the action with this id; null for none.
    function actionButton(id) {
        for (let i = 0; i < actionButtons.count; ++i) {
            const button = actionButtons.itemAt(i)
            if (button && button.modelData.id === id)
                return button
        }
        return null
    }

    function trigger(action) {
        if (action.id === "worksheet")
            worksheet.generateWorksheetPdf()
        else
            cards.toggleRibbonOverlay(action)
    }

    objectName: "ribbonActionsPanel"
    color: "#0c1523"
    border.color: Theme.panelStroke

    Flickable {
        id: strip
        objectName: "ribbonStrip"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: helpButton.left
        anchors.margins: 10
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        contentWidth: actionRow.width
        contentHeight: height
        ScrollBar.horizontal: PanelScrollBar {
            objectName: "ribbonScrollBar"
            needed: strip.contentWidth > strip.width + 0.5
            height: 6
        }
        // Scrolling the ribbon means the user left the card behind.
        onMovementStarted: ribbon.cards.closeRibbonOverlay()

        Row {
            id: actionRow
            objectName: "ribbonActionRow"
            spacing: ribbon.actionSpacing

            Repeater {
                id: actionButtons
                model: ribbon.cards.headerActions
                RibbonActionButton {
                    required property var modelData
                    objectName: "ribbon:" + modelData.id
                    width: ribbon.actionWidth
                    title: Language.tr(modelData.titleKey)
                    subtitle: Language.tr(modelData.subtitleKey)
                    enabled: ribbon.actionEnabled(modelData)
                    overlayOpen: ribbon.cards.activeOverlayActionId === modelData.id
                    ToolTip.visible: Tips.tooltipVisible(hovered)
                    ToolTip.delay: 800
                    ToolTip.text: Language.tr(modelData.tipKey)
                    onClicked: ribbon.trigger(modelData)
                }
            }
        }
    }

    Button {
        id: helpButton
        objectName: "helpButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 10
        // Narrow windows keep the room for the actions.
        width: ribbon.width >= 1200 ? 180 : 100
        visible: Qt.isQtObject(Controller)
        padding: 10
        onClicked: ribbon.help.openHelpDialog()

        background: Rectangle {
            radius: 0
            color: helpButton.pressed || helpButton.hovered ? "#1b2e4a" : "#16263b"
            border.width: 1
            border.color: "#33527a"
            FocusFrame { shown: helpButton.visualFocus }
        }
        contentItem: Column {
            spacing: 2
            Text {
                width: parent.width
                text: Language.tr("license.tab_help")
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 14
                font.bold: true
                color: Theme.textPrimary
            }
        }
    }

    OutsideSeparatorCancelCatcher { onDisarmRequested: ribbon.separatorDisarmRequested() }
}
