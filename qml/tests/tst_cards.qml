import QtQuick
import QtTest

// The card host, the stack card and its road to a created stack, the twist, sand and bevel cards
// with the controller's values and limits, and the guide state they leave for the 3D view.
WindowTestCase {
    id: testCase
    name: "Cards"

    function init() {
        resetController()
        appController.restoreDefaultStackConfig()
        appController.resetStackMatrixConfig()
        window = createWindow()
        window.stackWidthInput = "40"
        window.stackLengthInput = "200"
    }

    function action(id) {
        for (let i = 0; i < window.headerActions.length; ++i)
            if (window.headerActions[i].id === id)
                return window.headerActions[i]
        return null
    }
    function open(id) {
        window.toggleRibbonOverlay(action(id))
        compare(window.activeOverlayActionId, id)
        wait(0)
    }
    function child(name) { return named(name) }
    function rowValue(rowName) {
        return findChild(child(rowName), "valueText").text
    }
    function waitIdle() {
        tryCompare(window, "operationBusy", false, 20000)
        waitForQueuedCalls()
    }
    function typeInto(field, text) {
        field.forceActiveFocus()
        wait(0)
        field.selectAll()
        if (text === "") {
            keyClick(Qt.Key_Delete)
            return
        }
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }
    function saveShot(name) {
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/" + name + ".png")
    }
    // The user's own move of a card slider to a value the keys cannot reach exactly.
    function moveSlider(slider, value) {
        slider.userMoved(value)
    }

    function createStack() {
        if (window.activeOverlayActionId !== "files:new")
            open("files:new")
        window.createStackFromInspector()
        waitIdle()
        compare(appController.historyStepCount, 1)
        tryCompare(window, "activeOverlayActionId", "")
    }

    // card host

    function test_card_host_opens_one_card_at_a_time() {
        createStack()
        open("deform:twist")
        compare(child("leftPanelTitle").text, window.tr("panel.inspector"))
        verify(child("leftPanelCloseButton").visible)
        window.toggleRibbonOverlay(action("deform:twist"))
        compare(window.activeOverlayActionId, "")
        compare(child("leftPanelTitle").text, window.tr("panel.feature_tree"))

        open("deform:twist")
        open("machining:sand")
        verify(findChild(window.inspectorOverlayLoader.item, "sandXSlider") !== null)
        compare(window.matrixGuideVisible, true)
        compare(window.matrixGuideMode, "sand")

        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        compare(window.matrixGuideVisible, false)
        verify(window.featureTreeList.visible)
        compare(window.featureTreeList.count, 1)
    }

    function test_new_while_stack_card_open_asks_and_keeps_the_card() {
        compare(window.activeOverlayActionId, "files:new")
        verify(!child("leftPanelCloseButton").visible)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        verify(window.newFileConfirmDialog.visible)
        compare(window.activeOverlayActionId, "files:new")
        keyClick(Qt.Key_Escape)
        tryCompare(window.newFileConfirmDialog, "visible", false)
        compare(window.activeOverlayActionId, "files:new")
    }

    function test_overlay_card_components() {
        verify(window.overlayCardComponent("stack") !== null)
        verify(window.overlayCardComponent("twist") !== null)
        verify(window.overlayCardComponent("sand") !== null)
        verify(window.overlayCardComponent("bevel") !== null)
        compare(window.overlayCardComponent("worksheet"), null)
        compare(window.overlayCardComponent(""), null)
    }

    // stack card

    function test_resolution_detents_data() {
        return [
            { tag: "initial 55", value: 55, step: 0, label: "Media", grid: "142x178x570", preview: 303 },
            { tag: "100", value: 100, step: 0, label: "Media", grid: "240x300x959", preview: 560 },
            { tag: "tie 125 goes low", value: 125, step: 0, label: "Media", grid: "", preview: -1 },
            { tag: "130", value: 130, step: 1, label: "Alta", grid: "", preview: -1 },
            { tag: "150", value: 150, step: 1, label: "Alta", grid: "368x460x1471", preview: 899 },
            { tag: "tie 175 goes low", value: 175, step: 1, label: "Alta", grid: "", preview: -1 },
            { tag: "200", value: 200, step: 2, label: "Max", grid: "512x640x2048", preview: 1280 },
            { tag: "0", value: 0, step: 0, label: "Media", grid: "64x80x256", preview: 96 }
        ]
    }
    function test_resolution_detents(data) {
        const step = window.resolutionStepIndexFromValue(data.value)
        compare(step, data.step)
        compare(window.resolutionStepLabelByIndex(step), data.label)
        compare(window.resolutionStepValueFromIndex(step), window.stackResolutionSteps[data.step])
        if (data.grid !== "")
            compare(window.resolutionLabelForValue(data.value), data.grid)
        if (data.preview >= 0)
            compare(window.previewMaxDimForValue(data.value), data.preview)
    }

    // Opening the card must not move a stored resolution onto a detent; the user's move does.
    function test_resolution_slider_writes_only_on_moves() {
        appController.resolution = 130
        window.closeRibbonOverlay()
        open("files:new")
        compare(appController.resolution, 130)
        compare(window.pendingStackResolutionValue, 130)
        const slider = child("resolutionSlider")
        compare(slider.value, 1)
        compare(rowValue("stackResolutionRow"), "Alta")
        compare(child("resolutionReadout").text, "Grid 314x393x1258 · preview máx 758")
        saveShot("card-stack")

        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(appController.resolution, 200)
        compare(window.pendingStackResolutionValue, 200)
        compare(rowValue("stackResolutionRow"), "Max")
        appController.resolution = 0
    }

    function test_dimension_fields_keep_the_typed_text() {
        const tick = window.stackMatrixEditTick
        typeInto(child("stackWidthRow").field, "55")
        compare(window.stackWidthInput, "55")
        compare(window.stackEditorDirty, true)
        verify(window.stackMatrixEditTick >= tick + 2)
        typeInto(child("stackThicknessRow").field, "1.5")
        compare(window.stackMatrixCellThicknessInput, "1.5")
        compare(rowValue("stackHeightRow"), "60.00 mm")
        appController.units = "imperial"
        typeInto(child("stackThicknessRow").field, "0.03937")
        compare(rowValue("stackHeightRow"), "1.575 in")
        verify(child("stackWidthRow").field.parent.children[0].text.indexOf("(in)") > 0)
    }

    function test_count_fields_data() {
        return [
            { tag: "above 256", typed: "300", input: "256", shown: "256", cols: 256, col5: 4, col20: 4 },
            { tag: "below 2", typed: "0", input: "40", shown: "0", cols: 40, col5: 4, col20: 4 },
            { tag: "emptied", typed: "", input: "40", shown: "", cols: 40, col5: 4, col20: 4 },
            { tag: "120 through 12", typed: "120", input: "120", shown: "120", cols: 120, col5: 4, col20: 4 }
        ]
    }
    function test_count_fields(data) {
        const cells = []
        for (let i = 0; i < 40 * 40; ++i)
            cells.push((i % 40) === 5 || (i % 40) === 20 ? 4 : 2)
        window.stackMatrixColsInput = "40"
        window.stackMatrixRowsInput = "40"
        window.stackMatrixCells = cells
        const field = child("stackColsRow").field
        typeInto(field, data.typed)
        compare(window.stackMatrixColsInput, data.input)
        compare(field.text, data.shown)
        compare(window.stackMatrixCells.length, data.cols * 40)
        compare(window.stackEditorDirty, true)
        // Each keystroke resizes from the matrix the edit began with: passing through "3" of "300"
        // or "12" of "120" loses no column.
        compare(window.stackMatrixCells[5], data.col5)
        compare(window.stackMatrixCells[20], data.col20)
    }

    // However the edit ends, the field shows the count in effect, also after text the validator
    // held as intermediate. While typing, a count past the limit shows the limit at once, however it
    // was typed, and a text on its way to a count stays as typed. A count below the limit keeps the
    // count there was, and once the edit ends the field says why, as it does for one past the limit.
    function test_count_field_shows_the_count_when_editing_ends_data() {
        const bs = Qt.Key_Backspace
        const below = "Menos de 2: queda 40. Escribe de 2 a 256."
        return [
            { tag: "0, Return", typed: "0", end: "return", shown: "40", endNote: below },
            { tag: "empty, Return", typed: "", end: "return", shown: "40" },
            { tag: "0, Tab", typed: "0", end: "tab", shown: "40", endNote: below },
            { tag: "empty, focus lost", typed: "", end: "focus", shown: "40" },
            { tag: "300, Return", typed: "300", end: "return", shown: "256", endNote: "Limitado a 256." },
            { tag: "7, Tab", typed: "7", end: "tab", shown: "7" },
            { tag: "300 after a letter taken back, Tab", keys: ["3", "0", "a", bs, "0"], typing: "256", end: "tab",
              shown: "256", note: "Limitado a 256.", endNote: "Limitado a 256." },
            { tag: "300 rows after a letter taken back, Return", rows: true, keys: ["3", "0", "a", bs, "0"], typing: "256",
              end: "return", shown: "256", note: "Limitado a 256.", endNote: "Limitado a 256." },
            { tag: "2560, English", language: "en", keys: ["2", "5", "6", "0"], typing: "256", end: "return", shown: "256",
              note: "Limited to 256.", endNote: "Limited to 256." },
            { tag: "12 rows over a text emptied on the way", rows: true, keys: ["3", bs, "1", "2"], typing: "12", end: "tab",
              shown: "12" },
            { tag: "emptied on the way, Tab", keys: ["3", bs], typing: "", end: "tab", shown: "40" },
            { tag: "-5, Tab", keys: ["-", "5"], typing: "-5", end: "tab", shown: "40", endNote: below },
            { tag: "1 row, Tab", rows: true, keys: ["1"], typing: "1", end: "tab", shown: "40", endNote: below },
            { tag: "1 on the way to 12, Tab", keys: ["1", "2"], typing: "12", end: "tab", shown: "12" },
            { tag: "1, Return, English", language: "en", keys: ["1"], typing: "1", end: "return", shown: "40",
              endNote: "Below 2: 40 kept. Enter 2 to 256." }
        ]
    }
    function test_count_field_shows_the_count_when_editing_ends(data) {
        if (data.language)
            appController.language = data.language
        window.stackMatrixColsInput = "40"
        window.stackMatrixRowsInput = "40"
        window.initStackMatrixCells()
        const row = child(data.rows ? "stackRowsRow" : "stackColsRow")
        const field = row.field
        if (data.keys) {
            typeInto(field, data.keys[0])
            for (const key of data.keys.slice(1))
                keyClick(key)
            compare(field.text, data.typing)
            compare(findChild(row, "fieldNote").visible, data.note !== undefined)
            if (data.note !== undefined)
                compare(findChild(row, "fieldNote").text, data.note)
        } else {
            typeInto(field, data.typed)
        }
        if (data.end === "return")
            keyClick(Qt.Key_Return)
        else if (data.end === "tab")
            keyClick(Qt.Key_Tab)
        else
            child("stackWidthRow").field.forceActiveFocus()
        compare(field.text, data.shown)
        const note = findChild(row, "fieldNote")
        compare(note.visible, data.endNote !== undefined, note.text)
        if (data.endNote !== undefined)
            compare(note.text, data.endNote)
        compare(data.rows ? window.stackMatrixRowsInput : window.stackMatrixColsInput, data.shown)
        compare(data.rows ? window.stackMatrixColsInput : window.stackMatrixRowsInput, "40")
        compare(window.stackMatrixCells.length, Number(data.shown) * 40)
        compare(appController.historyStepCount, 0)
    }

    // The note tells the edit that just ended: it stays while the field shows that count, whatever
    // else is edited, and goes once the field shows another count, a file's count, or the card is
    // opened anew.
    function test_count_note_lasts_while_its_edit_is_shown_data() {
        return [
            { tag: "width edited", road: "width", stays: true },
            { tag: "another count typed", road: "typed" },
            { tag: "a file of the same count opened", road: "open" },
            { tag: "the card opened anew", road: "reopen" }
        ]
    }
    function test_count_note_lasts_while_its_edit_is_shown(data) {
        window.stackMatrixColsInput = "40"
        window.stackMatrixRowsInput = "11"
        window.initStackMatrixCells()
        const row = child("stackRowsRow")
        typeInto(row.field, "1")
        keyClick(Qt.Key_Tab)
        const note = findChild(row, "fieldNote")
        compare(note.visible, true)
        compare(note.text, "Menos de 2: queda 11. Escribe de 2 a 256.")
        if (data.road === "width") {
            typeInto(child("stackWidthRow").field, "55")
            keyClick(Qt.Key_Tab)
        } else if (data.road === "typed") {
            typeInto(row.field, "12")
            keyClick(Qt.Key_Tab)
        } else if (data.road === "open") {
            const file = testSupport.scratchUrl("once-filas.kelm")
            verify(testSupport.writeFile(file, JSON.stringify({ cols: 40, rows: 11, cells: new Array(440).fill(4) })))
            window.openMatrixDialog.open()
            window.openMatrixDialog.acceptWithFile(file)
            // the edit left work to ask about
            verify(window.openFileConfirmDialog.visible)
            findChild(window.openFileConfirmDialog.contentItem, "questionDiscard").clicked()
            compare(window.stackMatrixCells[0], 4)
        } else {
            window.closeRibbonOverlay()
            window.toggleRibbonOverlay(window.headerActions[0])
            compare(window.activeOverlayActionId, "files:new")
        }
        const shown = findChild(child("stackRowsRow"), "fieldNote")
        compare(shown.visible, data.stays === true, shown.text)
    }

    function test_rows_field_resizes_rows() {
        window.stackMatrixColsInput = "40"
        window.stackMatrixRowsInput = "40"
        window.initStackMatrixCells()
        typeInto(child("stackRowsRow").field, "8")
        compare(window.stackMatrixRowsInput, "8")
        compare(window.stackMatrixCells.length, 40 * 8)
        compare(rowValue("stackHeightRow"), "8.00 mm")
    }

    function test_create_stack_data() {
        return [
            { tag: "width 0", units: "metric", width: "0", thickness: "1.0", widthMm: 1, thicknessMm: 1.0 },
            { tag: "width 2500", units: "metric", width: "2500", thickness: "1.0", widthMm: 2000, thicknessMm: 1.0 },
            { tag: "imperial 2 in", units: "imperial", width: "2", thickness: "0.0394", widthMm: 50.8, thicknessMm: 1.00076 },
            { tag: "imperial 1.001 in", units: "imperial", width: "1.001", thickness: "0.0394", widthMm: 25.43, thicknessMm: 1.00076 },
            { tag: "thickness 0.05", units: "metric", width: "40", thickness: "0.05", widthMm: 40, thicknessMm: 0.1 }
        ]
    }
    function test_create_stack(data) {
        appController.units = data.units
        window.stackMatrixColsInput = "4"
        window.stackMatrixRowsInput = "6"
        window.initStackMatrixCells()
        window.stackWidthInput = data.width
        window.stackMatrixCellThicknessInput = data.thickness
        window.persistStackEditorDraft()
        window.stackEditorDirty = true

        child("stackCreateButton").clicked()
        compare(window.operationBusy, true)
        compare(window.operationBusyLabel, "Creando paquete nuevo")
        waitIdle()
        compare(appController.historyStepCount, 1)
        compare(appController.stackWidthMm, data.widthMm)
        const matrix = JSON.parse(appController.stackMatrixJson)
        compare(matrix.matrixCols, 4)
        compare(matrix.matrixRows, 6)
        fuzzyCompare(matrix.cellThicknessMm, data.thicknessMm, 1e-6)
        compare(window.viewerLoader.active, true)
        tryCompare(window, "activeOverlayActionId", "")
        compare(window.stackEditorDirty, false)
        compare(appController.loadStackEditorDraft(), "")
        compare(window.stackWidthInput, window.fmtLenInput(data.widthMm, 1))
    }

    function endEdit(how, otherRow) {
        if (how === "return")
            keyClick(Qt.Key_Return)
        else if (how === "tab")
            keyClick(Qt.Key_Tab)
        else
            mouseClick(child(otherRow).field)
    }

    // However the edit ends, a length field shows the length in effect, limited and in the current
    // unit; text that is no number stays as typed, marked with the limits in the current unit.
    function test_length_fields_show_the_value_in_effect_data() {
        return [
            { tag: "0.01 mm of length, Tab", units: "metric", row: "stackLengthRow", typed: "0.01", end: "tab", shown: "1.0", problem: "" },
            { tag: "0.01 mm of width, Return", units: "metric", row: "stackWidthRow", typed: "0.01", end: "return", shown: "1.0", problem: "" },
            { tag: "hundredths of a mm, focus lost", units: "metric", row: "stackWidthRow", typed: "40.257", end: "focus", shown: "40.26", problem: "" },
            { tag: "above the limit", units: "metric", row: "stackWidthRow", typed: "9000", end: "return", shown: "2000.0", problem: "" },
            { tag: "5 in of thickness", units: "imperial", row: "stackThicknessRow", typed: "5", end: "return", shown: "1.9685", problem: "" },
            { tag: "1 in of width", units: "imperial", row: "stackWidthRow", typed: "1", end: "tab", shown: "1.0000", problem: "" },
            { tag: "abc", units: "metric", row: "stackWidthRow", typed: "abc", end: "return", shown: "abc",
              problem: "No es un número. Escribe de 1 a 2000 mm." },
            { tag: "1/2 in inches", units: "imperial", row: "stackLengthRow", typed: "1/2", end: "tab", shown: "1/2",
              problem: "No es un número. Escribe de 0.0394 a 196.8504 in." },
            { tag: "0.5in", units: "imperial", row: "stackThicknessRow", typed: "0.5in", end: "focus", shown: "0.5in",
              problem: "No es un número. Escribe de 0.0039 a 1.9685 in." }
        ]
    }
    function test_length_fields_show_the_value_in_effect(data) {
        appController.units = data.units
        const row = child(data.row)
        typeInto(row.field, data.typed)
        endEdit(data.end, data.row === "stackWidthRow" ? "stackLengthRow" : "stackWidthRow")
        compare(row.field.text, data.shown)
        compare(findChild(row, "fieldProblem").visible, data.problem !== "")
        compare(findChild(row, "fieldProblemMark").visible, data.problem !== "")
        if (data.problem !== "")
            compare(findChild(row, "fieldProblem").text, data.problem)
        // The next edit takes the mark away; a number then shows its value again.
        typeInto(row.field, "1")
        compare(findChild(row, "fieldProblem").visible, false)
        keyClick(Qt.Key_Return)
        compare(row.field.text, data.units === "imperial" ? "1.0000" : (data.row === "stackThicknessRow" ? "1.00" : "1.0"))
        compare(appController.historyStepCount, 0)
    }

    // A count field refuses a text that is no whole number (marked, with the limits) and changes
    // nothing; a count or a length past its limits is limited and the field says so, in the current
    // unit and language. The next edit takes the word away.
    function test_fields_say_what_they_refused_or_limited_data() {
        return [
            { tag: "2.75 columns", row: "stackColsRow", typed: "2.75", end: "return", shown: "2.75", cols: 40,
              problem: "No es un número entero. Escribe de 2 a 256.", note: "" },
            { tag: "abc columns, English", language: "en", row: "stackColsRow", typed: "abc", end: "tab", shown: "abc", cols: 40,
              problem: "Not a whole number. Enter 2 to 256.", note: "" },
            { tag: "1e2 rows", row: "stackRowsRow", typed: "1e2", end: "return", shown: "1e2", cols: 40,
              problem: "No es un número entero. Escribe de 2 a 256.", note: "" },
            { tag: "275 columns", row: "stackColsRow", typed: "275", end: "return", shown: "256", cols: 256,
              problem: "", note: "Limitado a 256." },
            { tag: "100 in of width, English", language: "en", units: "imperial", row: "stackWidthRow", typed: "100",
              end: "return", shown: "78.7402", cols: 40, problem: "", note: "Limited to 78.7402 in." },
            { tag: "5000 mm of width, then inches", row: "stackWidthRow", typed: "5000", end: "tab", shown: "2000.0",
              cols: 40, problem: "", note: "Limitado a 2000 mm.", switchTo: "imperial", switchedNote: "Limitado a 78.7402 in." },
            { tag: "0 mm of length", row: "stackLengthRow", typed: "0", end: "focus", shown: "1.0", cols: 40,
              problem: "", note: "Limitado a 1 mm." },
            { tag: "0.05 mm of thickness", row: "stackThicknessRow", typed: "0.05", end: "return", shown: "0.10",
              cols: 40, problem: "", note: "Limitado a 0.1 mm." }
        ]
    }
    function test_fields_say_what_they_refused_or_limited(data) {
        if (data.language)
            appController.language = data.language
        if (data.units)
            appController.units = data.units
        window.stackMatrixColsInput = "40"
        window.stackMatrixRowsInput = "40"
        window.initStackMatrixCells()
        const row = child(data.row)
        typeInto(row.field, data.typed)
        endEdit(data.end, data.row === "stackWidthRow" ? "stackLengthRow" : "stackWidthRow")
        compare(row.field.text, data.shown)
        compare(window.stackMatrixCells.length, data.cols * 40)
        compare(window.stackMatrixRowsInput, "40")
        compare(findChild(row, "fieldProblemMark").visible, data.problem !== "")
        compare(findChild(row, "fieldProblem").visible, data.problem !== "")
        if (data.problem !== "")
            compare(findChild(row, "fieldProblem").text, data.problem)
        compare(findChild(row, "fieldNote").visible, data.note !== "")
        if (data.note !== "")
            compare(findChild(row, "fieldNote").text, data.note)
        if (data.switchTo) {
            appController.units = data.switchTo
            compare(findChild(row, "fieldNote").text, data.switchedNote)
        }
        saveShot("field-word-" + data.row)
        typeInto(row.field, "7")
        compare(findChild(row, "fieldProblem").visible, false)
        compare(findChild(row, "fieldNote").visible, false)
        compare(appController.historyStepCount, 0)
    }

    // A count that is no whole number creates nothing; the field keeps it, marked, until a count comes.
    function test_create_refuses_a_count_that_is_no_whole_number() {
        typeInto(child("stackColsRow").field, "2.75")
        mouseClick(child("stackCreateButton"))
        compare(window.operationBusy, false)
        compare(appController.historyStepCount, 0)
        compare(child("stackColsRow").field.text, "2.75")
        verify(findChild(child("stackColsRow"), "fieldProblem").visible)

        typeInto(child("stackColsRow").field, "12")
        mouseClick(child("stackCreateButton"))
        waitIdle()
        compare(appController.historyStepCount, 1)
        compare(JSON.parse(appController.stackMatrixJson).matrixCols, 12)
    }

    // A length that is no number creates nothing: the field stays marked until a number comes.
    function test_create_refuses_a_length_that_is_no_number() {
        typeInto(child("stackWidthRow").field, "abc")
        mouseClick(child("stackCreateButton"))
        compare(window.operationBusy, false)
        compare(appController.historyStepCount, 0)
        compare(window.activeOverlayActionId, "files:new")
        verify(findChild(child("stackWidthRow"), "fieldProblem").visible)
        compare(child("stackWidthRow").field.text, "abc")

        typeInto(child("stackWidthRow").field, "55")
        mouseClick(child("stackCreateButton"))
        waitIdle()
        compare(appController.historyStepCount, 1)
        compare(appController.stackWidthMm, 55)
    }

    // Inches typed are the stack's size to a hundredth of a millimetre, and every read-out of it
    // says so in inches.
    function test_create_in_inches_keeps_what_was_typed() {
        appController.units = "imperial"
        window.stackMatrixColsInput = "4"
        window.stackMatrixRowsInput = "6"
        window.initStackMatrixCells()
        typeInto(child("stackWidthRow").field, "1")
        typeInto(child("stackLengthRow").field, "2.75")
        typeInto(child("stackThicknessRow").field, "0.04")
        // A count the validator holds as intermediate shows the count in effect at the create.
        typeInto(child("stackColsRow").field, "1")
        mouseClick(child("stackCreateButton"))
        compare(child("stackColsRow").field.text, "4")
        waitIdle()
        compare(appController.historyStepCount, 1)
        compare(JSON.parse(appController.stackMatrixJson).matrixCols, 4)
        compare(appController.stackWidthMm, 25.4)
        compare(appController.stackLengthMm, 69.85)
        compare(window.stackWidthInput, "1.0000")
        compare(window.stackLengthInput, "2.7500")
        compare(child("statusSummary").text.indexOf("Paquete 1.00 in x 0.240 in x 2.75 in"), 0)
        compare(appController.historyStepDescriptions[0], "Paquete 1.00 in x 0.24 in x 2.75 in · matriz 4x6")
    }

    // The range of a length's help names the limits in the current unit.
    function test_length_help_names_its_range_in_the_current_unit_data() {
        return [
            { tag: "width in mm", units: "metric", row: "stackWidthRow", range: "Rango: 1 a 2000 mm." },
            { tag: "width in inches", units: "imperial", row: "stackWidthRow", range: "Rango: 0.0394 a 78.7402 in." },
            { tag: "thickness in inches", units: "imperial", row: "stackThicknessRow", range: "Rango: 0.0039 a 1.9685 in." }
        ]
    }
    function test_length_help_names_its_range_in_the_current_unit(data) {
        appController.units = data.units
        mouseClick(findChild(child(data.row), "fieldHelpBadge"))
        const body = child("helpModalBody")
        tryCompare(child("helpModalLayer"), "visible", true)
        verify(body.text.endsWith(data.range), body.text)
        window.helpModalVisible = false
    }

    // The editor's work survives closing and opening the stack card.
    function test_reopening_keeps_unsaved_edits() {
        createStack()
        appController.discardCurrentStack()
        open("files:new")
        const painted = window.stackMatrixCells.slice()
        painted[0] = 5
        window.stackMatrixCells = painted
        window.stackEditorDirty = true
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        open("files:new")
        compare(window.stackMatrixCells[0], 5)
    }

    // Without unsaved edits the host's matrix comes in, and the editor's undo brings back what it replaced.
    function test_reopening_replaces_clean_editor_with_undo() {
        createStack()
        appController.discardCurrentStack()
        open("files:new")
        window.stackMatrixColsInput = "6"
        window.stackMatrixRowsInput = "3"
        window.stackMatrixCells = [1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3]
        window.stackEditorDirty = false
        window.closeRibbonOverlay()
        open("files:new")
        compare(window.stackMatrixColsInput, "40")
        compare(window.stackMatrixCells.length, 1600)
        window.stackMatrixUndo()
        compare(window.stackMatrixColsInput, "6")
        compare(window.stackMatrixCells[12], 3)
    }

    function test_new_stack_discard_stays_cleared() {
        createStack()
        appController.discardCurrentStack()
        open("files:new")
        const painted = window.stackMatrixCells.slice()
        painted[3] = 6
        window.stackMatrixCells = painted
        window.stackEditorDirty = true
        window.toggleRibbonOverlay(action("files:new"))
        verify(window.newFileConfirmDialog.visible)
        window.newFileConfirmDialog.discardChosen()
        compare(window.activeOverlayActionId, "files:new")
        compare(window.stackMatrixCells[3], 2)
        compare(window.stackEditorDirty, false)

        keyClick(Qt.Key_Escape)
        open("files:new")
        compare(window.stackMatrixCells[3], 2)
        compare(window.stackMatrixCells.length, 1600)
    }

    function test_clear_confirmation_outlives_the_card() {
        child("stackClearButton").clicked()
        compare(window.stackClearConfirm, true)
        verify(child("stackClearConfirmStrip").visible)
        window.closeRibbonOverlay()
        open("files:new")
        verify(child("stackClearConfirmStrip").visible)
        child("stackClearCancelButton").clicked()
        compare(window.stackClearConfirm, false)
    }

    // The clear question reads whole in the card's width, in both languages, and a created stack or
    // a discard withdraws it: it was about the editor as it was before them.
    function test_clear_question_reads_whole_and_ends_with_the_editor_it_asked_about_data() {
        return [ { tag: "es, then create", language: "es", road: "create" },
                 { tag: "en, then discard", language: "en", road: "discard" } ]
    }
    function test_clear_question_reads_whole_and_ends_with_the_editor_it_asked_about(data) {
        appController.language = data.language
        wait(0)
        mouseClick(child("stackClearButton"))
        const strip = child("stackClearConfirmStrip")
        verify(strip.visible)
        waitForRendering(window.contentItem)
        const question = child("stackClearConfirmText")
        verify(!question.truncated)
        verify(question.lineCount >= 1)
        const inStrip = question.mapToItem(strip, 0, 0)
        verify(inStrip.y + question.height <= strip.height, "the question overflows its strip")
        for (const name of ["stackClearYesButton", "stackClearCancelButton"]) {
            const answer = child(name)
            const at = answer.mapToItem(strip, 0, 0)
            verify(at.x >= 0 && at.x + answer.width <= strip.width && at.y + answer.height <= strip.height,
                   name + " at " + at.x + "," + at.y + " size " + answer.width + "x" + answer.height + " in " + strip.width + "x" + strip.height)
        }
        saveShot("clear-question-" + data.language)

        if (data.road === "create") {
            mouseClick(child("stackCreateButton"))
            waitIdle()
            compare(appController.historyStepCount, 1)
            compare(window.stackClearConfirm, false)
            keyClick(Qt.Key_N, Qt.ControlModifier)
            verify(window.newFileConfirmDialog.visible)
            mouseClick(findChild(window.newFileConfirmDialog.contentItem, "questionDiscard"))
            compare(appController.historyStepCount, 0)
        } else {
            keyClick(Qt.Key_N, Qt.ControlModifier)
            verify(window.newFileConfirmDialog.visible)
            mouseClick(findChild(window.newFileConfirmDialog.contentItem, "questionDiscard"))
        }
        compare(window.activeOverlayActionId, "files:new")
        wait(0)
        compare(window.stackClearConfirm, false)
        verify(!child("stackClearConfirmStrip").visible)
        appController.language = "es"
    }

    // twist card

    function test_twist_card_keeps_stored_turns_data() {
        return [
            { tag: "above the slider", stored: 25, shown: "25.00", slider: 10 },
            { tag: "two decimals", stored: 2.25, shown: "2.25", slider: 2.25 }
        ]
    }
    function test_twist_card_keeps_stored_turns(data) {
        createStack()
        appController.twistTurns = data.stored
        const spy = spyOn("twistTurnsChanged", spyA)
        open("deform:twist")
        compare(spy.count, 0)
        compare(appController.twistTurns, data.stored)
        compare(rowValue("twistTurnsRow"), data.shown)
        compare(child("twistTurnsSlider").value, data.slider)
        compare(window.matrixGuideVisible, false)
    }

    function test_twist_card_apply() {
        createStack()
        appController.twistTurns = 2
        open("deform:twist")
        saveShot("card-twist")
        const slider = child("twistTurnsSlider")
        // A drag does not snap to the 0.5 step; what it writes has one decimal.
        mousePress(slider, slider.width * 0.37, slider.height / 2)
        mouseMove(slider, slider.width * 0.41, slider.height / 2)
        mouseRelease(slider, slider.width * 0.41, slider.height / 2)
        compare(appController.twistTurns, Math.round(slider.value * 10) / 10)
        verify(appController.twistTurns > 3 && appController.twistTurns < 5, appController.twistTurns)
        verify(slider.value * 2 !== Math.round(slider.value * 2), slider.value)
        moveSlider(slider, 3.74)
        compare(appController.twistTurns, 3.7)
        compare(rowValue("twistTurnsRow"), "3.70")
        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(appController.twistTurns, 4.2)

        child("twistApplyButton").clicked()
        compare(window.operationBusyLabel, "Torsión")
        waitIdle()
        compare(appController.historyStepCount, 2)
        tryCompare(window, "activeOverlayActionId", "")
    }

    // bevel card

    function test_bevel_card_sorts_sides_and_follows_the_axis() {
        createStack()
        appController.bevelAxis = 0
        appController.bevelSideAThicknessMm = 4
        appController.bevelSideBThicknessMm = 8
        open("machining:bevel")
        saveShot("card-bevel")
        const a = child("bevelSideASlider")
        const b = child("bevelSideBSlider")
        fuzzyCompare(a.to, appController.currentHeightMm, 1e-9)
        compare(window.matrixGuideMode, "bevel")
        compare(window.matrixGuideAxis, 0)
        compare(window.matrixGuideBevelSideAMm, 4)
        compare(window.matrixGuideBevelSideBMm, 8)

        moveSlider(a, 10.04)
        compare(appController.bevelSideAThicknessMm, 8)
        compare(appController.bevelSideBThicknessMm, 10)
        compare(a.value, 8)
        compare(b.value, 10)
        compare(window.matrixGuideBevelSideAMm, 8)
        compare(window.matrixGuideBevelSideBMm, 10)
        compare(rowValue("bevelSideARow"), "8.00 mm")

        child("bevelAxisX").clicked()
        compare(appController.bevelAxis, 0)
        verify(child("bevelAxisX").checked)
        verify(!child("bevelAxisY").checked)

        child("bevelAxisY").clicked()
        compare(appController.bevelAxis, 1)
        verify(child("bevelAxisY").checked)
        fuzzyCompare(a.to, appController.currentWidthMm, 1e-9)
        compare(window.matrixGuideAxis, 1)

        moveSlider(a, 0)
        compare(appController.bevelSideAThicknessMm, 0)
        compare(window.matrixGuideBevelSideAMm, 0.1)

        appController.units = "imperial"
        compare(rowValue("bevelSideBRow"), "0.394 in")
        verify(findChild(child("bevelSideBRow"), "valueText") !== null)
    }

    // A thinner state bounds what the bevel applies and shows; the side set stays for the next
    // state, and changes only when the smith moves its slider.
    function test_bevel_side_outlasts_a_thinner_state() {
        createStack()
        appController.bevelAxis = 0
        appController.bevelSideAThicknessMm = 4
        appController.bevelSideBThicknessMm = 8
        appController.sandCoreX = 0
        appController.sandCoreY = 3
        open("machining:sand")
        mouseClick(child("sandApplyButton"))
        waitIdle()
        const h = appController.currentHeightMm
        verify(h < 8, h)
        compare(appController.bevelSideBThicknessMm, 8)

        open("machining:bevel")
        compare(rowValue("bevelSideBRow"), window.fmtLen(h, 2))
        fuzzyCompare(child("bevelSideBSlider").value, h, 1e-9)
        fuzzyCompare(window.matrixGuideBevelSideBMm, h, 1e-9)
        mouseClick(child("bevelApplyButton"))
        waitIdle()
        compare(appController.historyStepCount, 3)
        verify(appController.historyStepDescriptions[2].indexOf(window.fmtLen(h, 2)) >= 0,
               appController.historyStepDescriptions[2])
        compare(appController.bevelSideBThicknessMm, 8)

        verify(appController.jumpToHistoryIndex(0))
        open("machining:bevel")
        compare(rowValue("bevelSideBRow"), "8.00 mm")
        child("bevelSideBSlider").forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(appController.bevelSideBThicknessMm, 8.5)
        compare(rowValue("bevelSideBRow"), "8.50 mm")
    }

    // A card's read-out is the value applied with the decimals the history prints.
    function test_card_readouts_match_the_history_data() {
        return [
            { tag: "sand X 5 mm in inches", units: "imperial", card: "machining:sand", row: "sandXRow", shown: "0.197 in" },
            { tag: "bevel A 4 mm in inches", units: "imperial", card: "machining:bevel", row: "bevelSideARow", shown: "0.157 in" },
            { tag: "bevel B 8 mm in inches", units: "imperial", card: "machining:bevel", row: "bevelSideBRow", shown: "0.315 in" },
            { tag: "sand X 5 mm", units: "metric", card: "machining:sand", row: "sandXRow", shown: "5.00 mm" },
            { tag: "bevel B 8 mm", units: "metric", card: "machining:bevel", row: "bevelSideBRow", shown: "8.00 mm" }
        ]
    }
    function test_card_readouts_match_the_history(data) {
        createStack()
        appController.units = data.units
        appController.sandCoreX = 5
        appController.sandCoreY = 0
        appController.bevelAxis = 0
        appController.bevelSideAThicknessMm = 4
        appController.bevelSideBThicknessMm = 8
        open(data.card)
        compare(rowValue(data.row), data.shown)
        mouseClick(child(data.card === "machining:sand" ? "sandApplyButton" : "bevelApplyButton"))
        waitIdle()
        verify(appController.historyStepDescriptions[1].indexOf(data.shown) >= 0, appController.historyStepDescriptions[1])
    }

    function test_bevel_card_apply_hides_the_guide_first() {
        createStack()
        appController.bevelAxis = 0
        appController.bevelSideAThicknessMm = 4
        appController.bevelSideBThicknessMm = 8
        open("machining:bevel")
        compare(window.matrixGuideVisible, true)
        child("bevelApplyButton").clicked()
        compare(window.matrixGuideVisible, false)
        compare(window.operationBusyLabel, "Bisel")
        waitIdle()
        compare(appController.historyStepCount, 2)
        tryCompare(window, "activeOverlayActionId", "")
    }

    // sand card

    function test_sand_card_writes_only_user_moves() {
        createStack()
        appController.sandCoreX = 6
        appController.sandCoreY = 0
        const spyX = spyOn("sandCoreXChanged", spyA)
        const spyY = spyOn("sandCoreYChanged", spyB)
        open("machining:sand")
        saveShot("card-sand")
        compare(spyX.count, 0)
        compare(spyY.count, 0)
        compare(window.matrixGuideMode, "sand")
        compare(window.matrixGuideSandXMm, 6)
        compare(window.matrixGuideSandYMm, 0)
        const x = child("sandXSlider")
        const y = child("sandYSlider")
        fuzzyCompare(x.to, appController.currentWidthMm / 2, 1e-9)
        fuzzyCompare(y.to, appController.currentHeightMm / 2, 1e-9)

        moveSlider(x, x.to)
        fuzzyCompare(appController.sandCoreX, appController.currentWidthMm / 2, 0.05 + 1e-9)
        compare(window.matrixGuideSandXMm, appController.sandCoreX)
        moveSlider(y, 3.26)
        compare(appController.sandCoreY, 3.3)
        compare(window.matrixGuideSandYMm, 3.3)
        compare(rowValue("sandYRow"), "3.30 mm")
        appController.units = "imperial"
        compare(rowValue("sandYRow"), "0.130 in")
        verify(child("sandYRow").children[0].text.indexOf("(in)") > 0)

        child("sandApplyButton").clicked()
        compare(window.matrixGuideVisible, false)
        compare(window.operationBusyLabel, "Mecanizado")
        waitIdle()
        compare(appController.historyStepCount, 2)
        tryCompare(window, "activeOverlayActionId", "")
    }

    // A narrower state bounds the sand core applied and shown; the core set stays for the next
    // billet, and changes only when the smith moves its slider.
    function test_sand_core_outlasts_a_narrower_state() {
        // a flat bar, which a twist of two turns narrows
        window.stackMatrixRowsInput = "4"
        createStack()
        appController.sandCoreX = 6
        appController.sandCoreY = 0
        appController.twistTurns = 2
        open("deform:twist")
        mouseClick(child("twistApplyButton"))
        waitIdle()
        const half = appController.currentWidthMm / 2
        verify(half < 6, half)
        compare(appController.sandCoreX, 6)

        open("machining:sand")
        compare(rowValue("sandXRow"), window.fmtLen(half, 2))
        fuzzyCompare(child("sandXSlider").value, half, 1e-9)
        fuzzyCompare(window.matrixGuideSandXMm, half, 1e-9)
        mouseClick(child("sandApplyButton"))
        waitIdle()
        compare(appController.historyStepCount, 3)
        verify(appController.historyStepDescriptions[2].indexOf(window.fmtLen(half, 2)) >= 0,
               appController.historyStepDescriptions[2])
        compare(appController.sandCoreX, 6)

        verify(appController.discardCurrentStack())
        createStack()
        compare(appController.currentWidthMm, 40)
        open("machining:sand")
        compare(rowValue("sandXRow"), "6.00 mm")
        compare(window.matrixGuideSandXMm, 6)
        child("sandXSlider").forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(appController.sandCoreX, 6.5)
        compare(rowValue("sandXRow"), "6.50 mm")
    }

    // The runner leaves the card of a failed operation open; its guide comes back with it.
    function test_failed_sand_core_keeps_card_and_guide() {
        createStack()
        open("machining:sand")
        appController.discardCurrentStack()
        child("sandApplyButton").clicked()
        compare(window.matrixGuideVisible, false)
        waitIdle()
        compare(window.activeOverlayActionId, "machining:sand")
        compare(window.matrixGuideVisible, true)
        compare(window.matrixGuideMode, "sand")
    }

    function test_help_badge_opens_its_topic() {
        const badges = findAllBy(window.inspectorOverlayLoader.item, function (c) {
            return c.topic !== undefined && c.size !== undefined && c.visible
        })
        compare(badges.map(function (b) { return b.topic }),
                ["inspector", "param.width", "param.length", "param.thickness", "param.cols", "param.rows", "param.resolution"])
        compare(badges[0].size, 16)
        compare(badges[1].size, 14)
        mouseClick(badges[0])
        compare(window.helpModalVisible, true)
    }

    function test_twist_card_clears_the_bevel_guide() {
        createStack()
        open("machining:bevel")
        compare(window.matrixGuideVisible, true)
        open("deform:twist")
        compare(window.matrixGuideVisible, false)
        compare(window.matrixGuideMode, "")
    }

    SignalSpy { id: spyA }
    SignalSpy { id: spyB }
    function spyOn(signalName, spy) {
        spy.target = appController
        spy.signalName = signalName
        spy.clear()
        return spy
    }
}
