import QtQuick
import QtQuick.Window

// Root window of the interface: start-up needs the controller guard and the Escape pulse.
Window {
    id: root

    readonly property var controller: typeof appController !== "undefined" ? appController : null
    readonly property bool controllerReady: controller !== null
    property int escapePulse: 0

    function tr(key, args) {
        if (!controllerReady)
            return key
        return controller.language, controller.trf(key, args === undefined ? [] : args)
    }

    width: 1280
    height: 800
    visible: true
    title: "Tarsquell"
    color: "#0f1824"

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#e7efff"
            font.pixelSize: 28
            text: "Tarsquell v" + (root.controllerReady ? root.controller.softwareVersion : "")
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#9fb3cc"
            font.pixelSize: 14
            text: root.tr("app.subtitle")
        }
    }
}
