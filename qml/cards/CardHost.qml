import QtQuick
import Brakmor

// Shows the card of the open ribbon action.
Item {
    id: host

    required property var app
    readonly property string card: app.activeOverlayAction ? app.activeOverlayAction.overlayCard : ""

    Loader {
        id: cardLoader
        objectName: "cardLoader"
        anchors.fill: parent
        active: host.card !== ""
        sourceComponent: host.card === "stack" ? stackCard
                       : host.card === "twist" ? twistCard
                       : host.card === "sand" ? sandCard
                       : host.card === "bevel" ? bevelCard : null
    }

    Component { id: stackCard; StackCard { app: host.app } }
    Component { id: twistCard; OperationCard { app: host.app; titleKey: "panel.twist"; applyKey: "panel.apply_twist"; apply: function (c) { return c.applyTwist() } } }
    Component { id: sandCard; OperationCard { app: host.app; titleKey: "panel.sand"; applyKey: "panel.apply_sand"; apply: function (c) { return c.applySandCore() } } }
    Component { id: bevelCard; OperationCard { app: host.app; titleKey: "panel.bevel"; applyKey: "panel.apply_bevel"; apply: function (c) { return c.applyBevel() } } }
}
