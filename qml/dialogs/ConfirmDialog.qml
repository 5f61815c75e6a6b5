import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// A modal question answered only by its buttons: save, discard or cancel.
Dialog {
    id: dialog

    required property var app
    property string message: ""
    signal saveChosen()
    signal discardChosen()
    signal cancelChosen()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 16

    background: Rectangle { color: "#111c2c"; border.color: dialog.app.overlayBorder; radius: 0 }
    header: Text {
        text: dialog.title
        color: dialog.app.textPrimary
        font.pixelSize: 15
        font.bold: true
        padding: 16
        bottomPadding: 0
    }

    contentItem: Text {
        text: dialog.message
        color: dialog.app.textSecondary
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        CompactButton {
            objectName: "confirmSave"
            text: dialog.app.tr("common.save")
            enabled: dialog.app.controllerReady
            onClicked: dialog.saveChosen()
        }
        CompactButton {
            objectName: "confirmDiscard"
            text: dialog.app.tr("common.discard")
            onClicked: dialog.discardChosen()
        }
        CompactButton {
            objectName: "confirmCancel"
            text: dialog.app.tr("common.cancel")
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: dialog.cancelChosen()
        }
    }
}
