import QtQuick
import QtTest

// Whole journeys of a smith through the real main window, across the areas: the editor, the stack
// card, the viewer, the operation cards, the tree, the documents, the worksheet, language and units,
// and the Escape road through the host's filter. Mouse and keys where a user would use them.
WindowTestCase {
    id: testCase
    name: "Workflow"

    function init() {
        resetController()
        appController.language = "en"
        window = createWindow()
    }

    function item(name) { return named(name) }

    function shot(name) {
        waitForRendering(window.contentItem)
        wait(200)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/workflow-" + name + ".png")
    }

    function idle() {
        tryVerify(function () { return !window.operationBusy }, 15000)
        wait(0)
    }

    function click(name) {
        const target = item(name)
        verify(target.visible && target.enabled, name + " cannot be clicked")
        mouseClick(target)
    }

    // The centre of the editor cell (x, y) on the canvas.
    function cellPoint(x, y) {
        const g = window.matrixEditorCanvas.currentGeometry()
        verify(g !== null)
        return { x: g.ox + (x + 0.5) * g.cellW, y: g.oy + (y + 0.5) * g.cellH }
    }

    function typeInto(rowName, text) {
        const field = item(rowName).field
        mouseClick(field)
        wait(0) // the field selects all on focus, deferred
        keySequence("Ctrl+A")
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
        keyClick(Qt.Key_Tab)
        wait(0)
    }

    // Paints with the brush through the canvas and sizes the matrix through the stack card's fields.
    function paintAndSize(cols, rows) {
        click("paletteSwatch_C")
        click("toolButton_brush")
        click("brushSize_1")
        const canvas = window.matrixEditorCanvas
        const a = cellPoint(1, 1), b = cellPoint(3, 1)
        mousePress(canvas, a.x, a.y)
        mouseMove(canvas, (a.x + b.x) / 2, a.y)
        mouseMove(canvas, b.x, b.y)
        mouseRelease(canvas, b.x, b.y)
        typeInto("stackColsRow", String(cols))
        typeInto("stackRowsRow", String(rows))
    }

    function createThroughCard(cols, rows) {
        paintAndSize(cols, rows)
        click("stackCreateButton")
        idle()
        compare(appController.historyStepCount, 1)
    }

    function apply(ribbonId, applyName, steps) {
        click("ribbon:" + ribbonId)
        compare(window.activeOverlayActionId, ribbonId)
        click(applyName)
        idle()
        compare(window.featureTreeList.count, steps)
        compare(window.activeOverlayActionId, "")
    }

    function treeRow(index) {
        const list = window.featureTreeList
        list.positionViewAtIndex(index, ListView.Contain)
        const row = list.itemAtIndex(index)
        verify(row !== null, "no tree row " + index)
        return row
    }

    // --- journeys ---

    function test_paint_size_and_create_a_stack() {
        compare(window.activeOverlayActionId, "files:new")
        paintAndSize(8, 6)
        compare(window.stackMatrixColsInput, "8")
        compare(window.stackMatrixRowsInput, "6")
        compare(window.stackMatrixCells.length, 48)
        compare(window.stackMatrixCells.slice(8, 13), [2, 5, 5, 5, 2])
        compare(item("stackColsRow").field.text, "8")
        // the fields keep following the editor after the user has typed into them
        click("enlargeButton")
        compare(item("stackColsRow").field.text, "16")
        compare(item("stackRowsRow").field.text, "12")
        click("editorUndoButton")
        compare(item("stackColsRow").field.text, "8")
        compare(item("stackRowsRow").field.text, "6")
        shot("1-editor")

        click("stackCreateButton")
        idle()
        compare(appController.historyStepCount, 1)
        compare(window.activeOverlayActionId, "")
        verify(window.viewerLoader.visible && window.viewerLoader.item !== null)
        verify(!window.stackMatrixEditorScreen.visible)
        compare(window.featureTreeList.count, 1)
        compare(treeRow(0).stepLabel, "Seed")
        compare(item("statusSummary").text,
                "Stack 40.0 mm x 6.00 mm x " + window.fmtLen(appController.currentLengthMm, 1)
                + " · Material " + window.fmtVol(appController.currentMaterialVolumeMm3) + " · Domain fill 100.0%")
        compare(item("matrixMiniGridLabel").text, window.tr("matrix.label") + "8×6")
        verify(item("matrixMiniGrid").visible)
        compare(JSON.parse(appController.stackMatrixJson).cells, window.stackMatrixCells)
        shot("1-created")
    }

    function test_operations_undo_redo_and_a_jump() {
        createThroughCard(6, 4)
        tryVerify(function () { return window.viewerLoader.item !== null }, 20000)
        const viewer = window.viewerLoader.item

        click("ribbon:deform:twist")
        const slider = item("twistTurnsSlider")
        const hx = slider.leftPadding + slider.visualPosition * slider.availableWidth
        mouseDrag(slider, hx, slider.height / 2, slider.availableWidth * 0.1, 0)
        verify(appController.twistTurns > 2 && appController.twistTurns < 5, "turns " + appController.twistTurns)
        compare(item("twistTurnsRow").value, appController.twistTurns.toFixed(2))
        shot("2-twist")
        click("twistApplyButton")
        idle()
        compare(window.featureTreeList.count, 2)

        click("ribbon:machining:sand")
        const sandX = item("sandXSlider")
        mouseClick(sandX, sandX.leftPadding + sandX.availableWidth * 0.5, sandX.height / 2)
        fuzzyCompare(appController.sandCoreX, appController.currentWidthMm / 4, 0.2)
        compare(window.matrixGuideSandXMm, appController.sandCoreX)
        verify(window.matrixGuideVisible)
        compare(viewer.showMatrixGuides, true)
        compare(viewer.matrixGuideMode, "sand")
        shot("2-sand-guide")
        click("sandApplyButton")
        idle()
        compare(window.featureTreeList.count, 3)
        compare(viewer.showMatrixGuides, false)

        click("ribbon:machining:bevel")
        compare(viewer.matrixGuideMode, "bevel")
        compare(viewer.showMatrixGuides, true)
        shot("2-bevel-guide")
        click("bevelApplyButton")
        idle()
        compare(window.featureTreeList.count, 4)
        compare(appController.historyCurrentIndex, 3)

        keyClick(Qt.Key_Z, Qt.ControlModifier)
        idle()
        compare(appController.historyCurrentIndex, 2)
        compare(treeRow(3).isApplied, false)
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        idle()
        compare(appController.historyCurrentIndex, 3)

        // the tree's separator: arm under the stack row, confirm
        const row = treeRow(0)
        mouseClick(findChild(row, "separatorLine"))
        compare(window.pendingFeatureSeparatorIndex, 0)
        shot("2-armed")
        mouseClick(findChild(row, "separatorConfirmBar"))
        tryVerify(function () { return appController.historyCurrentIndex === 0 && !window.operationBusy }, 5000)
        compare(treeRow(0).isCurrent, true)
        compare(item("statusSummary").text.indexOf("Stack 40.0 mm x 4.00 mm"), 0)
        shot("2-jumped")
    }

    function test_save_new_reopen_rebuild_and_worksheet() {
        createThroughCard(6, 4)
        apply("deform:twist", "twistApplyButton", 2)
        const target = testSupport.scratchUrl("journey.kelm")
        testSupport.removeFile(target)

        window.openSaveMatrixDialog()
        verify(window.saveMatrixDialog.visible)
        window.saveMatrixDialog.acceptWithFile(target)
        settleSave()
        verify(testSupport.fileExists(target))
        compare(item("statusFileName").text, "journey.kelm")
        compare(window.currentMatrixFileSaved, true)
        compare(item("statusSavedDot").color, Qt.color("#6fd17f"))

        keyClick(Qt.Key_N, Qt.ControlModifier)
        tryVerify(function () { return window.newFileConfirmDialog.opened }, 2000)
        compare(window.newFileConfirmDialog.message, window.tr("dialog.active_stack_new"))
        shot("3-new-question")
        mouseClick(findChild(window.newFileConfirmDialog.contentItem, "questionDiscard"))
        tryVerify(function () { return !window.newFileConfirmDialog.visible }, 2000)
        compare(appController.historyStepCount, 0)
        compare(window.activeOverlayActionId, "files:new")
        verify(window.stackMatrixEditorScreen.visible)
        compare(item("statusFileName").text, "untitled.kelm")
        compare(window.stackMatrixColsInput, "6")
        compare(item("statusSummary").text, window.tr("footer.no_pieces"))
        compare(window.featureTreeList.count, 0)
        verify(!window.viewerLoader.visible)

        // a new sketch begun, then the saved project reopened over it
        typeInto("stackColsRow", "9")
        compare(window.stackMatrixCells.length, 36)
        window.openMatrixDialog.open()
        window.openMatrixDialog.acceptWithFile(target)
        tryVerify(function () { return window.openFileConfirmDialog.opened }, 2000)
        mouseClick(findChild(window.openFileConfirmDialog.contentItem, "questionDiscard"))
        tryVerify(function () { return window.rebuildFeatureTreeDialog.opened }, 2000)
        shot("3-rebuild-question")
        mouseClick(findChild(window.rebuildFeatureTreeDialog.contentItem, "rebuildReplayButton"))
        tryVerify(function () { return appController.historyStepCount === 2 && !window.rebuildFeatureTreeDialog.visible }, 10000)
        tryCompare(window, "operationBusy", false)
        compare(window.featureTreeList.count, 2)
        compare(window.activeOverlayActionId, "")
        verify(window.viewerLoader.visible)
        compare(item("statusFileName").text, "journey.kelm")
        // the mini-grid under the tree shows the rebuilt stack's matrix, not the dropped sketch
        compare(item("matrixMiniGridLabel").text, window.tr("matrix.label") + "6×4")
        compare(window.stackMatrixCells, JSON.parse(appController.stackMatrixJson).cells)
        shot("3-rebuilt")

        const pdf = testSupport.scratchUrl("journey-sheet.pdf")
        testSupport.removeFile(pdf)
        click("ribbon:worksheet")
        tryVerify(function () { return window.saveWorksheetDialog.visible }, 2000)
        verify(window.saveWorksheetDialog.selectedFile.toString().endsWith("/journey-worksheet.pdf"))
        item("worksheetFlow").saveWorksheetTo(pdf)
        window.saveWorksheetDialog.close()
        verify(testSupport.fileExists(pdf))
        verify(testSupport.readFile(pdf).startsWith("%PDF"))
        verify(item("worksheetNoticeBanner").visible)
        compare(item("worksheetNoticeText").text, window.tr("worksheet.notice_saved", ["journey-sheet.pdf"]))
        shot("3-worksheet")
    }

    // Every band, card and the tree follow a switch of language and units in the middle of the work.
    function test_language_and_units_switched_mid_way() {
        createThroughCard(6, 4)
        apply("deform:twist", "twistApplyButton", 2)
        click("ribbon:machining:sand")
        mouseClick(item("languageButton:es"))
        mouseClick(item("unitSegment:imperial"))
        compare(appController.language, "es")
        compare(appController.units, "imperial")
        const ribbonTwist = item("ribbon:deform:twist")
        compare(ribbonTwist.title, "Torsión")
        compare(item("leftPanelCloseButton").text, "Cerrar")
        compare(item("sandXRow").caption, window.tr("panel.sand_x", ["in"]))
        verify(item("sandXRow").value.endsWith(" in"), item("sandXRow").value)
        verify(item("statusSummary").text.indexOf("Paquete 0.") === 0, item("statusSummary").text)
        verify(item("statusSummary").text.indexOf(" in³") > 0)
        compare(item("statusCompute").text, "CPU · " + window.tr("footer.gpu_none"))
        shot("4-spanish-inches-card")

        keyClick(Qt.Key_Escape)
        compare(item("leftPanelTitle").text, window.tr("panel.feature_tree"))
        compare(treeRow(0).stepLabel, window.tr("desc.seed"))
        compare(treeRow(1).stepLabel, window.tr("hist.twist"))
        treeRow(1).treePanel.setFeatureExpanded(1, true)
        wait(0)
        const details = findChild(treeRow(1), "detailsColumn")
        verify(details.visible)
        verify(details.children.length > 0)
        compare(item("matrixMiniGridLabel").text, window.tr("matrix.label") + "6×4")
        shot("4-spanish-inches-tree")

        mouseClick(item("languageButton:en"))
        mouseClick(item("unitSegment:metric"))
        compare(treeRow(1).stepLabel, "Twist")
        compare(ribbonTwist.title, "Twist")
        verify(item("statusSummary").text.indexOf("Stack ") === 0)
    }

    // One Escape press through the host's filter closes the top-most thing at each stage.
    function test_escape_at_each_stage() {
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        verify(!window.stackMatrixEditorScreen.visible)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        compare(window.activeOverlayActionId, "files:new")
        createThroughCard(6, 4)

        click("ribbon:machining:bevel")
        verify(window.matrixGuideVisible)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        compare(window.matrixGuideVisible, false)
        compare(window.viewerLoader.item.showMatrixGuides, false)

        click("ribbon:deform:twist")
        keyClick(Qt.Key_N, Qt.ControlModifier)
        tryVerify(function () { return window.newFileConfirmDialog.opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.newFileConfirmDialog.visible }, 2000)
        compare(window.activeOverlayActionId, "deform:twist")
        compare(appController.historyStepCount, 1)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")

        mouseClick(findChild(treeRow(0), "separatorLine"))
        compare(window.pendingFeatureSeparatorIndex, 0)
        verify(window.featureTreeList.activeFocus)
        keyClick(Qt.Key_Escape)
        compare(window.pendingFeatureSeparatorIndex, -1)
        verify(!window.featureTreeList.activeFocus)
        compare(appController.historyCurrentIndex, 0)

        // the rebuild question is not on the Escape road: the card behind it closes
        const target = testSupport.scratchUrl("escape.kelm")
        testSupport.removeFile(target)
        apply("deform:twist", "twistApplyButton", 2)
        window.openSaveMatrixDialog()
        window.saveMatrixDialog.acceptWithFile(target)
        settleSave()
        click("ribbon:deform:twist")
        window.openMatrixDialog.open()
        window.openMatrixDialog.acceptWithFile(target)
        tryVerify(function () { return window.openFileConfirmDialog.opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.openFileConfirmDialog.visible }, 2000)
        compare(window.rebuildFeatureTreeDialog.visible, false)
        compare(window.activeOverlayActionId, "deform:twist")
        shot("5-after-escapes")
    }
}
