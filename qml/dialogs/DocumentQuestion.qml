import QtQuick
import Brakmor

// Save, discard or cancel before unsaved work is replaced.
ConfirmDialog {
    id: question

    signal saveChosen()
    signal discardChosen()
    signal cancelChosen()

    safeDefault: cancel
    function closeOnEscape() { cancelChosen() }

    ChoiceButton {
        objectName: "questionSave"
        text: Language.tr("common.save")
        enabled: Qt.isQtObject(Controller)
        onClicked: question.saveChosen()
    }
    ChoiceButton {
        objectName: "questionDiscard"
        text: Language.tr("common.discard")
        onClicked: question.discardChosen()
    }
    ChoiceButton {
        id: cancel
        objectName: "questionCancel"
        text: Language.tr("common.cancel")
        onClicked: question.cancelChosen()
    }
}
