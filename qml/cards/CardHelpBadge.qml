import QtQuick
import Brakmor

// The "ⓘ" mark beside a card's title or field; a tap opens its help topic.
Item {
    id: badge

    required property var app
    property string topic: ""
    property int size: 16

    implicitWidth: size
    implicitHeight: size

    // Drawn rather than the "\u24D8" glyph, which many desktop fonts lack.
    Rectangle {
        readonly property color tint: badgeHover.hovered ? "#e8c15a" : badge.app.textSecondary
        anchors.centerIn: parent
        width: Math.max(4, badge.size - 2)
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: tint

        Text {
            anchors.centerIn: parent
            text: "i"
            font.pixelSize: Math.max(1, Math.round(parent.width * 0.7))
            font.bold: true
            color: parent.tint
        }
    }

    HoverHandler { id: badgeHover }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            if (badge.topic !== "")
                badge.app.openHelpTopic(badge.topic)
        }
    }
}
