import QtQuick
import Brakmor

// The help modal's layer, the rich tip and the help dialog.
Item {
    id: layer

    required property var app
    readonly property var helpDialog: helpDialogLoader.item

    function openHelpDialog() {
        if (helpDialogLoader.item)
            helpDialogLoader.item.open()
    }
    function openHelpTopic(topic) { app.helpModalVisible = true }
    function showRichTip(item, key, args) {}
    function hideRichTip() {}

    z: 200

    Loader {
        id: helpDialogLoader
        objectName: "helpDialogLoader"
        sourceComponent: HelpDialog {
            language: layer.app ? layer.app.appLanguage : "es"
            softwareVersion: layer.app ? layer.app.displayVersion : ""
        }
    }
}
