import QtQuick
import QtQuick.Layouts
import Brakmor

// The twist card: the turns of the next twist, written to the controller on the user's moves.
ColumnLayout {
    id: card

    required property CardsLogic cards
    required property BusyRunner busyRunner
    readonly property var controller: cards.controller
    readonly property real turns: controller ? controller.twistTurns : 2

    spacing: 6

    CardTitle { text: Language.tr("panel.twist"); topic: "twist" }
    CardDescription {
        Layout.fillWidth: true
        text: Language.tr("panel.twist_desc")
        tipKey: "tip.panel.twist_desc"
    }
    CardValueSlider {
        rowName: "twistTurnsRow"
        sliderName: "twistTurnsSlider"
        Layout.fillWidth: true
        spacing: card.spacing
        caption: Language.tr("panel.twist_turns")
        valueText: card.turns.toFixed(2)
        from: 0
        to: 10
        value: card.turns
        tipText: Language.tr("tip.panel.twist_turns")
        onUserMoved: function (value) {
            if (card.controller)
                card.controller.twistTurns = Math.round(value * 10) / 10
        }
    }
    OperationApplyButton {
        cards: card.cards
        busyRunner: card.busyRunner
        objectName: "twistApplyButton"
        text: Language.tr("panel.apply_twist")
        titleKey: "panel.twist"
        operation: function (c) { return c.applyTwist() }
    }
}
