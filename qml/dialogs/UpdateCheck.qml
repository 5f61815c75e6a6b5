import QtQuick
import QtQuick.Controls
import Brakmor

// The start-up update check and its message dialog.
Item {
    id: update

    required property var app
    readonly property alias updateMessageDialog: messageDialog

    function checkForUpdate() {}

    Dialog {
        id: messageDialog
        objectName: "updateMessageDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 460
        modal: true
        closePolicy: Popup.NoAutoClose
    }
}
