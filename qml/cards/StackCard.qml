import QtQuick
import QtQuick.Layouts
import Brakmor

// The stack card: creates a stack from the editor's matrix.
Item {
    id: card

    required property var app

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Text { text: card.app.tr("inspector.title"); color: card.app.textPrimary; font.pixelSize: 15; font.bold: true }
        Item { Layout.fillHeight: true }
        CompactButton {
            objectName: "stackCreateButton"
            Layout.fillWidth: true
            text: card.app.tr("inspector.create_stack")
            enabled: card.app.controllerReady && !card.app.operationBusy
            onClicked: card.app.createStackFromInspector()
        }
    }
}
