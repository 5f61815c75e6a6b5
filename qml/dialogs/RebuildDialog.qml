import QtQuick
import Brakmor

// A project document with operations: load only its stack matrix, or rebuild its whole history.
ConfirmDialog {
    id: rebuild

    readonly property alias editOnlyButton: editOnly
    signal editOnlyChosen()
    signal rebuildChosen()

    title: Language.tr("dialog.rebuild_title")
    message: Language.tr("dialog.rebuild_help")
    safeDefault: editOnly

    ChoiceButton {
        id: editOnly
        objectName: "editOnlyButton"
        text: Language.tr("dialog.rebuild_edit")
        enabled: Qt.isQtObject(Controller)
        onClicked: rebuild.editOnlyChosen()
    }
    ChoiceButton {
        objectName: "rebuildReplayButton"
        text: Language.tr("dialog.rebuild_replay")
        enabled: Qt.isQtObject(Controller)
        onClicked: rebuild.rebuildChosen()
    }
}
