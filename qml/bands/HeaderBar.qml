import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// The strip above the ribbon: identity, units and language.
Rectangle {
    id: header

    required property var app

    color: "#0c1626"
    border.color: app.panelStroke

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Column {
            Layout.alignment: Qt.AlignVCenter
            Text { text: "Tarsquell"; color: header.app.textPrimary; font.pixelSize: 18; font.bold: true }
            Text { text: header.app.tr("app.subtitle"); color: header.app.textSecondary; font.pixelSize: 11 }
        }
        Item { Layout.fillWidth: true }
    }

    OutsideSeparatorCancelCatcher { app: header.app }
}
