import QtQuick
import QtQuick.Layouts
import Brakmor

// An operation card: applies its operation through the busy runner.
Item {
    id: card

    required property var app
    property string titleKey: ""
    property string applyKey: ""
    property var apply: null

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Text { text: card.app.tr(card.titleKey); color: card.app.textPrimary; font.pixelSize: 15; font.bold: true }
        Item { Layout.fillHeight: true }
        CompactButton {
            objectName: "operationApplyButton"
            Layout.fillWidth: true
            text: card.app.tr(card.applyKey)
            enabled: card.app.controllerReady && !card.app.operationBusy
            onClicked: {
                const c = card.app.controller
                const apply = card.apply
                card.app.runBusyOperation(card.app.tr(card.titleKey), function () { return apply(c) })
            }
        }
    }
}
