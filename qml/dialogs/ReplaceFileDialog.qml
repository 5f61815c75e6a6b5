import QtQuick
import Brakmor

// Asked before a save replaces a file: the name is the one the host will really write.
ConfirmDialog {
    id: replace

    property string fileName: ""
    // The file is the one last saved or opened here, and it changed on disk since.
    property bool changedElsewhere: false
    // A project document's operations, which the matrix saved over it drops.
    property int operationCount: 0
    signal replaceChosen()
    signal cancelChosen()

    safeDefault: cancel
    function closeOnEscape() { cancelChosen() }

    title: Language.tr("dialog.replace_file_title")
    message: {
        const losses = []
        if (changedElsewhere)
            losses.push(Language.tr("dialog.replace_changed_note", [fileName]))
        if (operationCount > 0)
            losses.push(Language.tr("dialog.replace_operations_note", [fileName]))
        return losses.length === 0 ? Language.tr("dialog.replace_file_text", [fileName])
                                   : losses.join(" ") + " " + Language.tr("dialog.replace_question")
    }

    ChoiceButton {
        objectName: "replaceConfirm"
        text: Language.tr("common.replace")
        onClicked: replace.replaceChosen()
    }
    ChoiceButton {
        id: cancel
        objectName: "replaceCancel"
        text: Language.tr("common.cancel")
        onClicked: replace.cancelChosen()
    }
}
