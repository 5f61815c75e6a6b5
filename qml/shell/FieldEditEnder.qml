import QtQuick

// Laid over the whole window, above the rest: a press outside the text field being edited ends its
// edit as Tab would (the field commits when it loses the focus), so the window's keys act again.
// The press itself goes on to whatever lies beneath.
MouseArea {
    id: ender

    anchors.fill: parent
    z: 1000
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: false
    propagateComposedEvents: true
    onPressed: function (mouse) {
        mouse.accepted = false
        const field = Window.activeFocusItem
        if (!field || field.cursorPosition === undefined)
            return
        if (field.contains(field.mapFromItem(ender, mouse.x, mouse.y)))
            return
        field.focus = false
    }
}
