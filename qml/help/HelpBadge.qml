import QtQuick
import Brakmor

// The "ⓘ" mark beside a title or field; a tap opens the help modal on its topic. The circle and the
// letter are drawn, so no font has to carry the circled-i character.
Item {
    id: badge

    property string topic: ""
    property int size: 16

    readonly property color markColor: badgeHover.hovered ? "#e8c15a" : Theme.textSecondary

    function open() {
        if (topic === "")
            return
        Tips.openHelp(topic, badge)
    }

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.centerIn: parent
        width: badge.size - 2
        height: width
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1, (badge.size - 2) / 12)
        border.color: badge.markColor
        antialiasing: true
    }
    Text {
        anchors.centerIn: parent
        text: "i"
        color: badge.markColor
        font.pixelSize: Math.max(6, Math.round((badge.size - 2) * 0.7))
        font.bold: true
    }

    HoverHandler { id: badgeHover; objectName: "badgeHover" }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: badge.open()
    }
    // a ring just outside the badge's own, which is as thin and nearly as light
    KeyStop {
        objectName: "badgeKeys:" + badge.topic
        radius: badge.size / 2 + 2
        markItem.anchors.margins: -2
        onActivated: badge.open()
    }
}
