import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// A caption at the left and its current value at the right, with an optional help badge.
RowLayout {
    id: row

    property string caption: ""
    property string captionTip: ""
    property string value: ""
    property color valueColor: Theme.textPrimary
    property string topic: ""

    spacing: 6

    Text {
        text: row.caption
        color: Theme.textSecondary
        font.pixelSize: 12
        elide: Text.ElideRight
        Layout.fillWidth: true

        HoverHandler { id: captionHover; enabled: row.captionTip !== "" }
        ToolTip.visible: row.captionTip !== "" && Tips.tooltipVisible(captionHover.hovered)
        ToolTip.delay: 800
        ToolTip.text: row.captionTip
    }
    Text {
        objectName: "valueText"
        text: row.value
        color: row.valueColor
        font.pixelSize: 12
        font.bold: true
    }
    HelpBadge {
        visible: row.topic !== ""
        topic: row.topic
        size: 14
    }
}
