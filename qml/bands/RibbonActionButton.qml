import QtQuick
import QtQuick.Controls
import Brakmor

// A ribbon action: title over subtitle, coloured by enabled and open state only (no hover look).
Button {
    id: button

    property string title: ""
    property string subtitle: ""
    property bool overlayOpen: false

    width: 190
    height: 64
    padding: 10

    background: Rectangle {
        radius: 0
        border.width: 1
        color: !button.enabled ? "#111928" : (button.overlayOpen ? Theme.overlaySurface : "#16263b")
        border.color: !button.enabled ? "#243246" : (button.overlayOpen ? Theme.overlayBorder : "#33527a")
        FocusFrame { shown: button.visualFocus }
    }

    contentItem: Column {
        spacing: 2
        Text {
            width: parent.width
            text: button.title
            elide: Text.ElideRight
            font.pixelSize: 14
            font.bold: true
            color: button.enabled ? Theme.textPrimary : "#6d7990"
        }
        Text {
            width: parent.width
            text: button.subtitle
            elide: Text.ElideRight
            font.pixelSize: 11
            color: button.enabled ? Theme.textSecondary : "#5f6b80"
        }
    }
}
