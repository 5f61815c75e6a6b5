import QtQuick
import Brakmor

// A project document with operations: load only its stack matrix, or rebuild its whole history.
ConfirmDialog {
    id: rebuild

    readonly property alias editOnlyButton: editOnly
    signal editOnlyChosen()
    signal rebuildChosen()

    title: app.tr("dialog.rebuild_title")
    message: app.tr("dialog.rebuild_help")
    safeDefault: editOnly

    ChoiceButton {
        id: editOnly
        objectName: "editOnlyButton"
        text: rebuild.app.tr("dialog.rebuild_edit")
        enabled: rebuild.app.controllerReady
        onClicked: rebuild.editOnlyChosen()
    }
    ChoiceButton {
        objectName: "rebuildReplayButton"
        text: rebuild.app.tr("dialog.rebuild_replay")
        enabled: rebuild.app.controllerReady
        onClicked: rebuild.rebuildChosen()
    }
}
