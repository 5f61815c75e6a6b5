import QtQuick
import Brakmor

// The badge that names the running operation; its spinner turns on the render thread while the
// work blocks the interface thread.
Rectangle {
    id: badge

    // the operation it names, and whether one runs
    required property BusyRunner runner

    visible: runner.operationBusy
    radius: 0
    color: "#e6122033"
    border.color: "#3b5577"
    border.width: 1
    implicitHeight: 34
    implicitWidth: busyRow.implicitWidth + 18
    width: implicitWidth
    height: implicitHeight

    Row {
        id: busyRow
        objectName: "busyRow"
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        spacing: 8

        Item {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                width: 12
                height: 12
                radius: 6
                anchors.centerIn: parent
                color: "transparent"
                border.color: "#456387"
                border.width: 2
            }
            Item {
                id: spinnerGlyph
                objectName: "spinnerGlyph"
                anchors.fill: parent
                Rectangle {
                    width: 2
                    height: 6
                    radius: 1
                    color: "#e7f1ff"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 700
                    loops: Animation.Infinite
                    running: badge.runner.operationBusy
                }
            }
        }

        Text {
            objectName: "busyLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: Language.tr("busy.processing") + badge.runner.operationBusyLabel
            color: Theme.textPrimary
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
