import QtQuick
import QtTest

// The fixture of the window tests: a fresh main window per case over the one controller of the run,
// the controller brought back to a fresh start (no stack, no draft, the coarsest resolution for small
// grids, Spanish, metric) before and after each case, and the helpers the cases share. A test
// document overrides init or cleanup to add what its own cases start from.
TestCase {
    id: fixture

    when: windowShown

    property var window: null

    // The focus mark's colour, as the screen shows it.
    readonly property color focusMark: "#a8d4ff"

    // A PDF's text, as pdftotext lays it out.
    function pdfText(path) {
        const result = testSupport.runProgram("pdftotext", ["-layout", path, "-"])
        compare(result.exitCode, 0, result.stderr)
        return result.stdout
    }

    // Rendered once and active, since keys go to the active window. `properties` are the window's
    // own, a size for example.
    function createWindow(properties) {
        const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const w = component.createObject(null, properties === undefined ? {} : properties)
        verify(w !== null)
        testSupport.setEscapeTarget(w)
        waitForRendering(w.contentItem)
        w.requestActivate()
        tryVerify(function () { return w.active }, 3000)
        return w
    }

    // Unsaved work would ask before the window goes: the questions are bypassed.
    function dropWindow() {
        if (window) {
            window.bypassNewFilePrompt = true
            window.close()
            window.destroy()
            window = null
        }
        wait(0)
    }

    function resetController() {
        if (appController.historyStepCount > 0)
            verify(appController.discardCurrentStack())
        const drafts = appController.storedEditorDraftSlots()
        for (let i = 0; i < drafts.length; ++i)
            appController.clearStackEditorDraft(drafts[i])
        appController.setResolutionForNewStack(0)
        appController.language = "es"
        appController.units = "metric"
    }

    function init() {
        resetController()
        window = createWindow()
    }

    function cleanup() {
        dropWindow()
        resetController()
    }

    // Keys go to the active window: a window that lost it (to a dialog's window, say) takes it back.
    function activate() {
        window.requestActivate()
        tryVerify(function () { return window.active }, 3000)
    }

    // The calls the interface queued with Qt.callLater so far have run: such calls run in order, in one
    // turn of the event loop, so one queued here runs after them.
    function waitForQueuedCalls() {
        let ran = false
        Qt.callLater(function () { ran = true })
        tryVerify(function () { return ran }, 20000)
    }

    // A project document's save runs under the busy runner: its end, and what it leads to, are
    // waited for.
    function settleSave() {
        if (!window.operationBusy || window.operationBusyLabel !== window.tr("busy.saving"))
            return
        tryCompare(window, "operationBusy", false, 20000)
        waitForQueuedCalls()
    }

    function named(name) {
        const item = findChild(window.contentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }

    // The first of the item and its descendants, depth first, for which test holds; null if none.
    function findBy(item, test) {
        if (!item)
            return null
        if (test(item))
            return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const found = findBy(kids[i], test)
            if (found)
                return found
        }
        return null
    }

    // Every one of the item and its descendants for which test holds, depth first.
    function findAllBy(item, test) {
        const found = []
        const walk = function (at) {
            if (!at)
                return
            if (test(at))
                found.push(at)
            for (let i = 0; i < at.children.length; ++i)
                walk(at.children[i])
        }
        walk(item)
        return found
    }

    // A text the window shows; popups (tooltips, tips) live in its overlay, beside the content item.
    function shownText(text) {
        return findBy(window.contentItem.parent, function (i) { return i.text === text && i.visible })
    }

    function screenshot(name) {
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/" + name + ".png")
    }
}
