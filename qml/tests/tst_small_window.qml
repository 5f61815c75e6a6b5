import QtQuick
import QtQuick.Window
import QtTest

// The window on a 1366 x 768 screen: every control of the left panel and of the stack editor
// screen can be brought into view (a column that is too short scrolls) and takes a click there;
// the viewport's layers keep their order. Down to its minimum size the ribbon shows every action
// and the help button beside them, the status summary and the help topics read whole.
WindowTestCase {
    id: testCase
    name: "SmallWindow"

    function init() {
        resetController()
        window = createWindow({ width: 1366, height: 768 })
    }

    function scrollerOf(item) {
        for (let p = item.parent; p; p = p.parent)
            if (p.contentY !== undefined && p.contentHeight !== undefined && p.contentItem !== undefined)
                return p
        return null
    }

    // Scrolls the item's column until the item shows whole, as a wheel or the scroll bar would.
    function bringIntoView(item) {
        const scroller = scrollerOf(item)
        if (scroller === null)
            return null
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        const most = Math.max(0, scroller.contentHeight - scroller.height)
        scroller.contentY = Math.min(most, Math.max(0, top + item.height - scroller.height))
        return scroller
    }

    function verifyShownWhole(item) {
        const scroller = bringIntoView(item)
        waitForRendering(window.contentItem)
        const inWindow = item.mapToItem(window.contentItem, 0, 0)
        verify(inWindow.y >= 0 && inWindow.y + item.height <= window.contentItem.height + 0.5,
               item.objectName + " lies at " + inWindow.y + ".." + (inWindow.y + item.height))
        verify(inWindow.x >= 0 && inWindow.x + item.width <= window.contentItem.width + 0.5)
        if (scroller !== null) {
            const inScroller = item.mapToItem(scroller, 0, 0)
            verify(inScroller.y >= -0.5 && inScroller.y + item.height <= scroller.height + 0.5,
                   item.objectName + " is clipped by its column")
        }
    }

    function test_editor_screen_and_stack_card_reachable_data() {
        return [
            { tag: "editor undo", name: "editorUndoButton" },
            { tag: "editor redo", name: "editorRedoButton" },
            { tag: "size readout", name: "matrixSizeReadout" },
            { tag: "enlarge", name: "enlargeButton" },
            { tag: "brush size 12", name: "brushSize_12" },
            { tag: "create", name: "stackCreateButton" },
            { tag: "clear", name: "stackClearButton" },
            { tag: "save matrix", name: "stackSaveButton" },
            { tag: "open matrix", name: "stackOpenButton" },
            { tag: "close card", name: "stackCloseButton" }
        ]
    }
    function test_editor_screen_and_stack_card_reachable(data) {
        compare(window.activeOverlayActionId, "files:new")
        verifyShownWhole(named(data.name))
    }

    // Brought into view, the editor's Undo takes a real click.
    function test_editor_undo_clicked_in_a_short_window() {
        window.stackMatrixPushUndo()
        window.stackMatrixColsInput = "12"
        window.initStackMatrixCells()
        const undo = named("editorUndoButton")
        verifyShownWhole(undo)
        verify(undo.enabled)
        mouseClick(undo)
        compare(window.stackMatrixColsInput, "40")
    }

    function test_operation_card_and_tree_reachable() {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        wait(0)
        verifyShownWhole(named("matrixMiniGridLabel"))
        window.toggleRibbonOverlay(window.headerActions[3])
        waitForRendering(window.contentItem)
        const card = window.inspectorOverlayLoader.item
        verify(card !== null)
        verifyShownWhole(findChild(card, "bevelApplyButton"))
    }

    // The viewport's catcher lies over the 3D view and under the stack editor screen.
    function test_viewport_layers() {
        const catcher = named("viewportSeparatorCatcher")
        const screen = named("stackMatrixEditorScreen")
        verify(catcher.z < screen.z, "catcher z " + catcher.z + ", editor screen z " + screen.z)
        verify(catcher.z > 0)
        compare(window.viewerLoader.objectName, "viewer3DLoader")
    }
    // --- window size ---

    function showAt(w, h) {
        window.width = w
        window.height = h
        tryCompare(window.contentItem, "width", w)
        tryCompare(window.contentItem, "height", h)
        waitForRendering(window.contentItem)
    }

    // A window made without a size opens at the design size where the screen's free area holds it,
    // else fitted to that area; it never goes below the size where every control can be reached.
    function test_window_fits_the_screen() {
        const plain = createWindow()
        const fits = Screen.desktopAvailableWidth >= 1660 && Screen.desktopAvailableHeight >= 940
        compare(plain.width, Math.min(1660, Screen.desktopAvailableWidth))
        compare(plain.height, Math.min(940, Screen.desktopAvailableHeight))
        compare(plain.visibility === Window.Maximized, !fits)
        compare(plain.minimumWidth, 800)
        compare(plain.minimumHeight, 600)
        plain.bypassNewFilePrompt = true
        plain.destroy()
        wait(0)
    }

    function test_ribbon_shows_every_action_data() {
        return [ { tag: "1366 x 768", w: 1366, h: 768 },
                 { tag: "1024 x 640", w: 1024, h: 640 },
                 { tag: "800 x 600", w: 800, h: 600 } ]
    }
    // Every action lies whole inside the strip, the help button covers none of them, and a real click
    // on Bevel and Worksheet reaches them without scrolling the strip.
    function test_ribbon_shows_every_action(data) {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        showAt(data.w, data.h)
        const strip = named("ribbonStrip")
        const help = named("helpButton")
        const helpLeft = help.mapToItem(window.contentItem, 0, 0).x
        for (let i = 0; i < window.headerActions.length; ++i) {
            const button = named("ribbon:" + window.headerActions[i].id)
            const at = button.mapToItem(strip, 0, 0)
            verify(at.x >= 0 && at.x + button.width <= strip.width + 0.5,
                   button.objectName + " lies at " + at.x + ".." + (at.x + button.width) + " of " + strip.width)
            verify(button.mapToItem(window.contentItem, button.width, 0).x <= helpLeft, button.objectName + " under Help")
        }
        compare(strip.contentWidth <= strip.width + 0.5, true)
        verify(!named("ribbonScrollBar").visible)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/ribbon-" + data.w + ".png")

        mouseClick(named("ribbon:machining:bevel"))
        compare(window.activeOverlayActionId, "machining:bevel")
        compare(strip.contentX, 0)
        mouseClick(named("ribbon:worksheet"))
        tryVerify(function () { return window.saveWorksheetDialog.visible }, 3000)
        window.saveWorksheetDialog.reject()
        tryVerify(function () { return !window.saveWorksheetDialog.visible }, 3000)
    }

    // Narrower than the actions' least width the strip scrolls with its bar in view, and the bar
    // reaches the last action without a drag of the strip (which would close the card).
    function test_ribbon_scrolls_visibly_when_it_cannot_fit() {
        showAt(600, 600)
        const strip = named("ribbonStrip")
        const bar = named("ribbonScrollBar")
        verify(strip.contentWidth > strip.width)
        verify(bar.visible)
        compare(window.activeOverlayActionId, "files:new")
        const worksheetButton = named("ribbon:worksheet")
        mouseDrag(bar, 5, bar.height / 2, bar.width, 0)
        tryVerify(function () {
            return worksheetButton.mapToItem(strip, worksheetButton.width, 0).x <= strip.width + 0.5
        }, 2000)
        compare(window.activeOverlayActionId, "files:new")
    }

    function test_status_summary_reads_whole_data() {
        return [ { tag: "1366, es, mm", w: 1366, language: "es", units: "metric", cut: false },
                 { tag: "1366, en, in", w: 1366, language: "en", units: "imperial", cut: false },
                 { tag: "800, es, mm", w: 800, language: "es", units: "metric", cut: true },
                 { tag: "800, en, in", w: 800, language: "en", units: "imperial", cut: true } ]
    }
    // At 1366 px the statistics fit; a window too narrow for them cuts them with an ellipsis and
    // the tooltip holds the whole text.
    function test_status_summary_reads_whole(data) {
        appController.language = data.language
        appController.units = data.units
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        showAt(data.w, 700)
        const summary = named("statusSummary")
        const zone = named("statusSummaryZone")
        compare(summary.truncated, data.cut)
        verify(summary.text.length > 20)
        const tip = named("statusBar").summaryTip
        if (data.cut)
            verify(tip.indexOf(summary.text + "\n") === 0, tip)
        else
            verify(tip.indexOf(summary.text) < 0, tip)
        mouseMove(zone, zone.width / 2, zone.height / 2)
        tryVerify(function () { const label = shownText(tip); return label !== null && label.parent.opacity === 1 })
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/status-" + data.w + "-" + data.language + ".png")
        mouseMove(window.contentItem, 5, 5)
    }

    // At every size down to the minimum the editor's canvas keeps room to paint in (a real stroke
    // paints), and no two status cells' texts touch; from 1024 px on the statistics read whole.
    function test_canvas_and_status_cells_keep_their_room_data() {
        return [ { tag: "800 x 600, es", w: 800, h: 600, language: "es", units: "metric" },
                 { tag: "800 x 600, en, in", w: 800, h: 600, language: "en", units: "imperial" },
                 { tag: "1024 x 768, es", w: 1024, h: 768, language: "es", units: "metric" },
                 { tag: "1024 x 768, en, in", w: 1024, h: 768, language: "en", units: "imperial" },
                 { tag: "1920 x 1080, es", w: 1920, h: 1080, language: "es", units: "metric" } ]
    }
    function test_canvas_and_status_cells_keep_their_room(data) {
        appController.language = data.language
        appController.units = data.units
        showAt(data.w, data.h)
        compare(window.activeOverlayActionId, "files:new")
        const canvas = window.matrixEditorCanvas
        const screen = named("stackMatrixEditorScreen")
        const canvasRight = canvas.mapToItem(screen, canvas.width, 0).x
        verify(canvasRight <= screen.width, "the canvas ends at " + canvasRight + " of " + screen.width)
        verify(canvas.width >= 200 && canvas.height >= 200, canvas.width + " x " + canvas.height)
        const before = window.stackMatrixCells.filter(function (c) { return c === 1 }).length
        window.stackMatrixActiveMaterial = 1
        mousePress(canvas, canvas.width / 2 - 20, canvas.height / 2)
        mouseMove(canvas, canvas.width / 2, canvas.height / 2)
        mouseMove(canvas, canvas.width / 2 + 20, canvas.height / 2)
        mouseRelease(canvas, canvas.width / 2 + 20, canvas.height / 2)
        verify(window.stackMatrixCells.filter(function (c) { return c === 1 }).length > before)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/editor-" + data.w + "-" + data.language + ".png")

        window.closeRibbonOverlay()
        verify(appController.createStackFromMatrix(40, 40, 1.0, JSON.stringify(new Array(1600).fill(2)), 40, 200))
        waitForRendering(window.contentItem)
        const zone = named("statusSummaryZone")
        const summary = named("statusSummary")
        if (data.w >= 1024)
            compare(summary.truncated, false)
        const painted = Math.min(summary.contentWidth, summary.width)
        const textLeft = summary.mapToItem(window.contentItem, (summary.width - painted) / 2, 0).x
        const zoneLeft = zone.mapToItem(window.contentItem, 0, 0).x
        const zoneRight = zoneLeft + zone.width
        const version = named("statusVersion")
        const versionLeft = version.mapToItem(window.contentItem, 0, 0).x
        const fileName = named("statusFileName")
        const fileRight = fileName.mapToItem(window.contentItem, fileName.width, 0).x
        verify(textLeft - zoneLeft >= 6, "summary at " + textLeft + ", its cell at " + zoneLeft)
        verify(zoneRight - (textLeft + painted) >= 6, "summary ends at " + (textLeft + painted) + ", its cell at " + zoneRight)
        verify(versionLeft - zoneRight >= 6, "version at " + versionLeft + ", summary cell ends at " + zoneRight)
        verify(zoneLeft - fileRight >= 6, "file name ends at " + fileRight + ", summary cell at " + zoneLeft)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/status-cells-" + data.w + "-" + data.language + ".png")
    }

    function test_help_topics_show_every_title_data() {
        return [ { tag: "1366 x 768", w: 1366, h: 768 },
                 { tag: "800 x 600", w: 800, h: 600 } ]
    }
    // The quick topics list shows each of its titles whole in the dialog.
    function test_help_topics_show_every_title(data) {
        showAt(data.w, data.h)
        mouseClick(named("helpButton"))
        const dialog = window.helpDialog
        tryVerify(function () { return dialog.opened }, 2000)
        verify(dialog.height <= data.h)
        mouseClick(findChild(dialog.contentItem, "textHelpCard"))
        const list = dialog.helpList
        waitForRendering(window.contentItem)
        compare(list.count, 11)
        verify(list.contentHeight <= list.height + 0.5, list.contentHeight + " in " + list.height)
        const last = findChild(list.contentItem, "helpItem:shortcuts")
        verify(last !== null)
        verify(last.mapToItem(list, 0, 0).y + last.height <= list.height + 0.5)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/help-topics-" + data.w + ".png")
        dialog.close()
        tryVerify(function () { return !dialog.visible }, 2000)
    }
    // Tab onto a control below the fold scrolls its column to it, so its focus mark is seen; the
    // clear question, asked at the card's foot, scrolls into view with its answers.
    function test_keyboard_focus_and_the_clear_question_are_scrolled_into_view_data() {
        return [ { tag: "card close", name: "stackCloseButton" },
                 { tag: "editor enlarge", name: "enlargeButton" } ]
    }
    function test_keyboard_focus_and_the_clear_question_are_scrolled_into_view(data) {
        window.requestActivate()
        tryCompare(window, "active", true)
        let item = null
        for (let i = 0; i < 80 && item === null; ++i) {
            keyClick(Qt.Key_Tab)
            if (window.activeFocusItem && window.activeFocusItem.objectName === data.name)
                item = window.activeFocusItem
        }
        verify(item !== null, "Tab never reaches " + data.name)
        waitForRendering(window.contentItem)
        const scroller = scrollerOf(item)
        const inScroller = item.mapToItem(scroller, 0, 0)
        verify(inScroller.y >= -0.5 && inScroller.y + item.height <= scroller.height + 0.5,
               data.name + " lies at " + inScroller.y + " in a column " + scroller.height + " high")
    }

    function test_clear_question_scrolls_into_view() {
        const clear = named("stackClearButton")
        verifyShownWhole(clear)
        mouseClick(clear)
        waitForRendering(window.contentItem)
        for (const name of ["stackClearYesButton", "stackClearCancelButton"]) {
            const answer = named(name)
            const scroller = scrollerOf(answer)
            const at = answer.mapToItem(scroller, 0, 0)
            verify(at.y >= -0.5 && at.y + answer.height <= scroller.height + 0.5, name + " lies at " + at.y)
        }
        mouseClick(named("stackClearCancelButton"))
        compare(window.stackClearConfirm, false)
    }
}
