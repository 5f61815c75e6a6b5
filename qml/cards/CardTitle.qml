import QtQuick
import Brakmor

// A card's title with the help badge of its topic.
Row {
    id: title

    property string text: ""
    property color color: Theme.textPrimary
    property int pixelSize: 14
    property string topic: ""
    property int badgeSize: 15

    spacing: 6

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: title.text
        color: title.color
        font.pixelSize: title.pixelSize
        font.bold: true
    }
    HelpBadge {
        anchors.verticalCenter: parent.verticalCenter
        topic: title.topic
        size: title.badgeSize
    }
}
