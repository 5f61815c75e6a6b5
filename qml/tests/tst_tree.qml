import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/tree/feature_rows.mjs" as FeatureRows

// The feature tree: rows from the history, details, undone rows, the separator's armed states and
// who disarms it, and the jump that waits 90 ms for further clicks and while an operation runs.
WindowTestCase {
    id: testCase
    name: "Tree"

    function init() {
        resetController()
        window = createWindow()
        window.stackWidthInput = "40"
        window.stackLengthInput = "200"
        window.stackMatrixColsInput = "8"
        window.stackMatrixRowsInput = "8"
    }

    function child(name, parentItem) {
        const item = findChild(parentItem === undefined ? window.contentItem : parentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }
    function waitIdle() {
        tryCompare(window, "operationBusy", false, 20000)
        waitForQueuedCalls()
    }
    // A stack with `operations` steps after the seed, the tree shown.
    function buildHistory(operations) {
        if (window.activeOverlayActionId !== "files:new")
            window.toggleRibbonOverlay(window.headerActions[0])
        window.createStackFromInspector()
        waitIdle()
        tryCompare(window, "activeOverlayActionId", "")
        compare(appController.historyStepCount, 1)
        const ops = [function () { return appController.applyTwist() },
                     function () { return appController.applySandCore() },
                     function () { return appController.applyBevel() }]
        for (let i = 0; i < operations; ++i)
            verify(ops[i % ops.length]())
        compare(appController.historyStepCount, operations + 1)
        tryCompare(window.featureTreeList, "count", operations + 1)
        wait(0)
    }
    function row(index) {
        const item = window.featureTreeList.itemAtIndex(index)
        verify(item !== null, "no row " + index)
        return item
    }
    function line(index) { return child("separatorLine", row(index)) }
    function arm(index) {
        mouseClick(line(index))
        compare(window.pendingFeatureSeparatorIndex, index)
    }
    function saveShot(name) {
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/" + name + ".png")
    }

    SignalSpy { id: historySpy; target: appController; signalName: "historyChanged" }

    function test_row_logic_data() {
        return [
            { tag: "index of text", value: "2", index: 2 },
            { tag: "index rounded", value: 1.6, index: 2 },
            { tag: "index negative", value: -3, index: 0 },
            { tag: "index not a number", value: "x", index: 0 }
        ]
    }
    function test_row_logic(data) {
        compare(FeatureRows.historyIndex(data.value), data.index)
        compare(window.historyEngineToViewIndex(data.value), data.index)
        compare(window.historyViewToEngineIndex(data.value), data.index)
    }

    // A row and its history step map onto each other both ways.
    function test_row_and_step_indices_are_inverse_data() {
        return [
            { tag: "seed", index: 0 },
            { tag: "an operation", index: 3 },
            { tag: "far down", index: 250 }
        ]
    }
    function test_row_and_step_indices_are_inverse(data) {
        compare(window.historyViewToEngineIndex(window.historyEngineToViewIndex(data.index)), data.index)
        compare(window.historyEngineToViewIndex(window.historyViewToEngineIndex(data.index)), data.index)
    }

    function test_step_details_and_expansion_map() {
        compare(FeatureRows.stepDetails(["  Paquete 40 x 8  ", "   ", "Torsión"], 0), ["Paquete 40 x 8"])
        compare(FeatureRows.stepDetails(["a", "   "], 1), [])
        compare(FeatureRows.stepDetails(["a"], 4), [])
        const first = {}
        const expanded = FeatureRows.withRowExpanded(first, 1, true)
        verify(expanded !== first)
        verify(FeatureRows.isRowExpanded(expanded, 1))
        verify(!FeatureRows.isRowExpanded(FeatureRows.withRowExpanded(expanded, 1, false), 1))
    }

    function test_no_stack_no_rows() {
        compare(window.featureTreeList.count, 0)
        window.closeRibbonOverlay()
        verify(window.featureTreeList.visible)
        compare(child("leftPanelTitle").text, window.tr("panel.feature_tree"))
        compare(child("leftPanelTitle").text, appController.language === "es" ? "Árbol de operaciones" : "Feature Tree")
    }

    function test_history_change_without_rows_disarms() {
        buildHistory(1)
        arm(1)
        appController.discardCurrentStack()
        compare(window.featureTreeList.count, 0)
        compare(window.pendingFeatureSeparatorIndex, -1)
    }

    function test_rows_details_and_current_mark() {
        buildHistory(2)
        compare(window.historyStepLabelsForView(), Array.from(appController.historyStepLabels))
        compare(window.featureTreeList.currentIndex, 2)
        verify(child("stepLabelText", row(2)).font.bold)
        verify(!child("stepLabelText", row(1)).font.bold)
        compare(row(0).height, 41)

        const details = child("detailsHost", row(1))
        compare(details.height, 0)
        mouseClick(child("headerButton", row(1)))
        verify(window.isFeatureExpanded(1))
        verify(row(1).height > 41)
        const detail = window.featureStepDetails(1)
        compare(detail.length, 1)
        compare(detail[0], String(appController.historyStepDescriptions[1]).trim())
        mouseClick(child("headerButton", row(1)))
        verify(!window.isFeatureExpanded(1))
        compare(row(1).height, 41)
    }

    function test_undone_rows_and_separator_colours() {
        buildHistory(2)
        verify(appController.undo())
        tryCompare(row(2), "opacity", 0.42)
        compare(row(1).opacity, 1.0)
        compare(String(line(1).color), "#7eb2ff")
        compare(String(line(2).color), "#2a486c")
        compare(String(line(0).color), "#2a486c")
        mouseClick(child("headerButton", row(0)))
        arm(0)
        verify(window.featureTreeList.activeFocus)
        const red = child("separatorCancelBar", row(0))
        const green = child("separatorConfirmBar", row(0))
        verify(red.visible && green.visible)
        verify(!line(0).visible)
        compare(String(red.color), "#d16464")
        compare(String(green.color), "#57be78")
        saveShot("tree-undone-armed")

        mouseClick(red)
        compare(window.pendingFeatureSeparatorIndex, -1)
        verify(!window.featureTreeList.activeFocus)

        verify(appController.redo())
        tryCompare(row(2), "opacity", 1.0)
        compare(String(line(2).color), "#7eb2ff")
    }

    function test_arming_another_row_moves_the_bars() {
        buildHistory(4)
        arm(2)
        arm(4)
        verify(line(2).visible)
        verify(!child("separatorCancelBar", row(2)).visible)
        verify(child("separatorConfirmBar", row(4)).visible)
    }

    function test_disarm_data() {
        return [
            { tag: "escape", how: "escape" },
            { tag: "ribbon press opens its card too", how: "ribbon" },
            { tag: "status bar press", how: "status" },
            { tag: "header press", how: "header" },
            { tag: "viewport press", how: "viewport" },
            { tag: "tap on the panel title", how: "title" },
            { tag: "busy run ends", how: "busy" }
        ]
    }
    function test_disarm(data) {
        buildHistory(1)
        arm(0)
        if (data.how === "escape") {
            keyClick(Qt.Key_Escape)
        } else if (data.how === "ribbon") {
            mouseClick(child("ribbon:deform:twist"))
            compare(window.activeOverlayActionId, "deform:twist")
        } else if (data.how === "status") {
            mouseClick(child("statusFileName"))
        } else if (data.how === "header") {
            mouseClick(child("headerTitle"))
        } else if (data.how === "viewport") {
            mouseClick(window.viewportArea)
        } else if (data.how === "title") {
            mouseClick(child("leftPanelTitle"))
        } else {
            window.runBusyOperation("x", function () { return true }, 0)
            waitIdle()
        }
        compare(window.pendingFeatureSeparatorIndex, -1)
    }

    function test_busy_ignores_the_separator_but_not_the_red_bar() {
        buildHistory(2)
        arm(0)
        window.runBusyOperation("x", function () { return true }, 1500)
        tryCompare(window, "pendingBusyOperationFn", null)
        verify(window.operationBusy)
        mouseClick(line(1))
        compare(window.pendingFeatureSeparatorIndex, 0)
        mouseClick(child("separatorConfirmBar", row(0)))
        compare(window.pendingFeatureSeparatorIndex, 0)
        compare(window.pendingFeatureJumpIndex, -1)
        mouseClick(child("separatorCancelBar", row(0)))
        compare(window.pendingFeatureSeparatorIndex, -1)
        waitIdle()
    }

    function test_confirming_the_current_row_changes_nothing() {
        buildHistory(1)
        historySpy.clear()
        arm(1)
        mouseClick(child("separatorConfirmBar", row(1)))
        compare(window.pendingFeatureSeparatorIndex, -1)
        compare(window.pendingFeatureJumpIndex, -1)
        verify(!window.operationBusy)
        verify(!window.featureJumpDebounceTimer.running)
        verify(!window.operationBusy)
        compare(historySpy.count, 0)
    }

    function test_confirmed_jump_runs_in_the_runner() {
        buildHistory(2)
        const labels = []
        const record = function () { labels.push(window.operationBusyLabel) }
        window.operationBusyLabelChanged.connect(record)
        arm(0)
        mouseClick(child("separatorConfirmBar", row(0)))
        compare(window.pendingFeatureJumpIndex, 0)
        tryCompare(appController, "historyCurrentIndex", 0)
        waitIdle()
        window.operationBusyLabelChanged.disconnect(record)
        compare(labels[0], "Ir al paso 0")
        compare(appController.historyCurrentIndex, 0)
        compare(window.featureTreeList.currentIndex, 0)
        compare(row(1).opacity, 0.42)
    }

    function test_second_confirmation_within_90ms_replaces_the_first() {
        buildHistory(3)
        historySpy.clear()
        window.jumpToFeatureIndex(0)
        window.jumpToFeatureIndex(1)
        compare(window.pendingFeatureJumpIndex, 1)
        tryCompare(appController, "historyCurrentIndex", 1)
        waitIdle()
        verify(!window.featureJumpDebounceTimer.running)
        compare(historySpy.count, 1)
        compare(appController.historyCurrentIndex, 1)
    }

    function test_jump_waits_while_busy() {
        buildHistory(2)
        // busy until the runner is told to finish
        window.runBusyOperation("x", function () { return true }, 600000)
        tryCompare(window, "pendingBusyOperationFn", null)
        window.jumpToFeatureIndex(0)
        let rounds = 0
        const count = function () { rounds += 1 }
        window.featureJumpDebounceTimer.triggered.connect(count)
        tryVerify(function () { return rounds >= 2 })
        window.featureJumpDebounceTimer.triggered.disconnect(count)
        verify(window.operationBusy)
        compare(window.pendingFeatureJumpIndex, 0)
        compare(appController.historyCurrentIndex, 2)
        window.finishBusyOperation()
        tryCompare(appController, "historyCurrentIndex", 0, 3000)
    }

    function test_undo_drops_a_waiting_jump() {
        buildHistory(3)
        window.jumpToFeatureIndex(0)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryCompare(appController, "historyCurrentIndex", 2)
        compare(window.pendingFeatureJumpIndex, -1)
        waitIdle()
        tryVerify(function () { return !window.featureJumpDebounceTimer.running })
        compare(appController.historyCurrentIndex, 2)
    }

    function test_out_of_range_targets_are_clamped() {
        buildHistory(1)
        window.jumpToFeatureIndex(9)
        compare(window.pendingFeatureJumpIndex, -1)
        window.jumpToFeatureIndex(-4)
        compare(window.pendingFeatureJumpIndex, 0)
        tryCompare(appController, "historyCurrentIndex", 0)
    }

    function test_expansion_outlives_the_stack() {
        buildHistory(1)
        window.setFeatureExpanded(1, true)
        appController.discardCurrentStack()
        buildHistory(1)
        verify(window.isFeatureExpanded(1))
        verify(row(1).height > 41)
    }

    function test_card_hides_the_tree_and_keeps_it() {
        buildHistory(2)
        window.setFeatureExpanded(0, true)
        window.toggleRibbonOverlay(window.headerActions[1])
        verify(!window.featureTreeList.visible)
        compare(child("leftPanelTitle").text, window.tr("panel.inspector"))
        keyClick(Qt.Key_Escape)
        verify(window.featureTreeList.visible)
        compare(window.featureTreeList.count, 3)
        compare(window.featureTreeList.currentIndex, 2)
        verify(window.isFeatureExpanded(0))
    }

    // The current step's row lies inside the list's view.
    function currentRowInView() {
        const list = window.featureTreeList
        const item = list.itemAtIndex(list.currentIndex)
        return item !== null && item.y >= list.contentY - 1 && item.y + item.height <= list.contentY + list.height + 1
    }

    // With more steps than the tree shows, a new operation applied from its card and an undo of it
    // bring the current step into view.
    function test_tree_follows_the_current_step() {
        window.height = 700
        buildHistory(9)
        const list = window.featureTreeList
        list.positionViewAtBeginning()
        mouseClick(child("ribbon:deform:twist"))
        compare(window.activeOverlayActionId, "deform:twist")
        mouseClick(child("twistApplyButton"))
        waitIdle()
        tryCompare(window, "activeOverlayActionId", "")
        compare(appController.historyStepCount, 11)
        tryCompare(list, "count", 11)
        compare(list.currentIndex, 10)
        verify(list.contentHeight > list.height, "the rows all fit: nothing to follow")
        tryVerify(currentRowInView, 2000, "the current step is out of view")
        saveShot("tree-follows-new-step")
        list.positionViewAtEnd()
        list.positionViewAtBeginning()
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        waitIdle()
        compare(list.currentIndex, 9)
        tryVerify(currentRowInView, 2000, "the current step is out of view after an undo")
    }

    // The separator says what it does: hovering the line, then the green half once armed.
    function test_separator_tooltips_tell_the_jump_data() {
        return [ { tag: "es", language: "es" }, { tag: "en", language: "en" } ]
    }
    function test_separator_tooltips_tell_the_jump(data) {
        appController.language = data.language
        buildHistory(2)
        mouseMove(line(0))
        tryVerify(function () { return shownText(window.tr("tip.tree.separator")) !== null }, 3000)
        mouseClick(line(0))
        compare(window.pendingFeatureSeparatorIndex, 0)
        const confirm = child("separatorConfirmBar", row(0))
        mouseMove(confirm)
        tryVerify(function () { return shownText(window.tr("tip.tree.confirm")) !== null }, 3000)
        saveShot("tree-separator-tip-" + data.language)
        mouseClick(confirm)
        tryCompare(appController, "historyCurrentIndex", 0, 5000)
        appController.language = "es"
    }

    // The jump's press takes every tip away: the line that shows again under the pointer does not
    // cover the row jumped to until the pointer moves on.
    function test_no_tip_covers_the_row_jumped_to() {
        buildHistory(2)
        arm(0)
        const confirm = child("separatorConfirmBar", row(0))
        mouseMove(confirm)
        tryVerify(function () { return shownText(window.tr("tip.tree.confirm")) !== null }, 3000)
        mouseClick(confirm)
        tryCompare(appController, "historyCurrentIndex", 0, 5000)
        waitIdle()
        verify(line(0).visible)
        compare(window.tooltipVisible(true), false)
        tryVerify(function () { return shownText(window.tr("tip.tree.confirm")) === null }, 3000)
        mouseMove(line(0), line(0).width * 0.75 + 8, 1)
        tryVerify(function () { return shownText(window.tr("tip.tree.separator")) !== null }, 3000)
    }

    // After the jump by the green half the pointer goes on into the 3D view, to rest there or drag
    // the view: the line shown under it at the jump shows no tip there, and its own again once the
    // pointer is back on it. The pointer is the display's: the line turns up under it unmoved.
    function test_no_tip_of_the_tree_where_the_pointer_went_data() {
        return [ { tag: "resting in the 3D view", drag: false }, { tag: "after a drag there", drag: true } ]
    }
    function test_no_tip_of_the_tree_where_the_pointer_went(data) {
        buildHistory(2)
        arm(0)
        const confirm = child("separatorConfirmBar", row(0))
        testSupport.movePointer(confirm, confirm.width / 2, confirm.height / 2)
        tryVerify(function () { return shownText(window.tr("tip.tree.confirm")) !== null }, 3000)
        mouseClick(confirm)
        tryCompare(appController, "historyCurrentIndex", 0, 5000)
        waitIdle()
        const view = child("viewportSeparatorCatcher")
        testSupport.movePointer(view, view.width / 2, view.height / 2)
        // the jump's press holds the tips until the pointer moves on
        tryVerify(function () { return window.tooltipVisible(true) }, 3000)
        if (data.drag) {
            mouseDrag(view, view.width / 2, view.height / 2, 40, 20)
            tryVerify(function () { return window.tooltipVisible(true) }, 3000)
        }
        compare(row(0).lineTipShown, false)
        compare(shownText(window.tr("tip.tree.separator")), null)
        testSupport.movePointer(line(0), line(0).width * 0.75, 1)
        tryVerify(function () { return shownText(window.tr("tip.tree.separator")) !== null }, 3000)
        // the display's pointer back where no tip shows, for the cases after this one
        testSupport.movePointer(view, view.width / 2, view.height / 2)
    }

    // Tab until the item has the focus; false when a whole round never reaches it.
    function tabOnto(item) {
        for (let i = 0; i < 80; ++i) {
            keyClick(Qt.Key_Tab)
            if (window.activeFocusItem === item)
                return true
        }
        return false
    }
    // The mark's colour at a point of the item, by default the middle of its top edge.
    function markAt(item, x, y) {
        waitForRendering(window.contentItem)
        const p = item.mapToItem(window.contentItem, x === undefined ? item.width / 2 : x, y === undefined ? 1 : y)
        return Qt.colorEqual(grabImage(window.contentItem).pixel(Math.floor(p.x), Math.floor(p.y)), focusMark)
    }

    // The tree by keyboard, as the mouse gesture: a focused row header and separator show the mark;
    // the key arms the separator (the mark moves to its green half), Escape cancels, and the key
    // on the armed separator jumps, leaving the keyboard on the row it jumped from.
    function test_keyboard_arms_and_jumps_data() {
        return [ { tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter } ]
    }
    function test_keyboard_arms_and_jumps(data) {
        buildHistory(2)
        const header = child("headerButton", row(0))
        verify(tabOnto(header))
        verify(header.visualFocus)
        verify(markAt(header.background), "no mark on the row")
        keyClick(data.key)
        verify(window.isFeatureExpanded(0))
        keyClick(data.key)
        verify(!window.isFeatureExpanded(0))

        keyClick(Qt.Key_Tab)
        const keys = child("separatorKeys", row(0))
        compare(window.activeFocusItem, keys)
        verify(markAt(keys, 1, keys.height / 2), "no mark on the separator")
        keyClick(data.key)
        compare(window.pendingFeatureSeparatorIndex, 0)
        verify(child("separatorConfirmBar", row(0)).visible)
        verify(markAt(keys, keys.width / 2 + 1, keys.height / 2), "no mark on the green half")
        verify(!markAt(keys, 1, keys.height / 2), "the red half marked")
        saveShot("tree-keyboard-armed")
        keyClick(Qt.Key_Escape)
        compare(window.pendingFeatureSeparatorIndex, -1)
        compare(window.activeFocusItem, keys)
        compare(appController.historyCurrentIndex, 2)

        keyClick(data.key)
        compare(window.pendingFeatureSeparatorIndex, 0)
        keyClick(data.key)
        compare(window.pendingFeatureSeparatorIndex, -1)
        tryCompare(appController, "historyCurrentIndex", 0, 5000)
        waitIdle()
        tryCompare(window, "activeFocusItem", child("separatorKeys", row(0)))
        verify(markAt(window.activeFocusItem, 1, window.activeFocusItem.height / 2))
        compare(appController.historyStepCount, 3)
    }

    // The row a focused header or separator belongs to, -1 for anything outside the tree.
    function rowOf(item) {
        for (let p = item; p; p = p.parent)
            if (p.rowIndex !== undefined && p.stepLabel !== undefined)
                return p.rowIndex
        return -1
    }
    function focusedStop() {
        const item = window.activeFocusItem
        const r = rowOf(item)
        return r < 0 ? "outside" : r + ":" + item.objectName
    }
    // Whole inside the list's view, so its mark is seen.
    function inView(item) {
        const at = item.mapToItem(window.featureTreeList, 0, 0)
        return at.y >= -0.5 && at.y + item.height <= window.featureTreeList.height + 0.5
    }

    // In the smallest window the rows of nine steps, two of them open, do not fit, and the list
    // makes only the rows near its view, last first. Tab from the ribbon comes in on the first row
    // and stops on every header and separator in order, each scrolled into view; the key on the last
    // separator shows its two halves there; the next Tab leaves for the viewport, and Shift+Tab
    // walks back the same way to the help button.
    function test_keyboard_walks_the_tree_in_order_and_in_view() {
        window.width = 800
        window.height = 600
        buildHistory(9)
        window.setFeatureExpanded(0, true)
        window.setFeatureExpanded(1, true)
        const list = window.featureTreeList
        tryVerify(function () { return list.contentHeight > 2 * list.height }, 2000, "the rows all fit: nothing to scroll")
        const help = child("helpButton")
        verify(tabOnto(help))
        const stops = []
        for (let r = 0; r < list.count; ++r)
            stops.push(r + ":headerButton", r + ":separatorKeys")
        for (let i = 0; i < stops.length; ++i) {
            keyClick(Qt.Key_Tab)
            compare(focusedStop(), stops[i], "Tab")
            tryVerify(function () { return inView(window.activeFocusItem) }, 2000, stops[i] + " out of view")
        }
        saveShot("tree-keyboard-last-separator")
        keyClick(Qt.Key_Space)
        compare(window.pendingFeatureSeparatorIndex, list.count - 1)
        const green = child("separatorConfirmBar", row(list.count - 1))
        tryVerify(function () { return green.visible && inView(green) }, 2000, "the armed separator out of view")
        keyClick(Qt.Key_Escape)
        compare(window.pendingFeatureSeparatorIndex, -1)
        keyClick(Qt.Key_Tab)
        compare(focusedStop(), "outside")
        let inViewport = false
        for (let p = window.activeFocusItem; p; p = p.parent)
            inViewport = inViewport || p === window.viewportArea
        verify(inViewport, "Tab after the tree went to " + window.activeFocusItem)
        for (let i = stops.length - 1; i >= 0; --i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusedStop(), stops[i], "Shift+Tab")
            tryVerify(function () { return inView(window.activeFocusItem) }, 2000, stops[i] + " out of view")
        }
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(window.activeFocusItem, help)
    }
}
