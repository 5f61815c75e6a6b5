import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor
import "../logic/numbers.mjs" as Numbers

// The stack card: the bar's dimensions, the matrix size, the resolution of the next stack and the
// buttons that create it, clear the editor and save or open a matrix. Its fields show the window's
// texts, so the card keeps nothing of its own.
ColumnLayout {
    id: card

    required property CardsLogic cards
    required property EditorLogic editor
    // the documents, whose open and save dialogs the card's buttons show
    required property DocumentFlows documents
    readonly property int nearestStep: cards.resolutionStepIndexFromValue(cards.displayResolutionValue())
    readonly property real cellThicknessMm: editor.cellThicknessMm()
    readonly property var side: editor.limit("matrixSide")

    spacing: 8
    // a part that has just grown (the clear question) asks to be seen whole
    signal wantsInView(Item item)

    // The reason shown under a length field whose text is no number: the limits in the current unit.
    function lengthProblem(name) {
        if (!editor.lengthInputInvalid(name))
            return ""
        const r = editor.limit(editor.lengthFields[name].limit)
        return Language.tr("inspector.length_not_number", Numbers.lengthRangeTexts(r.min, r.max, Units.system))
    }
    // The word under a length field whose number was limited: the limit in the current unit.
    function lengthNote(name) {
        const mm = editor.lengthLimitedMm(name)
        if (!isFinite(mm))
            return ""
        return Language.tr("inspector.limited_to", [Numbers.limitText(mm, Units.system) + " " + Units.lenSuffix()])
    }
    // The columns or rows field: a text that is no whole number is refused with the limits; a count
    // past them says what it was limited to, one below them which count it kept.
    function countProblem(isColumns) {
        if (!editor.countRefused(isColumns))
            return ""
        return Language.tr("inspector.count_not_whole", [String(side.min), String(side.max)])
    }
    function countLimitNote(isColumns) {
        const note = editor.countNote(isColumns)
        if (note !== null && note.belowMin === true)
            return Language.tr("inspector.count_below_min", [String(side.min), isColumns ? editor.stackMatrixColsInput
                                                                                          : editor.stackMatrixRowsInput,
                                                             String(side.max)])
        if (note === null || note.limitedTo === undefined)
            return ""
        return Language.tr("inspector.limited_to", [String(note.limitedTo)])
    }

    // The counts in effect, in every count field that holds no refused text (nor, when asked, the focus).
    function showCounts(skipFocused) {
        if (!(skipFocused && colsRow.field.activeFocus) && !card.editor.countRefused(true))
            colsRow.showText(card.editor.stackMatrixColsInput)
        if (!(skipFocused && rowsRow.field.activeFocus) && !card.editor.countRefused(false))
            rowsRow.showText(card.editor.stackMatrixRowsInput)
    }

    Connections {
        target: card.editor
        // A count the program writes over a refused text shows again.
        function onStackCountNotesChanged() { card.showCounts(true) }
        function onInputsSettled() { card.showCounts(false) }
    }

    // The columns or rows field: every keystroke resizes from the matrix as it was when the edit
    // began, so passing through "5" on the way to "50" loses nothing; the end of the edit records one
    // undo entry and shows the count that took effect; a text that is no whole number stays, marked.
    // A count past the limit shows the limit at once; a text that takes nothing (too small, empty,
    // no whole number) stays as typed until the edit ends, so the next key adds to what was typed.
    function editMatrixCount(isColumns, text, row) {
        editor.stackMatrixEditCount(isColumns, text)
        const note = editor.countNote(isColumns)
        if (note !== null && note.limitedTo !== undefined)
            row.showText(String(note.limitedTo))
        else
            row.keepText(text)
    }
    function finishMatrixCount(isColumns, row) {
        const shown = editor.finishCountEdit(isColumns)
        if (!editor.countRefused(isColumns))
            row.showText(shown)
    }

    CardTitle {
        text: Language.tr("inspector.title")
        color: "#e8e2d0"
        pixelSize: 16
        topic: "inspector"
        badgeSize: 16
    }

    CardDescription {
        Layout.fillWidth: true
        text: Language.tr("inspector.desc")
        tipKey: "tip.inspector.desc"
        color: "#8ca6ca"
        font.pixelSize: 11
    }

    StackFieldRow {
        objectName: "stackWidthRow"
        Layout.fillWidth: true
        label: Language.tr("inspector.width", [Units.lenSuffix()])
        text: card.editor.stackWidthInput
        topic: "param.width"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        problem: card.lengthProblem("stackWidthInput")
        note: card.lengthNote("stackWidthInput")
        onEdited: function (text) { card.editor.editLengthText("stackWidthInput", text) }
        onEditingDone: card.editor.settleLengthInput("stackWidthInput")
    }
    StackFieldRow {
        objectName: "stackLengthRow"
        Layout.fillWidth: true
        label: Language.tr("inspector.length", [Units.lenSuffix()])
        text: card.editor.stackLengthInput
        topic: "param.length"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        problem: card.lengthProblem("stackLengthInput")
        note: card.lengthNote("stackLengthInput")
        onEdited: function (text) { card.editor.editLengthText("stackLengthInput", text) }
        onEditingDone: card.editor.settleLengthInput("stackLengthInput")
    }
    StackFieldRow {
        objectName: "stackThicknessRow"
        Layout.fillWidth: true
        label: Language.tr("inspector.cell_thickness", [Units.lenSuffix()])
        text: card.editor.stackMatrixCellThicknessInput
        topic: "param.thickness"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        problem: card.lengthProblem("stackMatrixCellThicknessInput")
        note: card.lengthNote("stackMatrixCellThicknessInput")
        onEdited: function (text) { card.editor.editLengthText("stackMatrixCellThicknessInput", text) }
        onEditingDone: card.editor.settleLengthInput("stackMatrixCellThicknessInput")
    }
    StackFieldRow {
        id: colsRow
        objectName: "stackColsRow"
        Layout.fillWidth: true
        label: Language.tr("inspector.cols")
        text: card.editor.stackMatrixColsInput
        topic: "param.cols"
        inputMethodHints: Qt.ImhDigitsOnly
        problem: card.countProblem(true)
        note: card.countLimitNote(true)
        onEdited: function (text) { card.editMatrixCount(true, text, colsRow) }
        onEditingDone: card.finishMatrixCount(true, colsRow)
    }
    StackFieldRow {
        id: rowsRow
        objectName: "stackRowsRow"
        Layout.fillWidth: true
        label: Language.tr("inspector.rows")
        text: card.editor.stackMatrixRowsInput
        topic: "param.rows"
        inputMethodHints: Qt.ImhDigitsOnly
        problem: card.countProblem(false)
        note: card.countLimitNote(false)
        onEdited: function (text) { card.editMatrixCount(false, text, rowsRow) }
        onEditingDone: card.finishMatrixCount(false, rowsRow)
    }

    CardValueRow {
        objectName: "stackHeightRow"
        Layout.fillWidth: true
        caption: Language.tr("inspector.height")
        value: Units.fmtLen(card.editor.stackMatrixRows() * card.cellThicknessMm, 2)
        valueColor: "#e8e2d0"
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.panelStroke }

    CardValueRow {
        objectName: "stackResolutionRow"
        Layout.fillWidth: true
        caption: Language.tr("inspector.resolution")
        value: card.cards.resolutionStepLabelByIndex(card.nearestStep)
        topic: "param.resolution"
    }

    Slider {
        id: resolutionSlider
        objectName: "resolutionSlider"
        Layout.fillWidth: true
        from: 0
        to: 2
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: card.nearestStep
        // only the user's own moves write, so a stored resolution between detents stays
        onMoved: card.cards.chooseResolution(card.cards.resolutionStepValueFromIndex(value))
        FocusFrame { shown: resolutionSlider.visualFocus }
    }

    Row {
        id: resSegRow
        objectName: "resSegRow"
        Layout.fillWidth: true
        spacing: 4

        Repeater {
            model: card.cards.stackResolutionLabels
            Rectangle {
                required property int index
                required property string modelData
                readonly property bool nearest: index === card.nearestStep
                width: Math.max(0, (resSegRow.width - 8) / 3)
                height: 22
                radius: 3
                border.width: 1
                color: nearest ? "#1e3554" : "#0e1a2c"
                border.color: nearest ? "#3b6ea8" : "#22324c"
                Text {
                    anchors.centerIn: parent
                    text: modelData
                    font.pixelSize: 11
                    font.bold: parent.nearest
                    color: parent.nearest ? "#e7efff" : "#9db1cf"
                }
            }
        }
    }

    Text {
        objectName: "resolutionReadout"
        Layout.fillWidth: true
        text: card.cards.resolutionReadoutText(card.cards.displayResolutionValue())
        color: Theme.textSecondary
        font.pixelSize: 11
        wrapMode: Text.WordWrap
    }

    CompactButton {
        objectName: "stackCreateButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        font.bold: true
        text: Language.tr("inspector.create_stack")
        enabled: Qt.isQtObject(Controller)
        ToolTip.visible: Tips.tooltipVisible(hovered)
        ToolTip.delay: 800
        ToolTip.text: Language.tr("tip.button.create")
        onClicked: card.cards.createStackFromInspector()
    }

    CompactButton {
        id: clearButton
        objectName: "stackClearButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        font.bold: true
        text: Language.tr("inspector.clear_matrix")
        contentColor: card.editor.stackClearConfirm ? "#e8c15a" : Theme.textPrimary
        ToolTip.visible: Tips.tooltipVisible(hovered)
        ToolTip.delay: 800
        ToolTip.text: Language.tr("tip.button.clear")
        onClicked: card.editor.toggleClearQuestion()
    }

    // The question wraps onto as many lines as the language needs, its answers under it.
    Rectangle {
        id: clearStrip
        objectName: "stackClearConfirmStrip"
        visible: card.editor.stackClearConfirm
        Layout.fillWidth: true
        implicitHeight: clearQuestion.implicitHeight + 12
        color: "#3a1a1a"
        border.color: "#8a3a3a"
        border.width: 1
        radius: 2
        // Asked from the keyboard, the question's safe answer takes the focus.
        onVisibleChanged: {
            if (!visible)
                return
            if (clearButton.activeFocus)
                clearCancel.forceActiveFocus(clearButton.focusReason)
        }
        // seen whole once the layout has placed it
        onYChanged: if (visible) card.wantsInView(clearStrip)
        onHeightChanged: if (visible) card.wantsInView(clearStrip)

        ColumnLayout {
            id: clearQuestion
            anchors.fill: parent
            anchors.margins: 6
            spacing: 6

            Text {
                objectName: "stackClearConfirmText"
                Layout.fillWidth: true
                text: Language.tr("dialog.clear_matrix_confirm")
                color: "#f0c4c4"
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 6
                CompactButton {
                    objectName: "stackClearYesButton"
                    Layout.preferredHeight: 22
                    implicitHeight: 22
                    font.bold: true
                    text: Language.tr("confirm.clear")
                    onClicked: card.editor.resetStackEditorToDefaults()
                }
                CompactButton {
                    id: clearCancel
                    objectName: "stackClearCancelButton"
                    Layout.preferredHeight: 22
                    implicitHeight: 22
                    text: Language.tr("common.cancel")
                    onClicked: card.editor.dismissClearQuestion()
                }
            }
        }
    }

    CompactButton {
        objectName: "stackSaveButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 34
        font.bold: true
        text: Language.tr("inspector.save_matrix")
        enabled: card.editor.stackMatrixCells.length > 0
        ToolTip.visible: Tips.tooltipVisible(hovered)
        ToolTip.delay: 800
        ToolTip.text: Language.tr("tip.button.save_matrix")
        onClicked: card.documents.openSaveMatrixDialog()
    }

    CompactButton {
        objectName: "stackOpenButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 34
        font.bold: true
        text: Language.tr("inspector.open_matrix")
        ToolTip.visible: Tips.tooltipVisible(hovered)
        ToolTip.delay: 800
        ToolTip.text: Language.tr("tip.button.open_matrix")
        onClicked: card.documents.requestOpenMatrix()
    }

    CompactButton {
        objectName: "stackCloseButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 34
        text: Language.tr("common.close")
        onClicked: card.cards.closeRibbonOverlay()
    }
}
