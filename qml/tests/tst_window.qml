import QtQuick
import QtTest

// The main window at start-up, without a host, the busy runner, the shortcuts and the Escape road,
// driven through the real window, the real controller and the host's Escape filter.
WindowTestCase {
    id: testCase
    name: "Window"

    function createSmallStack() {
        verify(appController.createStackFromMatrix(2, 2, 1.0, "[1,2,2,1]", 40, 100))
        compare(appController.historyStepCount, 1)
    }

    // --- start-up ---

    function test_startup_opens_stack_card_with_the_controllers_matrix() {
        compare(window.activeOverlayActionId, "files:new")
        compare(window.activeOverlayAction, window.headerActions[0])
        verify(window.stackMatrixEditorScreen.visible)
        compare(window.featureTreeList.count, 0)
        compare(window.stackMatrixCells.length, window.stackMatrixCols() * window.stackMatrixRows())
        compare(window.stackWidthInput, window.fmtLenInput(appController.stackWidthMm, 1))
        compare(window.currentMatrixFileName, "untitled.kelm")
        compare(window.currentMatrixFileSaved, false)
        compare(window.pendingStackResolutionValue, appController.resolution)
        verify(!window.viewerLoader.active || !window.viewerLoader.visible)
        wait(300)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/window-startup.png")
    }

    function test_startup_reads_the_stored_projection() {
        cleanup()
        testSupport.setAppSetting("viewer/orthographic", true)
        window = createWindow()
        compare(window.viewerOrthographic, true)
        window.viewerOrthographic = false
        tryVerify(function () { return String(testSupport.appSetting("viewer/orthographic")) === "false" }, 3000)
    }

    function test_startup_restores_a_stored_draft() {
        cleanup()
        appController.saveStackEditorDraft(JSON.stringify({ cols: 3, rows: 2, cellThicknessMm: 0.5, widthMm: 25, lengthMm: 120, cells: [1, 3, 4, 5, 6, 1] }))
        window = createWindow()
        compare(window.stackMatrixColsInput, "3")
        compare(window.stackMatrixRowsInput, "2")
        compare(window.stackMatrixCells, [1, 3, 4, 5, 6, 1])
        compare(window.stackMatrixCellThicknessInput, "0.50")
        compare(window.stackWidthInput, "25.0")
        compare(window.stackLengthInput, "120.0")
    }

    function test_window_and_header_show_the_product_name() {
        compare(window.title, "Tarsquell")
        compare(findChild(window.contentItem, "headerTitle").children[0].text, "Tarsquell")
    }

    function test_window_without_controller_shows_fallbacks_and_calls_nothing() {
        const bare = testSupport.createWithoutController(testCase, "qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(bare !== null)
        compare(bare.controllerReady, false)
        compare(bare.tr("footer.stack"), "footer.stack")
        compare(bare.appLanguage, "es")
        compare(bare.appUnits, "metric")
        compare(bare.displayVersion, "1.30")
        compare(bare.activeOverlayActionId, "files:new")
        bare.createStackFromInspector()
        compare(bare.operationBusy, false)
        compare(appController.historyStepCount, 0)
        bare.bypassNewFilePrompt = true
        bare.close()
        bare.destroy()
        wait(0)
    }

    // --- the busy runner ---

    function test_badge_is_drawn_before_the_work_runs() {
        let badgeSeen = false
        const badge = findChild(window.contentItem, "busyBadge")
        verify(badge !== null)
        window.closeRibbonOverlay()
        window.runBusyOperation("Twist", function () { badgeSeen = badge.visible; return true })
        verify(window.operationBusy)
        verify(badge.visible)
        compare(findChild(badge, "busyLabel").text, window.tr("busy.processing") + "Twist")
        tryVerify(function () { return !window.operationBusy }, 2000)
        verify(badgeSeen)
        grabImage(window.contentItem)
    }

    function test_minimum_time_counts_from_the_request() {
        const requested = Date.now()
        let ended = 0
        window.runBusyOperation("x", function () { return true })
        tryVerify(function () { return !window.operationBusy }, 2000)
        ended = Date.now()
        verify(ended - requested >= 215, "busy for " + (ended - requested) + " ms")
    }

    function test_second_request_is_dropped() {
        let runs = 0
        window.runBusyOperation("first", function () { runs += 1; return true })
        window.runBusyOperation("second", function () { runs += 10; return true })
        compare(window.operationBusyLabel, "first")
        tryVerify(function () { return !window.operationBusy }, 2000)
        compare(runs, 1)
    }

    // The window hands the minimum time on to its runner; how the runner reads it is the runner's test.
    function test_minimum_time_reaches_the_runner() {
        let seen = -1
        window.runBusyOperation("x", function () { seen = window.operationBusyMinVisibleMs; return true }, 12.6)
        compare(window.operationBusyMinVisibleMs, 13)
        tryVerify(function () { return !window.operationBusy }, 2000)
        compare(seen, 13)
        compare(window.operationBusyMinVisibleMs, 220)
    }

    function test_zero_minimum_ends_with_the_work_and_closes_the_card() {
        window.toggleRibbonOverlay(window.headerActions[1])
        compare(window.activeOverlayActionId, "deform:twist")
        let finishedWithTheWork = false
        window.runBusyOperation("jump", function () { return true }, 0)
        window.operationBusyChanged.connect(function () { finishedWithTheWork = finishedWithTheWork || !window.operationBusy })
        tryCompare(window, "operationBusy", false)
        verify(finishedWithTheWork)
        tryCompare(window, "activeOverlayActionId", "")
    }

    function test_throwing_work_still_ends_and_closes_the_card() {
        window.toggleRibbonOverlay(window.headerActions[1])
        ignoreWarning(/boom/)
        window.runBusyOperation("x", function () { throw new Error("boom") }, 0)
        tryVerify(function () { return !window.operationBusy }, 2000)
        tryCompare(window, "activeOverlayActionId", "")
    }

    function test_failed_work_leaves_its_card_open() {
        window.toggleRibbonOverlay(window.headerActions[1])
        window.runBusyOperation(window.tr("panel.twist"), function () { return appController.applyTwist() }, 0)
        tryVerify(function () { return !window.operationBusy }, 2000)
        waitForQueuedCalls()
        compare(window.activeOverlayActionId, "deform:twist")
    }

    function test_stack_creation_badge_shows_above_the_editor_screen() {
        verify(window.stackMatrixEditorScreen.visible)
        const badge = findChild(window.contentItem, "busyBadge")
        verify(badge.z > window.stackMatrixEditorScreen.z)
        window.stackMatrixColsInput = "2"
        window.stackMatrixRowsInput = "2"
        window.stackMatrixCells = [1, 2, 2, 1]
        window.createStackFromInspector()
        verify(badge.visible)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/window-busy.png")
        tryVerify(function () { return !window.operationBusy }, 10000)
        compare(appController.historyStepCount, 1)
        compare(window.activeOverlayActionId, "")
        compare(window.stackEditorDirty, false)
        wait(300)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/window-created.png")
    }

    // --- shortcuts ---

    function test_ctrl_n_opens_the_stack_card_or_asks() {
        window.closeRibbonOverlay()
        keyClick(Qt.Key_N, Qt.ControlModifier)
        compare(window.activeOverlayActionId, "files:new")
        keyClick(Qt.Key_N, Qt.ControlModifier)
        verify(window.newFileConfirmDialog.visible)
        window.newFileConfirmDialog.close()
    }

    function test_ctrl_z_in_the_editor_undoes_the_editor() {
        window.stackMatrixPushUndo()
        window.stackMatrixCells = window.stackMatrixCells.map(function () { return 5 })
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(window.stackMatrixCells[0], 2)
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        compare(window.stackMatrixCells[0], 5)
        compare(appController.historyStepCount, 0)
    }

    function test_ctrl_z_outside_the_editor_undoes_a_step_and_closes_the_card() {
        createSmallStack()
        verify(appController.applyTwist())
        compare(appController.historyCurrentIndex, 1)
        window.closeRibbonOverlay()
        window.toggleRibbonOverlay(window.headerActions[1])
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryVerify(function () { return !window.operationBusy }, 5000)
        compare(appController.historyCurrentIndex, 0)
        tryCompare(window, "activeOverlayActionId", "")
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        tryVerify(function () { return !window.operationBusy }, 5000)
        compare(appController.historyCurrentIndex, 1)
    }

    function test_return_creates_only_from_the_stack_card_and_not_in_a_field() {
        const field = findChild(window.contentItem, "stackCreateButton")
        window.stackMatrixColsInput = "2"
        window.stackMatrixRowsInput = "2"
        window.stackMatrixCells = [1, 2, 2, 1]
        window.toggleRibbonOverlay(window.headerActions[1])
        keyClick(Qt.Key_Return)
        waitForQueuedCalls()
        compare(appController.historyStepCount, 0)
        window.closeRibbonOverlay()
        window.toggleRibbonOverlay(window.headerActions[0])
        keyClick(Qt.Key_Enter)
        tryVerify(function () { return !window.operationBusy && appController.historyStepCount === 1 }, 10000)
    }

    function test_letters_in_a_text_field_do_not_reach_the_view() {
        const input = Qt.createQmlObject('import Brakmor; CompactTextField { width: 100 }', window.contentItem)
        input.forceActiveFocus()
        wait(0)
        const planes = window.showReferencePlanes
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_X)
        compare(window.showReferencePlanes, planes)
        compare(input.text, "px")
        verify(!window.canUseViewerHotkeys())
        input.focus = false
        input.destroy()
        window.contentItem.forceActiveFocus()
        verify(window.canUseViewerHotkeys())
        keyClick(Qt.Key_P)
        compare(window.showReferencePlanes, !planes)
    }

    function test_shortcuts_do_nothing_under_a_modal_question() {
        createSmallStack()
        window.stackMatrixColsInput = "2"
        window.stackMatrixRowsInput = "2"
        window.stackMatrixCells = [1, 2, 2, 1]
        window.exitAppConfirmDialog.open()
        tryVerify(function () { return window.exitAppConfirmDialog.opened }, 2000)
        const planes = window.showReferencePlanes
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        keyClick(Qt.Key_P)
        waitForQueuedCalls()
        compare(window.operationBusy, false)
        compare(appController.historyStepCount, 1)
        compare(window.showReferencePlanes, planes)
        // Return is the question's own: it presses the focused safe answer, Cancel
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !window.exitAppConfirmDialog.visible }, 2000)
        waitForQueuedCalls()
        compare(window.operationBusy, false)
        compare(appController.historyStepCount, 1)
        compare(window.pendingAppExitAfterSave, false)
        verify(window.visible)
    }

    // --- Escape ---

    function test_one_escape_press_closes_one_thing() {
        window.pendingFeatureSeparatorIndex = 0
        window.pendingAppExitAfterSave = true
        window.exitAppConfirmDialog.open()
        tryVerify(function () { return window.exitAppConfirmDialog.opened }, 2000)
        const pulse = window.escapePulse
        keyClick(Qt.Key_Escape)
        compare(window.escapePulse, pulse + 2)
        tryVerify(function () { return !window.exitAppConfirmDialog.visible }, 2000)
        compare(window.pendingAppExitAfterSave, false)
        compare(window.activeOverlayActionId, "files:new")
        wait(0)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        compare(window.pendingFeatureSeparatorIndex, -1)
        window.pendingFeatureSeparatorIndex = 0
        wait(0)
        keyClick(Qt.Key_Escape)
        compare(window.pendingFeatureSeparatorIndex, -1)
    }

    function test_escape_order_data() {
        return [
            { tag: "new-file question before the card", dialog: "newFileConfirmDialog", flag: "newFilePendingAfterSave" },
            { tag: "exit question before the card", dialog: "exitAppConfirmDialog", flag: "pendingAppExitAfterSave" },
            { tag: "update notice before the card", dialog: "updateMessageDialog", flag: "" },
            { tag: "open question before the card", dialog: "openFileConfirmDialog", flag: "" },
            { tag: "replace question before the card", dialog: "replaceFileConfirmDialog", flag: "pendingAppExitAfterSave",
              backTo: "saveMatrixDialog" },
            { tag: "rebuild question before the card", dialog: "rebuildFeatureTreeDialog", flag: "" },
            { tag: "save dialog before the card", dialog: "saveMatrixDialog", flag: "newFilePendingAfterSave" },
            { tag: "open dialog before the card", dialog: "openMatrixDialog", flag: "" },
            { tag: "worksheet dialog before the card", dialog: "saveWorksheetDialog", flag: "" },
            { tag: "worksheet replace question before the card", dialog: "replaceWorksheetDialog", flag: "",
              backTo: "saveWorksheetDialog" },
            { tag: "help dialog before the card", dialog: "helpDialog", flag: "" }
        ]
    }
    function test_escape_order(row) {
        if (row.flag !== "")
            window[row.flag] = true
        window[row.dialog].open()
        tryVerify(function () { return window[row.dialog].opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window[row.dialog].visible }, 2000)
        // a replace question goes back to its save dialog, and the save goes on until that closes
        if (row.backTo !== undefined) {
            tryVerify(function () { return window[row.backTo].opened }, 2000)
            if (row.flag !== "")
                compare(window[row.flag], true)
            compare(window.activeOverlayActionId, "files:new")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !window[row.backTo].visible }, 2000)
        }
        if (row.flag !== "")
            compare(window[row.flag], false)
        compare(window.activeOverlayActionId, "files:new")
    }

    // Which of two shown dialogs lies on top does not hang on the order they were opened in.
    function test_escape_closes_the_upper_of_two_data() {
        return [
            { tag: "update notice over the close question", lower: "exitAppConfirmDialog", upper: "updateMessageDialog" },
            { tag: "close question over a question", lower: "newFileConfirmDialog", upper: "exitAppConfirmDialog" },
            { tag: "replace question over the save dialog", lower: "saveMatrixDialog", upper: "replaceFileConfirmDialog" },
            { tag: "file dialog over the help dialog", lower: "helpDialog", upper: "openMatrixDialog" }
        ]
    }
    function test_escape_closes_the_upper_of_two(row) {
        for (const first of [row.lower, row.upper]) {
            const second = first === row.lower ? row.upper : row.lower
            window[first].open()
            window[second].open()
            tryVerify(function () { return window[first].opened && window[second].opened }, 2000)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !window[row.upper].visible }, 2000)
            verify(window[row.lower].visible)
            wait(0)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !window[row.lower].visible }, 2000)
            compare(window.activeOverlayActionId, "files:new")
            wait(0)
        }
    }

    function test_escape_repeats_work_down_the_cases() {
        window.pendingFeatureSeparatorIndex = 1
        keyPress(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        wait(0)
        keyPress(Qt.Key_Escape, Qt.NoModifier, -1)
        keyRelease(Qt.Key_Escape)
        // an auto-repeat passes the filter and reaches the Escape shortcut
        const shortcutsBefore = window.escapePulse
        window.pendingFeatureSeparatorIndex = 1
        wait(0)
        window.handleEscapeAction()
        compare(window.pendingFeatureSeparatorIndex, -1)
        compare(window.escapePulse, shortcutsBefore)
    }

    // The help dialog is modal: a notice or question that turns up unasked lies over it, the card under it.
    function test_escape_closes_the_help_dialog_after_what_lies_over_it() {
        window.openHelpDialog()
        tryVerify(function () { return window.helpDialog.opened }, 2000)
        window.updateMessageDialog.open()
        tryVerify(function () { return window.updateMessageDialog.opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.updateMessageDialog.visible }, 2000)
        verify(window.helpDialog.visible)
        wait(0)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.helpDialog.visible }, 2000)
        compare(window.activeOverlayActionId, "files:new")
    }

    // The help card lies under every dialog and over the card.
    function test_escape_closes_the_help_card_after_a_question_over_it() {
        window.openHelp("bevel")
        window.exitAppConfirmDialog.open()
        tryVerify(function () { return window.exitAppConfirmDialog.opened }, 2000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !window.exitAppConfirmDialog.visible }, 2000)
        verify(window.helpModalVisible)
        compare(window.activeOverlayActionId, "files:new")
        wait(0)
        keyClick(Qt.Key_Escape)
        compare(window.helpModalVisible, false)
        compare(window.activeOverlayActionId, "files:new")
    }

    function test_left_click_on_empty_window_disarms_the_separator() {
        window.closeRibbonOverlay()
        window.pendingFeatureSeparatorIndex = 0
        // the gap between the left panel and the viewport holds no control
        const x = 10 + window.featurePanelWidth + 4
        mouseClick(window.contentItem, x, window.height / 2, Qt.RightButton)
        compare(window.pendingFeatureSeparatorIndex, 0)
        mouseClick(window.contentItem, x, window.height / 2, Qt.LeftButton)
        compare(window.pendingFeatureSeparatorIndex, -1)
    }

    // --- compact controls ---

    function test_compact_button_colours_data() {
        return [
            { tag: "disabled and checked", enabled: false, checked: true, fill: "#223040", label: "#6d7990" },
            { tag: "checked", enabled: true, checked: true, fill: "#365174", label: "#e8c15a" },
            { tag: "plain", enabled: true, checked: false, fill: "#2c394b", label: "#e8c15a" }
        ]
    }
    function test_compact_button_colours(row) {
        const button = createTemporaryQmlObject('import Brakmor; CompactButton { text: "a"; checkable: true; contentColor: "#e8c15a" }', window.contentItem)
        button.enabled = row.enabled
        button.checked = row.checked
        compare(String(button.background.color), row.fill)
        compare(String(button.contentItem.color), row.label)
    }

    function test_compact_field_selects_all_on_focus_deferred() {
        const field = createTemporaryQmlObject('import Brakmor; CompactTextField { text: "40.0"; width: 80 }', window.contentItem)
        field.forceActiveFocus()
        compare(field.selectedText, "")
        wait(0)
        compare(field.selectedText, "40.0")
        const other = createTemporaryQmlObject('import Brakmor; CompactTextField { text: "9"; width: 80 }', window.contentItem)
        other.forceActiveFocus()
        field.forceActiveFocus()
        other.forceActiveFocus()
        wait(0)
        compare(field.selectedText.length === 0 || !field.activeFocus, true)
        compare(other.selectedText, "9")
    }
}
