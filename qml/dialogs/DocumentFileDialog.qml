import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtCore
import Qt.labs.folderlistmodel
import Brakmor
import "../logic/file_paths.mjs" as Paths
import "../logic/document_names.mjs" as Names

// The window's own file dialog, for saving and opening: a folder list to pick from, a folder path and a
// file name that can be typed, in the window's look and language. It starts in the folder of the last
// document, else the documents or home folder. Escape is the window's (it rejects the dialog); Return
// in the name field or on a list row chooses. Accepted, `selectedFile` holds the chosen file's URL.
EscapeDialog {
    id: dialog

    escapeLevel: EscapeStack.FileDialog
    // Escape while a new folder is being named drops the name, not the dialog.
    function closeOnEscape() {
        if (namingFolder)
            cancelNewFolder()
        else
            reject()
    }

    property bool saveMode: false
    // Given to a typed name without one, as file dialogs do.
    property string defaultSuffix: ""
    property var nameFilters: []
    property int selectedNameFilterIndex: 0
    property url currentFolder
    // In save mode a proposal (its folder and name) when the dialog opens; the choice once accepted.
    property url selectedFile
    // The folder of the current or last document; where the dialog starts when it still exists.
    property string documentFolder: ""
    // Why the last choice was refused, shown under the name field until the next edit.
    property string problem: ""
    // The folder on show exists but cannot be listed (its names are hidden from this user).
    property bool folderUnreadable: false
    // Entries of the folder on show that no list can name (names that are not UTF-8).
    property int hiddenNames: 0
    // A new folder is being named at the top of the list (saving only).
    property bool namingFolder: false

    readonly property alias fileNameField: nameField
    readonly property alias folderPathField: pathField
    readonly property alias fileList: list
    readonly property alias newFolderField: newFolderField
    readonly property alias folderModel: folderModel
    readonly property string homeFolder: String(StandardPaths.writableLocation(StandardPaths.HomeLocation))

    function kindOf(url) {
        return Qt.isQtObject(Controller) ? Controller.pathKind(String(url)) : ""
    }

    function startFolder() {
        const candidates = [documentFolder, String(StandardPaths.writableLocation(StandardPaths.DocumentsLocation)), homeFolder]
        for (let i = 0; i < candidates.length; ++i)
            if (candidates[i].length > 0 && kindOf(candidates[i]) === "folder")
                return Paths.urlOfLocalPath(Paths.localPathOf(candidates[i]))
        return Paths.urlOfLocalPath(Paths.localPathOf(homeFolder))
    }

    function showFolder(url) {
        namingFolder = false
        currentFolder = url
        pathField.text = Paths.localPathOf(url)
        list.currentIndex = -1
        folderUnreadable = Qt.isQtObject(Controller) && kindOf(url) === "folder" && !Controller.folderListable(String(url))
        hiddenNames = Qt.isQtObject(Controller) && !folderUnreadable ? Controller.undecodableNameCount(String(url)) : 0
        problem = folderUnreadable ? unreadableText(url) : ""
    }

    function unreadableText(url) {
        return Language.tr("filedialog.folder_unreadable", [Paths.localPathOf(url)])
    }

    function entryAt(index) {
        if (index < 0 || index >= folderModel.count)
            return null
        return { name: folderModel.get(index, "fileName"), url: String(folderModel.get(index, "fileUrl")),
                 isDir: folderModel.get(index, "fileIsDir") }
    }

    // A click on a row: a file's name goes to the name field.
    function pick(index) {
        list.currentIndex = index
        const entry = entryAt(index)
        if (entry && !entry.isDir)
            nameField.text = entry.name
        if (!saveMode) {
            list.focusFromClick = true
            list.forceActiveFocus()
        }
    }

    // Return or a double click on a row: into a folder, or choose the file.
    function activate(index) {
        const entry = entryAt(index)
        if (!entry)
            return
        if (entry.isDir) {
            showFolder(entry.url)
            return
        }
        nameField.text = entry.name
        chooseTyped()
    }

    // The New folder button: a name is typed in place, at the top of the list.
    function startNewFolder() {
        problem = ""
        newFolderField.text = Language.tr("filedialog.new_folder")
        namingFolder = true
        list.positionViewAtBeginning()
        newFolderField.forceActiveFocus()
    }

    // Made in the folder on show and entered; a name the host refuses stays, with its reason.
    function makeNewFolder() {
        if (!Qt.isQtObject(Controller))
            return
        const name = newFolderField.text
        const refused = Controller.makeFolder(String(currentFolder), name)
        if (refused.length > 0) {
            problem = refused
            newFolderField.forceActiveFocus()
            return
        }
        showFolder(Paths.childUrl(currentFolder, name))
        nameField.forceActiveFocus()
    }

    function cancelNewFolder() {
        namingFolder = false
        problem = ""
        newFolderButton.forceActiveFocus(Qt.TabFocusReason)
        newFolderButton.focusReason = Qt.TabFocusReason
    }

    function finish(url) {
        selectedFile = url
        accept()
    }

    // The name field's text as a file: a folder is entered, a missing folder or (opening) a missing
    // file is refused with its reason, anything else is the choice.
    function chooseTyped() {
        // Blanks around a name are part of it: a file may be named so.
        let typed = nameField.text.trim().length > 0 ? nameField.text : ""
        if (typed.length === 0 && !saveMode) {
            const entry = entryAt(list.currentIndex)
            if (entry && !entry.isDir)
                typed = entry.name
        }
        if (typed.length === 0) {
            problem = Language.tr("filedialog.name_needed")
            nameField.forceActiveFocus()
            return
        }
        let target = Paths.resolveTypedPath(currentFolder, typed, homeFolder)
        if (kindOf(target) === "folder") {
            showFolder(target)
            nameField.text = ""
            return
        }
        const folder = Paths.parentFolder(target)
        if (kindOf(folder) !== "folder") {
            problem = Language.tr("filedialog.no_folder", [Paths.localPathOf(folder)])
            return
        }
        if (saveMode) {
            if (defaultSuffix.length > 0)
                target = Names.withDefaultSuffix(target, defaultSuffix)
            if (kindOf(target) === "folder") {
                showFolder(target)
                nameField.text = ""
                return
            }
        } else if (kindOf(target) !== "file") {
            // In a folder that cannot be listed, a missing file may only be a hidden one.
            problem = !Controller.folderListable(folder) ? unreadableText(folder)
                                                             : Language.tr("filedialog.no_file", [Names.fileNameFromPath(target)])
            return
        }
        currentFolder = folder
        finish(target)
    }

    // The folder path as typed: a folder is shown; a file is chosen (opening) or named (saving).
    function goToTypedFolder() {
        const target = Paths.resolveTypedPath(currentFolder, pathField.text, homeFolder)
        const kind = kindOf(target)
        if (kind === "folder") {
            showFolder(target)
        } else if (kind === "file") {
            showFolder(Paths.parentFolder(target))
            nameField.text = Names.fileNameFromPath(target)
            if (saveMode)
                nameField.forceActiveFocus()
            else
                chooseTyped()
        } else {
            problem = Language.tr("filedialog.no_folder", [target.length > 0 ? Paths.localPathOf(target) : pathField.text])
            // the list shows the folder on show still: so does its path
            pathField.text = Paths.localPathOf(currentFolder)
            pathField.selectAll()
        }
    }

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width - 80 : 680, 680)
    height: Math.min(parent ? parent.height - 80 : 520, 520)
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.round((parent ? parent.height - height : 0) / 2)
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    standardButtons: Dialog.NoButton
    enter: null
    exit: null
    padding: 16
    topPadding: 10

    onAboutToShow: {
        let folder = ""
        let name = ""
        const proposal = String(selectedFile)
        if (saveMode && proposal.length > 0) {
            folder = Paths.parentFolder(proposal)
            name = Names.fileNameFromPath(proposal)
            if (kindOf(folder) !== "folder")
                folder = ""
        }
        showFolder(folder.length > 0 ? folder : startFolder())
        nameField.text = name
    }
    onClosed: namingFolder = false
    onOpened: {
        if (saveMode)
            nameField.forceActiveFocus()
        else
            list.forceActiveFocus()
    }

    background: Rectangle { color: Theme.overlaySurface; border.color: Theme.overlayBorder; radius: 0 }
    header: Text {
        objectName: "fileDialogTitle"
        text: dialog.title
        color: Theme.textPrimary
        font.pixelSize: 15
        font.bold: true
        padding: 16
        bottomPadding: 0
        elide: Text.ElideRight
    }

    FolderListModel {
        id: folderModel
        folder: dialog.currentFolder
        showDirs: true
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        caseSensitive: false
        sortCaseSensitive: false
        nameFilters: Paths.filterPatterns(dialog.nameFilters[dialog.selectedNameFilterIndex])
    }

    contentItem: ColumnLayout {
        spacing: 8

        // Placed by bindings, as the name and type below: a layout left closed over a change of
        // language kept the old language's widths and cut the longer labels.
        Item {
            id: folderBar
            Layout.fillWidth: true
            implicitHeight: Math.max(upButton.implicitHeight, pathField.implicitHeight)

            CompactButton {
                id: upButton
                objectName: "folderUpButton"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(80, implicitWidth)
                text: "\u2191 " + Language.tr("filedialog.folder_up")
                onClicked: dialog.showFolder(Paths.parentFolder(dialog.currentFolder))
            }
            CompactButton {
                id: homeButton
                objectName: "homeFolderButton"
                anchors.verticalCenter: parent.verticalCenter
                x: upButton.width + 6
                width: Math.max(80, implicitWidth)
                text: Language.tr("filedialog.home")
                onClicked: dialog.showFolder(Paths.urlOfLocalPath(Paths.localPathOf(dialog.homeFolder)))
            }
            CompactTextField {
                id: pathField
                objectName: "folderPathField"
                anchors.verticalCenter: parent.verticalCenter
                x: homeButton.x + homeButton.width + 6
                width: (newFolderButton.visible ? newFolderButton.x - 6 : folderBar.width) - x
                Accessible.name: Language.tr("filedialog.folder")
                onAccepted: dialog.goToTypedFolder()
                // A path typed and left without Return was not taken: the field names the folder on show.
                onActiveFocusChanged: if (!activeFocus) text = Paths.localPathOf(dialog.currentFolder)
            }
            CompactButton {
                id: newFolderButton
                objectName: "newFolderButton"
                visible: dialog.saveMode
                anchors.verticalCenter: parent.verticalCenter
                x: folderBar.width - width
                width: Math.max(80, implicitWidth)
                text: Language.tr("filedialog.new_folder")
                onClicked: dialog.startNewFolder()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "#0f1d30"
            border.color: list.activeFocus ? "#4a78b3" : "#2f4563"

            // The keyboard's mark stands on the current row; around the list while none is current.
            FocusFrame { objectName: "fileListMark"; shown: list.marked && list.currentIndex < 0 }

            // The new folder's name, typed in place above the folder's entries.
            Rectangle {
                id: newFolderRow
                objectName: "newFolderRow"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                height: dialog.namingFolder ? 30 : 0
                visible: dialog.namingFolder
                color: "#1c2a40"
                Rectangle { x: 8; y: 9; width: 6; height: 3; color: "#e8c15a" }
                Rectangle { x: 8; y: 11; width: 14; height: 10; color: "#e8c15a" }
                CompactTextField {
                    id: newFolderField
                    objectName: "newFolderField"
                    anchors.left: parent.left
                    anchors.leftMargin: 30
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 24
                    enabled: dialog.namingFolder
                    Accessible.name: Language.tr("filedialog.new_folder_name")
                    onTextEdited: dialog.problem = ""
                    onAccepted: dialog.makeNewFolder()
                }
            }

            ListView {
                id: list
                objectName: "fileList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.top: newFolderRow.bottom
                anchors.margins: 1
                anchors.topMargin: dialog.namingFolder ? 1 : 0
                clip: true
                model: folderModel
                currentIndex: -1
                // A Tab stop: the arrows move between the rows, Return does what a double click does.
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                // A click's focus shows no mark, as on the buttons; the next key shows it.
                property bool focusFromClick: false
                readonly property bool marked: activeFocus && !focusFromClick
                onActiveFocusChanged: if (!activeFocus) focusFromClick = false

                Keys.onReturnPressed: dialog.activate(currentIndex)
                Keys.onEnterPressed: dialog.activate(currentIndex)
                Keys.onPressed: function (event) {
                    focusFromClick = false
                    if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && currentIndex < 0 && count > 0) {
                        // with no row current, either arrow starts on the first
                        currentIndex = 0
                        event.accepted = true
                    } else if (event.key === Qt.Key_Backspace) {
                        dialog.showFolder(Paths.parentFolder(dialog.currentFolder))
                        event.accepted = true
                    } else if (event.text.length > 0 && event.text >= " "
                               && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                        // A name typed while the list has the focus is a name, not lost keys.
                        nameField.text = event.text
                        nameField.keepCursorOnFocus = true
                        nameField.forceActiveFocus()
                        nameField.cursorPosition = nameField.text.length
                        dialog.problem = ""
                        event.accepted = true
                    }
                }
                onCurrentIndexChanged: {
                    const entry = dialog.entryAt(currentIndex)
                    if (activeFocus && entry && !entry.isDir)
                        nameField.text = entry.name
                }

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string fileName
                    required property bool fileIsDir
                    width: ListView.view.width
                    height: 24
                    color: ListView.isCurrentItem ? "#2e5a8f" : (rowHover.hovered ? "#1c2a40" : "transparent")
                    FocusFrame { shown: row.ListView.isCurrentItem && list.marked }

                    // a folder: a tab over a body; a file: a page
                    Item {
                        id: glyph
                        x: 8
                        width: 14
                        height: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle { visible: row.fileIsDir; x: 0; y: 0; width: 6; height: 3; color: "#e8c15a" }
                        Rectangle { visible: row.fileIsDir; x: 0; y: 2; width: 14; height: 10; color: "#e8c15a" }
                        Rectangle {
                            visible: !row.fileIsDir
                            x: 2; width: 10; height: 12
                            color: "transparent"
                            border.color: Theme.textSecondary
                            Rectangle { x: 2; y: 4; width: 6; height: 1; color: Theme.textSecondary }
                            Rectangle { x: 2; y: 7; width: 6; height: 1; color: Theme.textSecondary }
                        }
                    }
                    Text {
                        anchors.left: glyph.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.fileName
                        color: Theme.textPrimary
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                    }
                    MouseArea {
                        id: rowHover
                        readonly property bool hovered: containsMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: dialog.pick(row.index)
                        onDoubleClicked: dialog.activate(row.index)
                    }
                }
            }

            Text {
                objectName: "fileListHiddenNames"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottomMargin: 6
                visible: dialog.hiddenNames > 0
                text: dialog.hiddenNames === 1 ? Language.tr("filedialog.hidden_name")
                                               : Language.tr("filedialog.hidden_names", [dialog.hiddenNames])
                color: Theme.textSecondary
                font.pixelSize: 12
            }

            Text {
                objectName: "fileListEmpty"
                anchors.centerIn: parent
                // The list's own count: the folder model does not tell every change of its count.
                // Under the name row of a new folder it would say the folder is empty of what is being made.
                visible: list.count === 0 && folderModel.status === FolderListModel.Ready
                         && (!dialog.namingFolder || dialog.folderUnreadable)
                text: dialog.folderUnreadable ? dialog.unreadableText(dialog.currentFolder) : Language.tr("filedialog.nothing_here")
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }

        // The labels' column follows their texts by bindings: a layout left closed over a change of
        // language kept the old language's column and put the field over a longer label.
        Item {
            id: nameAndType
            Layout.fillWidth: true
            implicitHeight: typeChoices.y + typeChoices.height
            readonly property real fieldX: Math.ceil(Math.max(nameLabel.implicitWidth, typeLabel.implicitWidth)) + 8

            Text {
                id: nameLabel
                objectName: "fileNameLabel"
                anchors.verticalCenter: nameField.verticalCenter
                text: Language.tr("filedialog.name")
                color: Theme.textSecondary
                font.pixelSize: 12
            }
            CompactTextField {
                id: nameField
                objectName: "fileNameField"
                x: nameAndType.fieldX
                width: nameAndType.width - x
                Accessible.name: Language.tr("filedialog.name")
                onTextEdited: dialog.problem = ""
                onAccepted: dialog.chooseTyped()
            }

            Text {
                id: typeLabel
                objectName: "fileTypeLabel"
                anchors.verticalCenter: typeChoices.verticalCenter
                text: Language.tr("filedialog.type")
                color: Theme.textSecondary
                font.pixelSize: 12
            }
            Flow {
                id: typeChoices
                objectName: "fileTypeChoices"
                x: nameAndType.fieldX
                y: nameField.height + 6
                width: nameAndType.width - x
                spacing: 6
                Repeater {
                    model: dialog.nameFilters
                    CompactButton {
                        required property int index
                        required property string modelData
                        objectName: "nameFilter:" + index
                        implicitHeight: 24
                        text: modelData
                        checkable: true
                        checked: dialog.selectedNameFilterIndex === index
                        onClicked: dialog.selectedNameFilterIndex = index
                    }
                }
            }
        }

        Text {
            objectName: "fileDialogProblem"
            Layout.fillWidth: true
            visible: dialog.problem.length > 0
            text: dialog.problem
            color: "#f0c4c4"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            CompactButton {
                objectName: "fileDialogCancel"
                Layout.preferredWidth: 120
                text: Language.tr("common.cancel")
                onClicked: dialog.reject()
            }
            CompactButton {
                objectName: "fileDialogAccept"
                Layout.preferredWidth: 120
                font.bold: true
                text: dialog.saveMode ? Language.tr("common.save") : Language.tr("common.open")
                onClicked: dialog.chooseTyped()
            }
        }
    }
}
