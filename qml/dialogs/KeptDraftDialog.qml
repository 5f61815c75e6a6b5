import QtQuick
import Brakmor

// Another window on the same settings left unsaved work of its own: show it in the editor, or keep it
// stored for a later start.
ConfirmDialog {
    id: question

    // the slot of the stored draft offered, and its size for the text
    property int slot: -1
    property int cols: 0
    property int rows: 0
    signal showChosen()
    signal laterChosen()

    title: Language.tr("dialog.kept_draft_title")
    message: Language.tr("dialog.kept_draft_text", [String(cols), String(rows)])
    safeDefault: later
    function closeOnEscape() { laterChosen() }

    ChoiceButton {
        objectName: "keptDraftShow"
        text: Language.tr("dialog.kept_draft_show")
        onClicked: question.showChosen()
    }
    ChoiceButton {
        id: later
        objectName: "keptDraftLater"
        text: Language.tr("dialog.kept_draft_later")
        onClicked: question.laterChosen()
    }
}
