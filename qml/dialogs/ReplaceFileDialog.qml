import QtQuick
import Brakmor

// Asked before a save replaces a file: the name is the one the host will really write.
ConfirmDialog {
    id: replace

    property string fileName: ""
    signal replaceChosen()
    signal cancelChosen()

    safeDefault: cancel

    title: Language.tr("dialog.replace_file_title")
    message: Language.tr("dialog.replace_file_text", [fileName])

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
