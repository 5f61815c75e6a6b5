import QtQuick
import QtQuick.Layouts
import Brakmor

// File state, measurements, version and compute mode.
Rectangle {
    id: status

    required property var app

    color: "#0b1422"
    border.color: app.panelStroke

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 16

        Text {
            objectName: "statusFileName"
            text: status.app.currentMatrixFileName
            color: status.app.currentMatrixFileSaved ? "#7fd48a" : status.app.textSecondary
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        Text {
            text: "v" + status.app.displayVersion
            color: status.app.textSecondary
            font.pixelSize: 12
        }
    }

    OutsideSeparatorCancelCatcher { app: status.app }
}
