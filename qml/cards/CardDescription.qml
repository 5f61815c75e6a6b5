import QtQuick
import Brakmor

// A card's wrapped description; resting on it shows the card's long explanation.
Text {
    id: description

    property string tipKey: ""

    color: Theme.textSecondary
    font.pixelSize: 12
    wrapMode: Text.WordWrap

    HoverHandler {
        onHoveredChanged: {
            if (hovered)
                Tips.showRichTip(description.tipKey, description)
            else
                Tips.hideRichTip()
        }
    }
}
