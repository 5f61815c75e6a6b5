import QtQuick
import Brakmor

// Asked before a save replaces a file: the name is the one the host will really write.
ConfirmDialog {
    id: replace

    property string fileName: ""
    signal replaceChosen()
    signal cancelChosen()

    safeDefault: cancel

    title: app.tr("dialog.replace_file_title")
    message: app.tr("dialog.replace_file_text", [fileName])

    ChoiceButton {
        objectName: "replaceConfirm"
        text: replace.app.tr("common.replace")
        onClicked: replace.replaceChosen()
    }
    ChoiceButton {
        id: cancel
        objectName: "replaceCancel"
        text: replace.app.tr("common.cancel")
        onClicked: replace.cancelChosen()
    }
}
