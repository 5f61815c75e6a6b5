import QtQuick
import QtQuick.Controls
import Brakmor
import "../logic/matrix_file.mjs" as MatrixFile
import "../logic/document_names.mjs" as Names
import "../logic/file_paths.mjs" as Paths

// The user's files as the window handles them: saving (a project document with a stack, a matrix
// file without), opening (into the editor, or rebuilding a document's history), the questions asked
// before unsaved work is replaced, the close request, and the record of the current file.
Item {
    id: flows

    // the editor's matrix and fields, which a flow reads and fills
    required property EditorLogic editor
    required property NoticeBanner notice
    // the open card, closed or opened by the flows
    required property CardsLogic cards
    // the runner a rebuild and a project document's save go through
    required property BusyRunner busyRunner
    // the window's Escape road, which every question and file dialog here lies on while shown
    required property EscapeStack escapeStack

    // The current file: its name as shown, and whether the editor and the stack are what it holds.
    property string currentMatrixFileName: Names.UNTITLED
    property bool currentMatrixFileSaved: false
    // What the editor held when the file was last saved or opened: a change handler that finds the
    // same work (the fields rewritten in other units, the same matrix loaded again) keeps the mark.
    property string savedWork: ""
    // What the current file held on disk when it was last saved or opened here (the host's stamp): a
    // save over it that finds it changed says so before it replaces it.
    property string savedStamp: ""
    // One-shot: the next new-stack or close request goes ahead without asking.
    property bool bypassNewFilePrompt: false
    // What a save asked for by a question does once the file is written.
    property bool newFilePendingAfterSave: false
    property bool pendingAppExitAfterSave: false
    // The open road's timings for the diagnostic log, and the load window of the heartbeat.
    property alias dialogClosedT: telemetry.dialogClosedT
    property alias _openDialogRequestedMs: telemetry._openDialogRequestedMs
    property alias loadTelemetryUntil: telemetry.loadTelemetryUntil
    // A project document with operations, waiting for the rebuild question's answer.
    property string pendingRebuildPath: ""
    property var pendingRebuildStack: null
    property string pendingRebuildStamp: ""

    readonly property alias newFileConfirmDialog: newFileConfirm
    readonly property alias exitAppConfirmDialog: exitAppConfirm
    readonly property alias openFileConfirmDialog: openFileConfirm
    readonly property alias replaceFileConfirmDialog: replaceFileConfirm
    readonly property alias rebuildDialog: rebuild
    readonly property alias keptDraftDialog: keptDraft
    readonly property alias saveMatrixDialog: saveMatrix
    readonly property alias openMatrixDialog: openMatrix
    readonly property alias loadDiagTickTimer: telemetry.heartbeat
    // Where the file dialogs start: the folder of the document last saved or opened, kept across runs.
    readonly property alias documentFolder: fileMemory.documentFolder

    // The file the open question is about, and an open to carry out once the save it asked for is done.
    property string openAwaitingAnswer: ""
    property string openAfterSave: ""
    // The path the host will write, waiting behind the replace question, and what it held when asked.
    property string saveAwaitingReplace: ""
    property string stampAwaitingReplace: ""
    property bool closingQuietly: false

    // A document's history was rebuilt: the current history is now that document's.
    signal documentRebuilt(string url)
    // The window may close now (the user discarded the work, or it was saved first).
    signal closeRequested()
    // The rebuilt stack is in the view: it is framed anew.
    signal viewReset()

    function hasStack() { return Qt.isQtObject(Controller) && Controller.historyStepCount > 0 }

    function matrixFileNameFromPath(path) { return Names.fileNameFromPath(path) }

    function resetCurrentFileState() {
        currentMatrixFileName = Names.UNTITLED
        currentMatrixFileSaved = false
        savedStamp = ""
    }

    function markUnsaved() {
        currentMatrixFileSaved = false
    }

    function noteEditorChange() {
        if (currentMatrixFileSaved && editor.workSignature() !== savedWork)
            currentMatrixFileSaved = false
    }

    // The stack card's Open: the request is timed from the press to the dialog's appearance.
    function requestOpenMatrix() {
        telemetry.noteOpenRequested(openMatrix.currentFolder)
        openMatrix.open()
    }

    function askNewFileQuestion() {
        newFileConfirm.open()
    }

    // The one-shot bypass of the new-stack and close questions was used up.
    function dropPromptBypass() {
        bypassNewFilePrompt = false
    }

    // stamp: what the file held when it was read; a saved file is stamped as it is now.
    function markOpened(path, stamp) {
        currentMatrixFileName = Names.fileNameFromPath(path)
        currentMatrixFileSaved = true
        savedStamp = stamp !== undefined ? stamp : (Qt.isQtObject(Controller) ? Controller.fileStamp(path) : "")
        savedWork = editor.workSignature()
        // reopening the stack card must not put the host's last matrix over the file's
        editor.keepOverHostMatrix()
        const folder = Paths.folderOfFile(path)
        if (folder.length > 0)
            fileMemory.documentFolder = folder
        editor.forgetRestoredDraft()
    }

    // A refused file changes nothing; the window says which file and why.
    function refuseOpen(url, reason) {
        const left = copyLeftSentence(url)
        notice.showFailure(Language.tr("notice.open_failed", [Names.fileNameFromPath(url), reason])
                           + (left === "" ? "" : ". " + left))
    }

    // What a save cut short while it wrote the file in place left of it, or "".
    function copyLeftSentence(url) {
        const left = Qt.isQtObject(Controller) ? Controller.copyLeftByASave(url) : ""
        return left === "" ? "" : Language.tr("notice.copy_left_by_a_save", [Names.fileNameFromPath(url), left])
    }

    function tellCopyLeft(url) {
        const left = copyLeftSentence(url)
        if (left !== "")
            notice.showFailure(left)
    }

    function clearContinuations() {
        newFilePendingAfterSave = false
        pendingAppExitAfterSave = false
        openAfterSave = ""
        saveAwaitingReplace = ""
    }

    // A dialog driven to its answer (the tests, and the flows' own hand-over) closes without cancelling.
    function closeQuietly(dialog) {
        closingQuietly = true
        if (dialog.visible)
            dialog.close()
        closingQuietly = false
    }

    // ---- saving

    // The runner's label of a project document's save.
    readonly property var projectSaveLabel: ({ key: "busy.saving" })

    // False when no dialog opened, and then nothing a question asked the save for may follow. A project
    // document's save asked for while another run is under way (a save) is told by the runner at once:
    // a dialog opened now would still be open when the running save ends and does what that save was
    // asked for (the close), and it would propose the name the document had before that save.
    function openSaveMatrixDialog() {
        if (!Qt.isQtObject(Controller))
            return false
        if (hasStack() && !busyRunner.admits(projectSaveLabel, true))
            return false
        openAfterSave = ""
        saveMatrix.selectedFile = Paths.childUrl(saveMatrix.startFolder(), currentMatrixFileName)
        saveMatrix.open()
        return true
    }

    // The path the host really writes: the dialog's default suffix, and for a project document the
    // host's own naming rule, are applied before the name is shown, asked about or used.
    function savePathFor(url) {
        const typed = Names.withDefaultSuffix(url, Names.DOCUMENT_SUFFIX)
        return hasStack() ? Controller.documentSavePath(typed) : typed
    }

    // Asked from the name alone: a file too large or not readable still holds something to lose.
    function fileExistsAt(path) {
        return Controller.pathKind(path) === "file"
    }

    function saveChosenFile(url) {
        // The name as chosen, blanks around it and all.
        const text = url === undefined || url === null ? "" : String(url)
        if (text.trim().length === 0 || !Qt.isQtObject(Controller)) {
            clearContinuations()
            return
        }
        const target = savePathFor(text)
        // A name the save would refuse is told as the save tells it, with no question about replacing it.
        if (Controller.refusesSave(target)) {
            console.warn(hasStack() ? "No se pudo grabar el proyecto" : "No se pudo grabar la matriz")
            finishSave(target, false)
            return
        }
        // The current file deleted or moved away since is a change as well: asked about, not written blindly.
        const changed = Controller.fileChangedSince(target, savedStamp)
        const exists = fileExistsAt(target)
        if (exists || changed) {
            saveAwaitingReplace = target
            stampAwaitingReplace = Controller.fileStamp(target)
            replaceFileConfirm.fileName = Names.fileNameFromPath(target)
            replaceFileConfirm.changedElsewhere = changed
            replaceFileConfirm.operationCount = hasStack() || !exists ? 0 : operationsAt(target)
            replaceFileConfirm.open()
            return
        }
        writeSave(target)
    }

    // The operations of the project document at path, which a matrix written there would drop.
    function operationsAt(path) {
        const opened = MatrixFile.classifyOpenedText(Controller.readTextFile(path))
        return opened.kind === "document" ? opened.opCount : 0
    }

    // A project document's save walks its history for the previews, which takes as long as the
    // history is: it runs under the busy badge, as a rebuild does, and what the save was asked for
    // (a new stack, the close, an open) follows once the run is over. replacing: what the name held
    // when its replace question was asked; the host refuses a name that holds something else by then.
    function writeSave(target, replacing) {
        const asked = replacing !== undefined ? replacing : ""
        editor.initStackMatrixCells()
        if (!hasStack()) {
            const ok = Controller.writeTextFile(target, MatrixFile.matrixFileText(editor.matrixRecord()), asked)
            if (!ok)
                console.warn("No se pudo grabar la matriz")
            const next = finishSave(target, ok)
            if (next !== null)
                next()
            return
        }
        // The runner takes one run at a time: a save asked for during another run is not made, the
        // runner says so, and what the save was asked for does not follow.
        const label = projectSaveLabel
        if (!busyRunner.admits(label, true)) {
            clearContinuations()
            return
        }
        let next = null
        busyRunner.request(label, function () {
            const ok = Controller.saveRecipeAsPath(target, asked)
            if (!ok)
                console.warn("No se pudo grabar el proyecto")
            next = finishSave(target, ok)
            return ok
        }, undefined, function () {
            if (next !== null && !askedMeanwhile())
                next()
        })
    }

    // A question or dialog the user opened while the save ran: what the save was asked for (the
    // close, a new stack, an open) would act under it, so it does not follow; the work is saved.
    function askedMeanwhile() {
        const layers = escapeStack.layers
        for (let i = 0; i < layers.length; ++i) {
            const level = layers[i] !== null ? layers[i].escapeLevel : EscapeStack.Notice
            if (level !== EscapeStack.Notice && level !== EscapeStack.HelpCard)
                return true
        }
        return false
    }

    // Marks the file saved or tells the failure; returns what the save was asked for, or null.
    function finishSave(target, ok) {
        if (!ok) {
            clearContinuations()
            // The current file no longer holds what was opened or saved here: none of this work is on disk.
            if (Controller.fileChangedSince(target, savedStamp))
                currentMatrixFileSaved = false
            notice.showFailure(Language.tr("notice.save_failed", [Names.fileNameFromPath(target), notice.failureReason()]))
            return null
        }
        // Saved, but the document lacks its labels and previews: the user should know before relying on it.
        if (hasStack() && Controller.saveWarningText !== "")
            notice.showFailure(Controller.saveWarningText)
        const exitPending = pendingAppExitAfterSave
        const newPending = newFilePendingAfterSave
        const openPending = openAfterSave
        clearContinuations()
        markOpened(target)
        editor.markWorkKept()
        if (exitPending) {
            return function () {
                bypassNewFilePrompt = true
                flows.closeRequested()
            }
        }
        if (newPending)
            return function () { discardCurrentStackForNewFile() }
        if (openPending !== "")
            return function () { openFile(openPending, false) }
        return null
    }

    // ---- opening

    function openFile(url, askFirst) {
        if (!Qt.isQtObject(Controller))
            return
        const c = Controller
        const read = telemetry.beginRead()
        // Stamped before it is read: a change in between makes the next save ask, never the reverse.
        const stamp = c.fileStamp(url)
        const text = c.readTextFile(url)
        if (text.length === 0) {
            console.warn("[Open] Archivo vacio o ilegible")
            refuseOpen(url, c.lastErrorText !== "" ? c.lastErrorText : Language.tr("notice.reason_empty"))
            return
        }
        const opened = MatrixFile.classifyOpenedText(text)
        telemetry.noteParsed(read)
        if (opened.kind === "json") {
            console.warn("[Open] JSON invalido: " + opened.error)
            // The parser's own words ("JSON.parse: Parse error") stay on the console.
            refuseOpen(url, Language.tr(opened.tooLarge ? "notice.reason_too_many_values" : "notice.reason_not_json"))
            return
        }
        if (opened.kind !== "document" && opened.kind !== "matrix") {
            console.warn("[Open] Matriz invalida (faltan cols/rows)")
            refuseOpen(url, Language.tr("notice.reason_not_matrix"))
            return
        }
        // The editor would cut a wider matrix down while the engine refuses it: neither road can show it.
        const maxSide = editor.limit("matrixSide").max
        const wide = opened.kind === "document" ? MatrixFile.wideMatrixField(opened.stack, maxSide) : null
        if (wide !== null) {
            console.warn("[Open] Matriz fuera de los limites: " + wide.field + "=" + wide.count)
            refuseOpen(url, Language.tr("notice.reason_matrix_too_wide", [wide.field, String(wide.count), String(maxSide)]))
            return
        }
        const hasOps = opened.kind === "document" && opened.hasOps
        const matrix = hasOps ? null : (opened.kind === "document" ? MatrixFile.readStackValue(opened.stack) : opened.matrix)
        // Nothing of such a file would replace the work: told before anything is asked.
        if (!hasOps && matrix === null) {
            tellNoEditorMatrix(url)
            return
        }
        // Opening replaces the editor's matrix (a rebuild the whole history): ask first.
        if (askFirst && (editor.holdsUnsavedWork() || hasStack())) {
            openAwaitingAnswer = url
            openFileConfirm.open()
            return
        }
        if (hasOps) {
            pendingRebuildPath = url
            pendingRebuildStack = opened.stack
            pendingRebuildStamp = stamp
            rebuild.open()
            return
        }
        fillEditor(matrix)
        markOpened(url, stamp)
        tellCopyLeft(url)
        telemetry.endRead(read)
    }

    // A document whose stack is built from its layers: the editor keeps its own work and file, or
    // "Save matrix" would offer the document's name for an unrelated design.
    function tellNoEditorMatrix(url) {
        console.warn("[Open] Sin matriz para el editor")
        notice.showFailure(Language.tr("notice.no_editor_matrix", [Names.fileNameFromPath(url)]))
    }

    // Inputs first, the saved marker is set by the caller last. What the editor held can be undone.
    function fillEditor(matrix) {
        editor.recordReplacement(function () { editor.fillMatrix(matrix) })
        telemetry.openLoadWindow()
        editor.bumpEditTick()
    }

    // False when the stack holds no matrix the editor takes; the editor is left as it was then.
    function loadMatrixFromStackObject(stack) {
        const matrix = MatrixFile.readStackValue(stack)
        if (matrix === null)
            return false
        fillEditor(matrix)
        return true
    }

    function takePendingRebuild() {
        const pending = { url: pendingRebuildPath, stack: pendingRebuildStack, stamp: pendingRebuildStamp }
        pendingRebuildPath = ""
        pendingRebuildStack = null
        pendingRebuildStamp = ""
        rebuild.close()
        return pending
    }

    function editPendingOnly() {
        const pending = takePendingRebuild()
        if (!loadMatrixFromStackObject(pending.stack)) {
            tellNoEditorMatrix(pending.url)
            return
        }
        markOpened(pending.url, pending.stamp)
        editor.markWorkKept()
        tellCopyLeft(pending.url)
    }

    // Replaying a history takes as long as its operations, so it runs under the busy badge. A
    // rebuild that fails leaves the file state as it was (nothing of that document was opened) and
    // its card open, and the window tells why.
    function replayPendingRebuild() {
        const pending = takePendingRebuild()
        if (!Qt.isQtObject(Controller))
            return
        busyRunner.request({ key: "busy.rebuilding" }, function () {
            // The file is read again here: what it holds now must be what the question was about.
            const changed = Controller.fileChangedSince(pending.url, pending.stamp)
            if (changed || !Controller.loadRecipeFromPath(pending.url)) {
                console.warn("[Open] No se pudo reconstruir el feature tree")
                const reason = changed ? Language.tr("notice.reason_changed_since_question") : notice.failureReason()
                notice.showFailure(Language.tr("notice.rebuild_failed", [Names.fileNameFromPath(pending.url), reason]))
                return false
            }
            flows.documentRebuilt(pending.url)
            // The editor (and the mini-grid under the tree) holds the rebuilt stack's matrix, not
            // what the user agreed to drop; loaded before the file is marked, as every load changes
            // the cells.
            editor.recordReplacement(editor.loadControllerMatrix)
            markOpened(pending.url, pending.stamp)
            editor.markWorkKept()
            tellCopyLeft(pending.url)
            cards.closeRibbonOverlay()
            Qt.callLater(flows.viewReset)
            return true
        })
    }

    // ---- new stack and closing

    function discardCurrentStackForNewFile() {
        if (!Qt.isQtObject(Controller))
            return false
        const hadStack = hasStack()
        if (!Controller.discardCurrentStack())
            return false
        resetCurrentFileState()
        if (!hadStack)
            editor.resetStackEditorToDefaults()
        openNewFileOverlayWithoutPrompt()
        return true
    }

    function openNewFileOverlayWithoutPrompt() {
        bypassNewFilePrompt = true
        cards.toggleRibbonOverlay(cards.headerActions[0])
    }

    // A draft another window left beside the one the editor holds is offered once a start; the one
    // shown stays stored either way.
    function offerKeptDraft() {
        const slot = editor.keptDraftBesideOwn()
        const size = slot >= 0 ? editor.keptDraftSize(slot) : null
        if (size === null)
            return
        keptDraft.slot = slot
        keptDraft.cols = size.cols
        keptDraft.rows = size.rows
        keptDraft.open()
    }

    // Escape on the rebuild question drops the rebuild it would have led to.
    function dismissRebuildQuestion() {
        takePendingRebuild()
    }

    function handleClosing(close) {
        if (bypassNewFilePrompt)
            return
        if (hasStack()) {
            close.accepted = false
            clearContinuations()
            exitAppConfirm.open()
            return
        }
        if (editor.stackEditorDirty)
            editor.persistStackEditorDraft()
    }

    DocumentQuestion {
        id: newFileConfirm
        objectName: "newFileConfirmDialog"
        escapeStack: flows.escapeStack
        width: 420
        title: Language.tr("dialog.new_stack_title")
        message: hasStack() ? Language.tr("dialog.active_stack_new") : Language.tr("dialog.editor_matrix_new")
        onSaveChosen: {
            close()
            cards.closeRibbonOverlay()
            if (flows.openSaveMatrixDialog())
                flows.newFilePendingAfterSave = true
        }
        onDiscardChosen: {
            close()
            flows.newFilePendingAfterSave = false
            cards.closeRibbonOverlay()
            flows.discardCurrentStackForNewFile()
        }
        onCancelChosen: {
            close()
            flows.newFilePendingAfterSave = false
        }
    }

    DocumentQuestion {
        id: exitAppConfirm
        objectName: "exitAppConfirmDialog"
        escapeStack: flows.escapeStack
        escapeLevel: EscapeStack.CloseQuestion
        width: 440
        title: Language.tr("dialog.close_app_title")
        message: hasStack() ? Language.tr("dialog.active_stack_close") : Language.tr("dialog.unsaved_matrix_close")
        onSaveChosen: {
            close()
            if (flows.openSaveMatrixDialog())
                flows.pendingAppExitAfterSave = true
        }
        onDiscardChosen: {
            close()
            flows.pendingAppExitAfterSave = false
            flows.bypassNewFilePrompt = true
            flows.closeRequested()
        }
        onCancelChosen: {
            close()
            flows.pendingAppExitAfterSave = false
        }
    }

    DocumentQuestion {
        id: openFileConfirm
        objectName: "openFileConfirmDialog"
        escapeStack: flows.escapeStack
        width: 420
        title: Language.tr("inspector.open_matrix")
        message: hasStack() ? Language.tr("dialog.active_stack_open") : Language.tr("dialog.editor_matrix_open")
        onSaveChosen: {
            close()
            const url = flows.openAwaitingAnswer
            flows.openAwaitingAnswer = ""
            if (flows.openSaveMatrixDialog())
                flows.openAfterSave = url
        }
        onDiscardChosen: {
            close()
            const url = flows.openAwaitingAnswer
            flows.openAwaitingAnswer = ""
            flows.openFile(url, false)
        }
        onCancelChosen: {
            close()
            flows.openAwaitingAnswer = ""
        }
    }

    ReplaceFileDialog {
        id: replaceFileConfirm
        objectName: "replaceFileConfirmDialog"
        escapeStack: flows.escapeStack
        width: 420
        onReplaceChosen: {
            close()
            const target = flows.saveAwaitingReplace
            const asked = flows.stampAwaitingReplace
            flows.saveAwaitingReplace = ""
            flows.stampAwaitingReplace = ""
            flows.writeSave(target, asked)
        }
        // Back to the save dialog with the name asked about, so that another can be chosen; the
        // save still goes on to what it was for.
        onCancelChosen: {
            close()
            const target = flows.saveAwaitingReplace
            flows.saveAwaitingReplace = ""
            flows.stampAwaitingReplace = ""
            if (target.length > 0)
                saveMatrix.selectedFile = Paths.urlOfLocalPath(Paths.localPathOf(target))
            saveMatrix.open()
        }
    }

    RebuildDialog {
        id: rebuild
        objectName: "rebuildFeatureTreeDialog"
        escapeStack: flows.escapeStack
        function closeOnEscape() { flows.dismissRebuildQuestion() }
        width: 460
        onEditOnlyChosen: flows.editPendingOnly()
        onRebuildChosen: flows.replayPendingRebuild()
    }

    KeptDraftDialog {
        id: keptDraft
        objectName: "keptDraftDialog"
        escapeStack: flows.escapeStack
        width: 460
        onShowChosen: {
            close()
            editor.restoreDraft(slot)
        }
        onLaterChosen: close()
    }

    StoredSettings {
        id: fileMemory
        category: "documents"
        property string documentFolder: textValue("documentFolder", "")
        onDocumentFolderChanged: setValue("documentFolder", documentFolder)
    }

    // The window makes its own overwrite question, about the name the host will write.
    DocumentFileDialog {
        id: saveMatrix
        objectName: "saveMatrixDialog"
        escapeStack: flows.escapeStack
        title: Language.tr("inspector.save_matrix")
        saveMode: true
        defaultSuffix: Names.DOCUMENT_SUFFIX
        nameFilters: [Language.tr("dialog.filter_matrix"), Language.tr("dialog.filter_all")]
        documentFolder: flows.documentFolder

        function acceptWithFile(url) {
            flows.closeQuietly(saveMatrix)
            flows.saveChosenFile(url)
        }
        onAccepted: flows.saveChosenFile(selectedFile)
        onRejected: {
            if (!flows.closingQuietly)
                flows.clearContinuations()
        }
    }

    DocumentFileDialog {
        id: openMatrix
        objectName: "openMatrixDialog"
        escapeStack: flows.escapeStack
        title: Language.tr("inspector.open_matrix")
        nameFilters: [Language.tr("dialog.filter_matrix"), Language.tr("dialog.filter_all")]
        documentFolder: flows.documentFolder

        function acceptWithFile(url) {
            flows.closeQuietly(openMatrix)
            flows.openFile(String(url), true)
        }
        onAccepted: flows.openFile(String(selectedFile), true)
        onVisibleChanged: telemetry.noteOpenDialogVisible(visible)
        onCurrentFolderChanged: telemetry.noteOpenDialogFolder(currentFolder)
    }

    LoadTelemetry { id: telemetry; controller: Controller }
}
