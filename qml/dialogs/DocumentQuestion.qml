import QtQuick
import Brakmor

// Save, discard or cancel before unsaved work is replaced.
ConfirmDialog {
    id: question

    signal saveChosen()
    signal discardChosen()
    signal cancelChosen()

    safeDefault: cancel

    ChoiceButton {
        objectName: "questionSave"
        text: question.app.tr("common.save")
        enabled: question.app.controllerReady
        onClicked: question.saveChosen()
    }
    ChoiceButton {
        objectName: "questionDiscard"
        text: question.app.tr("common.discard")
        onClicked: question.discardChosen()
    }
    ChoiceButton {
        id: cancel
        objectName: "questionCancel"
        text: question.app.tr("common.cancel")
        onClicked: question.cancelChosen()
    }
}
