import QtQuick
import QtQuick.Controls

// The help dialog: the manual, the help topics and the About view.
Dialog {
    id: dialog

    property string language: "es"
    property string softwareVersion: ""
    readonly property bool controllerReady: typeof appController !== "undefined" && appController !== null

    function tr(key, args) {
        const l = language
        if (controllerReady && typeof appController.trf === "function")
            return appController.trf(key, args === undefined ? [] : args)
        return key
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 600
    height: 580
    modal: true
    closePolicy: Popup.NoAutoClose
    standardButtons: Dialog.Close
}
