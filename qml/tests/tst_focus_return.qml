import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/file_paths.mjs" as Paths

// The keyboard after a card or a dialog goes: whatever closes it (its apply, its Close, Escape, a
// press outside), the control that opened it has the keyboard again, with its mark, and the next
// Tab goes on from there.
WindowTestCase {
    id: testCase
    name: "FocusReturn"

    function cleanup() {
        dropWindow()
        resetController()
        appController.twistTurns = 2
    }

    function withStack() {
        verify(appController.createStackFromMatrix(4, 4, 1.0, JSON.stringify(new Array(16).fill(2)), 40, 100))
        window.closeRibbonOverlay()
        tryVerify(function () { return named("ribbon:deform:twist").enabled })
    }

    // Tab until the named control has the focus; null when a whole round never reaches it.
    function tabTo(name) {
        for (let i = 0; i < 80; ++i) {
            keyClick(Qt.Key_Tab)
            const item = window.activeFocusItem
            if (item && item.objectName === name)
                return item
        }
        return null
    }

    function inCard(name) {
        let found = null
        tryVerify(function () {
            found = window.inspectorOverlayLoader.item ? findChild(window.inspectorOverlayLoader.item, name) : null
            return found !== null
        }, 5000, "no " + name + " in the card")
        return found
    }

    // The mark is really drawn: the control's left edge, 1 px in, shows its colour.
    function markDrawn(control) {
        waitForRendering(window.contentItem)
        const bg = control.background
        const at = bg.mapToItem(window.contentItem, 0, bg.height / 2)
        return Qt.colorEqual(grabImage(window.contentItem).pixel(Math.round(at.x) + 1, Math.round(at.y)), focusMark)
    }

    // The opener has the keyboard back, with its mark; the next Tab takes the control after it.
    function verifyReturnedTo(opener, next, tag) {
        tryVerify(function () { return window.activeFocusItem === opener }, 5000,
                  tag + ": the keyboard is on " + window.activeFocusItem + ", not on " + opener.objectName)
        verify(opener.visualFocus, tag + ": no mark on " + opener.objectName)
        verify(markDrawn(opener), tag + ": the mark of " + opener.objectName + " is not drawn")
        if (next !== "") {
            keyClick(Qt.Key_Tab)
            compare(window.activeFocusItem.objectName, next, tag + ": Tab after the return")
        }
    }

    // Each card, opened from its ribbon button by the keyboard, and each way it closes.
    function test_a_card_gives_the_keyboard_back_to_its_button_data() {
        // Escape from a control of the card, where the keyboard went to set a value
        const escapeFrom = function (name) { return function () { tabTo(name); keyClick(Qt.Key_Escape) } }
        const press = function (name) { return function () { tabTo(name); keyClick(Qt.Key_Space) } }
        const click = function (name) { return function () { mouseClick(named(name)) } }
        return [
            { tag: "twist, applied", action: "deform:twist", next: "ribbon:machining:sand", close: press("twistApplyButton"), steps: 2 },
            { tag: "twist, Close", action: "deform:twist", next: "ribbon:machining:sand", close: press("leftPanelCloseButton"), steps: 1 },
            { tag: "twist, Escape", action: "deform:twist", next: "ribbon:machining:sand", close: escapeFrom("twistTurnsSlider"), steps: 1 },
            { tag: "sand core, applied", action: "machining:sand", next: "ribbon:machining:bevel", close: press("sandApplyButton"), steps: 2 },
            { tag: "sand core, Close clicked", action: "machining:sand", next: "ribbon:machining:bevel", close: click("leftPanelCloseButton"), steps: 1 },
            { tag: "bevel, applied", action: "machining:bevel", next: "ribbon:worksheet", close: press("bevelApplyButton"), steps: 2 },
            { tag: "bevel, Escape", action: "machining:bevel", next: "ribbon:worksheet", close: escapeFrom("bevelSideBSlider"), steps: 1 },
            { tag: "stack, created", action: "files:new", next: "ribbon:deform:twist", close: press("stackCreateButton"), steps: 1, noStack: true },
            { tag: "stack, its Close", action: "files:new", next: "helpButton", close: press("stackCloseButton"), steps: 0, noStack: true },
            { tag: "stack, Escape", action: "files:new", next: "helpButton", close: escapeFrom("resolutionSlider"), steps: 0, noStack: true }
        ]
    }
    function test_a_card_gives_the_keyboard_back_to_its_button(data) {
        if (data.noStack)
            window.closeRibbonOverlay()
        else
            withStack()
        const opener = tabTo("ribbon:" + data.action)
        verify(opener !== null)
        keyClick(Qt.Key_Space)
        compare(window.activeOverlayActionId, data.action)
        waitForRendering(window.contentItem)
        data.close()
        tryCompare(window, "activeOverlayActionId", "", 20000)
        tryCompare(window, "operationBusy", false, 20000)
        compare(appController.historyStepCount, data.steps)
        verifyReturnedTo(opener, data.next, data.tag)
    }

    // The card the window opens by itself at start was opened by no control: its ribbon button
    // takes the keyboard once it goes.
    function test_the_first_card_gives_the_keyboard_to_its_button() {
        compare(window.activeOverlayActionId, "files:new")
        tabTo("stackCloseButton")
        keyClick(Qt.Key_Space)
        verifyReturnedTo(named("ribbon:files:new"), "helpButton", "first card")
    }

    function openedDialog() {
        const dialogs = [window.helpDialog, window.saveMatrixDialog, window.openMatrixDialog, window.newFileConfirmDialog,
                         window.saveWorksheetDialog]
        let shown = null
        tryVerify(function () {
            shown = dialogs.filter(function (d) { return d.opened })[0] || null
            return shown !== null
        }, 5000, "no dialog opened")
        return shown
    }

    // Each dialog the ribbon or a card opens, and each way it closes: the opener takes the keyboard back.
    function test_a_dialog_gives_the_keyboard_back_to_its_opener_data() {
        const escape = function (dialog) { keyClick(Qt.Key_Escape) }
        const outside = function (dialog) { mouseClick(window.contentItem, 3, window.contentItem.height / 2) }
        const closeButton = function (dialog) { mouseClick(dialog.standardButton(Dialog.Close)) }
        const tabToClose = function (dialog) {
            for (let i = 0; i < 6 && window.activeFocusItem !== dialog.standardButton(Dialog.Close); ++i)
                keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
        }
        const cancel = function (name) { return function (dialog) { mouseClick(findChild(dialog.contentItem, name)) } }
        return [
            { tag: "help, Escape", opener: "helpButton", next: "unitKeys:metric", close: escape },
            { tag: "help, Close by the keyboard", opener: "helpButton", next: "unitKeys:metric", close: tabToClose },
            { tag: "help, Close clicked", opener: "helpButton", next: "unitKeys:metric", close: closeButton },
            { tag: "help, a press outside", opener: "helpButton", next: "unitKeys:metric", close: outside },
            { tag: "save matrix, Escape", opener: "stackSaveButton", next: "stackOpenButton", close: escape, card: true },
            { tag: "save matrix, Cancel", opener: "stackSaveButton", next: "stackOpenButton", close: cancel("fileDialogCancel"), card: true },
            { tag: "open matrix, Escape", opener: "stackOpenButton", next: "stackCloseButton", close: escape, card: true },
            { tag: "new stack question, Escape", opener: "ribbon:files:new", next: "ribbon:deform:twist", close: escape, stack: true },
            { tag: "new stack question, Cancel", opener: "ribbon:files:new", next: "ribbon:deform:twist", close: cancel("questionCancel"), stack: true },
            { tag: "worksheet, Escape", opener: "ribbon:worksheet", next: "helpButton", close: escape, stack: true }
        ]
    }
    function test_a_dialog_gives_the_keyboard_back_to_its_opener(data) {
        if (data.stack)
            withStack()
        else if (!data.card)
            window.closeRibbonOverlay()
        const opener = tabTo(data.opener)
        verify(opener !== null, "Tab never reaches " + data.opener)
        keyClick(Qt.Key_Space)
        const dialog = openedDialog()
        data.close(dialog)
        tryVerify(function () { return !dialog.visible }, 5000)
        verifyReturnedTo(opener, data.next, data.tag)
    }

    // A question asked over a file dialog: each goes, and the keyboard goes back to the button that
    // opened the first.
    function test_a_question_over_a_file_dialog_returns_to_the_first_opener() {
        verify(testSupport.writeFile(testSupport.scratchUrl("taken.kelm"), "{}"))
        const save = tabTo("stackSaveButton")
        keyClick(Qt.Key_Space)
        const dialog = window.saveMatrixDialog
        tryVerify(function () { return dialog.opened })
        dialog.showFolder(Paths.urlOfLocalPath(testSupport.scratchFolder()))
        dialog.fileNameField.text = "taken.kelm"
        mouseClick(findChild(dialog.contentItem, "fileDialogAccept"))
        const question = window.replaceFileConfirmDialog
        tryVerify(function () { return question.opened })
        // Escape on the question goes back to the file dialog, whose Escape closes it
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !question.visible && dialog.opened })
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !dialog.visible })
        verifyReturnedTo(save, "stackOpenButton", "question over a file dialog")
    }

    // The keyboard that went on to another control while a card was open stays there.
    function test_a_card_leaves_the_keyboard_that_went_elsewhere() {
        withStack()
        const twist = tabTo("ribbon:deform:twist")
        keyClick(Qt.Key_Space)
        compare(window.activeOverlayActionId, "deform:twist")
        const flag = tabTo("languageKeys:en")
        verify(flag !== null)
        keyClick(Qt.Key_Escape)
        compare(window.activeOverlayActionId, "")
        compare(window.activeFocusItem, flag)
        verify(!twist.activeFocus)
    }
}
