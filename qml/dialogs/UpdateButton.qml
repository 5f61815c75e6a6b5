import QtQuick
import QtQuick.Controls
import Brakmor
import "update_reply.mjs" as UpdateReply

// The header's notice of a newer release: shown once the update check found one; a click opens its
// download page. The version comes from the network, so it is shown as plain text only.
Rectangle {
    id: button

    // what the update check found; empty while it found nothing
    property string version: ""
    property string downloadUrl: ""

    objectName: "updateButton"
    visible: version.length > 0
    z: 3
    implicitWidth: updateLabel.implicitWidth + 30
    implicitHeight: 26
    width: implicitWidth
    height: implicitHeight
    radius: 3
    color: mouse.containsMouse ? "#23406a" : "#1c2a40"
    border.width: 1
    border.color: "#e8c15a"

    Row {
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "▼"
            color: "#e8c15a"
            font.pixelSize: 9
        }
        Text {
            id: updateLabel
            objectName: "updateLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: Language.tr("update.button", [button.version])
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.pixelSize: 11
            font.bold: true
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            const url = button.downloadUrl
            if (url.length > 0 && UpdateReply.isSafeDownloadUrl(url))
                Qt.openUrlExternally(url)
        }
    }

    ToolTip {
        id: tip
        objectName: "updateTip"
        delay: 800
        visible: Tips.tooltipVisible(mouse.containsMouse && button.visible)
        text: Language.tr("update.tip", [button.version])
        contentItem: Text {
            text: tip.text
            textFormat: Text.PlainText
            font: tip.font
            wrapMode: Text.Wrap
            color: "#e7efff"
        }
    }
}
