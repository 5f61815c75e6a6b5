import QtQuick
import QtQuick.Layouts
import Brakmor

// The twist card: the turns of the next twist, written to the controller on the user's moves.
ColumnLayout {
    id: card

    required property var app
    readonly property var controller: app.controllerReady ? app.controller : null
    readonly property real turns: controller ? controller.twistTurns : 2

    spacing: 6

    CardTitle { app: card.app; text: card.app.tr("panel.twist"); topic: "twist" }
    CardDescription {
        app: card.app
        Layout.fillWidth: true
        text: card.app.tr("panel.twist_desc")
        tipKey: "tip.panel.twist_desc"
    }
    CardValueRow {
        objectName: "twistTurnsRow"
        app: card.app
        Layout.fillWidth: true
        caption: card.app.tr("panel.twist_turns")
        value: card.turns.toFixed(2)
    }
    CardSlider {
        id: twistTurnsSlider
        objectName: "twistTurnsSlider"
        app: card.app
        Layout.fillWidth: true
        from: 0
        to: 10
        value: card.turns
        tipText: card.app.tr("tip.panel.twist_turns")
        onUserMoved: function (value) {
            if (card.controller)
                card.controller.twistTurns = Math.round(value * 10) / 10
        }
    }
    OperationApplyButton {
        objectName: "twistApplyButton"
        app: card.app
        text: card.app.tr("panel.apply_twist")
        titleKey: "panel.twist"
        operation: function (c) { return c.applyTwist() }
    }
}
