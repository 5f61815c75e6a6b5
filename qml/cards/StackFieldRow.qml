import QtQuick
import QtQuick.Layouts
import Brakmor

// One input of the stack card: its label, the field showing the window's text, and the help badge;
// under them, the reason why the text is refused, or what was made of it.
ColumnLayout {
    id: row

    property string label: ""
    property string text: ""
    property string topic: ""
    // Why the field's text is refused; the field is marked while it is not empty.
    property string problem: ""
    // A word on what was taken from the text (a limit applied), shown while there is no problem.
    property string note: ""
    property alias inputMethodHints: field.inputMethodHints
    property alias field: field
    signal edited(string text)
    signal editingDone()

    // Shows a text at once (the window's text may not change, e.g. after an invalid count) and goes
    // on following the window's text, which an editor resize, an undo or a load may change later.
    function showText(value) {
        field.text = value
        field.text = Qt.binding(function () { return row.text })
    }

    // Goes on showing what was typed while the window's text is another (a refused count).
    function keepText(value) {
        if (field.text !== value)
            field.text = value
    }

    spacing: 2

    RowLayout {
        spacing: 6
        Layout.fillWidth: true

        Text {
            objectName: "fieldLabel"
            text: row.label
            color: Theme.textSecondary
            font.pixelSize: 12
            elide: Text.ElideRight
            Layout.minimumWidth: 100
            Layout.fillWidth: true
        }
        CompactTextField {
            id: field
            Layout.preferredWidth: 80
            text: row.text
            enabled: Qt.isQtObject(Controller)
            onTextEdited: row.edited(text)
            onEditingFinished: row.editingDone()
            // Return ends this field's edit; it must not reach the window's Return shortcut first.
            Keys.onShortcutOverride: function (event) {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    event.accepted = true
            }

            Rectangle {
                objectName: "fieldProblemMark"
                anchors.fill: parent
                visible: row.problem.length > 0
                color: "transparent"
                border.color: "#e05f5f"
                border.width: 1
            }
        }
        HelpBadge {
            objectName: "fieldHelpBadge"
            topic: row.topic
            size: 14
        }
    }

    Text {
        objectName: "fieldProblem"
        Layout.fillWidth: true
        visible: row.problem.length > 0
        text: row.problem
        color: "#f09a9a"
        font.pixelSize: 11
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "fieldNote"
        Layout.fillWidth: true
        visible: row.problem.length === 0 && row.note.length > 0
        text: row.note
        color: "#e8c15a"
        font.pixelSize: 11
        wrapMode: Text.WordWrap
    }
}
