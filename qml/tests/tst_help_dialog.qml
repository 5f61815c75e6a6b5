import QtQuick
import QtQuick.Controls
import QtTest

// The help dialog of the real window: its three views and the reset on every opening, the topic rows,
// the texts in both languages, and the manual and usage-terms lookups seen through the opened URLs.
WindowTestCase {
    id: testCase
    name: "HelpDialog"

    property var dialog: null
    // documents taken away by a case, put back in cleanup: [{ url, text }]
    property var removedDocuments: []

    function init() {
        resetController()
        testSupport.clearOpenedUrls()
        window = createWindow()
        dialog = window.helpDialog
        verify(dialog !== null)
    }

    function cleanup() {
        testSupport.setDesktopOpensFiles(true)
        for (let i = 0; i < removedDocuments.length; ++i)
            verify(testSupport.writeFile(removedDocuments[i].url, removedDocuments[i].text))
        removedDocuments = []
        if (dialog && dialog.visible)
            dialog.close()
        dialog = null
        dropWindow()
        resetController()
    }

    function part(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item !== null, "no item " + name)
        return item
    }

    function openDialog() {
        window.openHelpDialog()
        tryVerify(function () { return dialog.opened }, 2000)
    }

    function views() {
        return [part("helpChoiceView").visible, part("helpTopicsView").visible, part("helpAboutView").visible]
    }

    // The help documents beside the test program, by name: "help-es.html" and the like.
    function documentUrl(name) {
        const any = appController.helpHtmlUrl("es")
        verify(any !== "", "no help documents beside the test program")
        return any.substring(0, any.lastIndexOf("/") + 1) + name
    }

    function removeDocument(name) {
        const url = documentUrl(name)
        if (!testSupport.fileExists(url))
            return
        removedDocuments = removedDocuments.concat([{ url: url, text: testSupport.readFile(url) }])
        verify(testSupport.removeFile(url))
    }

    function lastOpened() {
        const urls = testSupport.openedUrls
        return urls.length > 0 ? urls[urls.length - 1] : ""
    }

    // --- views ---

    function test_every_opening_starts_on_the_choice_view_data() {
        return [ { tag: "from topics", card: "textHelpCard", view: [false, true, false] },
                 { tag: "from about", card: "aboutCard", view: [false, false, true] } ]
    }

    function test_every_opening_starts_on_the_choice_view(data) {
        openDialog()
        compare(dialog.width, 600)
        compare(dialog.height, 580)
        compare(views(), [true, false, false])
        mouseClick(part(data.card))
        compare(views(), data.view)
        screenshot("help-dialog-" + data.card)
        dialog.close()
        tryVerify(function () { return !dialog.visible }, 2000)
        openDialog()
        compare(views(), [true, false, false])
        screenshot("help-dialog-choice")
    }

    // The frame runs round the whole dialog, also along the title and the Close button.
    function test_frame_shows_on_every_edge() {
        openDialog()
        waitForRendering(window.contentItem)
        const image = grabImage(window.contentItem)
        const at = dialog.background.mapToItem(window.contentItem, 0, 0)
        const w = dialog.background.width
        const h = dialog.background.height
        const edges = [ { x: at.x + w / 2, y: at.y }, { x: at.x + w / 2, y: at.y + h - 1 },
                        { x: at.x, y: at.y + 20 }, { x: at.x + w - 1, y: at.y + h - 20 } ]
        for (const edge of edges)
            compare(String(image.pixel(Math.round(edge.x), Math.round(edge.y))), "#4a78b3",
                    "no frame at " + edge.x + ", " + edge.y)
    }

    function test_back_buttons_return_to_the_choice() {
        openDialog()
        mouseClick(part("textHelpCard"))
        mouseClick(part("topicsBackButton"))
        compare(views(), [true, false, false])
        mouseClick(part("aboutCard"))
        mouseClick(part("aboutBackButton"))
        compare(views(), [true, false, false])
    }

    function test_about_shows_the_version() {
        openDialog()
        compare(dialog.softwareVersion, window.displayVersion)
        const subtitle = findBy(part("aboutCard"), function (i) { return i.text !== undefined && i.text.indexOf("·") >= 0 })
        compare(subtitle.text, "Versión " + window.displayVersion + " · Info de la app y licencia de uso.")
        mouseClick(part("aboutCard"))
        compare(part("aboutVersion").text, "v" + window.displayVersion)
    }

    function test_topic_rows_expand_and_collapse() {
        openDialog()
        mouseClick(part("textHelpCard"))
        const list = dialog.helpList
        compare(list.count, 11)
        const first = findChild(list.contentItem, "helpItem:app")
        const second = findChild(list.contentItem, "helpItem:inspector")
        const collapsed = first.height
        // The list keeps its current row, the last one clicked, in view as it grows: the first, whose
        // heading is clicked again below.
        mouseClick(second)
        mouseClick(first)
        verify(first.expanded && second.expanded)
        tryVerify(function () { return first.height > collapsed + 100 && second.height > collapsed + 100 }, 5000)
        screenshot("help-dialog-topics-expanded")
        // the list scrolls once the rows no longer fit (it sums its rows' heights when it next lays out)
        tryVerify(function () { return list.contentHeight > list.height }, 5000)
        mouseClick(first, 20, 10)
        verify(!first.expanded)
        tryCompare(first, "height", collapsed)
        verify(second.expanded)
    }

    function test_language_switch_translates_the_open_dialog() {
        openDialog()
        mouseClick(part("textHelpCard"))
        compare(dialog.title, "Ayuda")
        compare(part("topicsBackButton").text, "Volver")
        appController.language = "en"
        compare(dialog.language, "en")
        compare(dialog.title, "Help")
        compare(part("topicsBackButton").text, "Back")
        const title = findBy(dialog.helpList.contentItem, function (i) { return i.text === "Keyboard shortcuts" })
        verify(title !== null)
    }

    // The Close button is the dialog's own word, not the platform's English one.
    function test_close_button_in_the_dialogs_language() {
        openDialog()
        const close = dialog.standardButton(Dialog.Close)
        compare(close.text, "Cerrar")
        appController.language = "en"
        compare(close.text, "Close")
        mouseClick(close)
        tryVerify(function () { return !dialog.visible }, 2000)
    }

    // --- documents ---

    function test_documents_open_in_the_dialogs_language_data() {
        return [
            { tag: "manual es", language: "es", card: "htmlCard", name: "help-es.html" },
            { tag: "manual en", language: "en", card: "htmlCard", name: "help-en.html" },
            { tag: "terms es", language: "es", card: "aboutLicenseButton", name: "license-es.html" },
            { tag: "terms en", language: "en", card: "aboutLicenseButton", name: "license-en.html" },
        ]
    }

    function test_documents_open_in_the_dialogs_language(data) {
        appController.language = data.language
        openDialog()
        if (data.card === "aboutLicenseButton")
            mouseClick(part("aboutCard"))
        mouseClick(part(data.card))
        compare(testSupport.openedUrls.length, 1)
        compare(lastOpened(), documentUrl(data.name))
        verify(lastOpened().startsWith("file:///"))
        verify(!dialog.htmlMissingShown && !dialog.aboutLicenseMissingShown)
    }

    function test_spanish_interface_falls_back_on_the_english_manual() {
        removeDocument("help-es.html")
        openDialog()
        mouseClick(part("htmlCard"))
        compare(lastOpened(), documentUrl("help-en.html"))
    }

    function test_missing_manual_shows_the_note_until_it_is_installed() {
        removeDocument("help-es.html")
        removeDocument("help-en.html")
        openDialog()
        mouseClick(part("htmlCard"))
        compare(testSupport.openedUrls.length, 0)
        verify(part("htmlMissing").visible)
        compare(part("htmlMissing").text, "No se encontró el manual HTML en esta instalación.")
        screenshot("help-dialog-manual-missing")
        // the note stays across closing and opening again
        dialog.close()
        tryVerify(function () { return !dialog.visible }, 2000)
        openDialog()
        verify(part("htmlMissing").visible)
        mouseClick(part("htmlCard"))
        compare(testSupport.openedUrls.length, 0)
        // installed again: the next click opens it and hides the note
        cleanup_restore()
        mouseClick(part("htmlCard"))
        compare(testSupport.openedUrls.length, 1)
        verify(!part("htmlMissing").visible)
    }

    function test_missing_usage_terms_show_their_note() {
        removeDocument("license-es.html")
        removeDocument("license-en.html")
        openDialog()
        mouseClick(part("aboutCard"))
        mouseClick(part("aboutLicenseButton"))
        compare(testSupport.openedUrls.length, 0)
        verify(part("aboutLicenseMissing").visible)
        compare(part("aboutLicenseMissing").text, "No se encontró el archivo de licencia en esta instalación.")
        screenshot("help-dialog-about-missing")
        cleanup_restore()
        mouseClick(part("aboutLicenseButton"))
        compare(lastOpened(), documentUrl("license-es.html"))
        verify(!part("aboutLicenseMissing").visible)
    }

    function cleanup_restore() {
        for (let i = 0; i < removedDocuments.length; ++i)
            verify(testSupport.writeFile(removedDocuments[i].url, removedDocuments[i].text))
        removedDocuments = []
    }

    // Found but opened by nothing: the window's notice, over the dialog, says so and where the file is.
    function test_document_nothing_opens_gets_a_notice_with_its_file_data() {
        return [
            { tag: "manual es", language: "es", card: "htmlCard", lookup: "help", key: "notice.manual_not_opened" },
            { tag: "manual en", language: "en", card: "htmlCard", lookup: "help", key: "notice.manual_not_opened" },
            { tag: "terms en", language: "en", card: "aboutLicenseButton", lookup: "license", key: "notice.license_not_opened" }
        ]
    }
    function test_document_nothing_opens_gets_a_notice_with_its_file(data) {
        appController.language = data.language
        testSupport.setDesktopOpensFiles(false)
        openDialog()
        if (data.card === "aboutLicenseButton")
            mouseClick(part("aboutCard"))
        mouseClick(part(data.card))
        const url = data.lookup === "help" ? appController.helpHtmlUrl(data.language) : appController.licenseHtmlUrl(data.language)
        const path = decodeURIComponent(url.substring("file://".length))
        // drawn in the window's overlay, beside the content item, over the dialog
        const banner = findChild(window.contentItem.parent, "worksheetNoticeBanner")
        verify(banner !== null)
        tryVerify(function () { return banner.visible }, 2000)
        verify(banner.parent !== null && banner.parent !== window.contentItem)
        compare(findChild(banner, "worksheetNoticeText").text, window.tr(data.key, [path]))
        verify(findChild(banner, "worksheetNoticeText").text.indexOf(path) > 0)
        // not the amber note: the document is there
        verify(!dialog.htmlMissingShown && !dialog.aboutLicenseMissingShown)
        verify(dialog.visible)
        screenshot("help-dialog-nothing-opens-" + data.tag.replace(" ", "-"))
    }

    // The first control of the view shown takes the keyboard, on opening and after each change of
    // view: with the mark when the keys brought it there, without it for the mouse.
    function test_first_control_takes_the_keyboard_data() {
        return [
            { tag: "opened by the mouse", by: "mouse", steps: [], first: "htmlCard" },
            { tag: "opened by the keys", by: "keys", steps: [], first: "htmlCard" },
            { tag: "topics by the mouse", by: "mouse", steps: ["textHelpCard"], first: "topicsBackButton" },
            { tag: "topics by the keys", by: "keys", steps: ["textHelpCard"], first: "topicsBackButton" },
            { tag: "Back from the topics by the mouse", by: "mouse", steps: ["textHelpCard", "topicsBackButton"], first: "htmlCard" },
            { tag: "Back from the topics by the keys", by: "keys", steps: ["textHelpCard", "topicsBackButton"], first: "htmlCard" },
            { tag: "Back from About by the mouse", by: "mouse", steps: ["aboutCard", "aboutBackButton"], first: "htmlCard" },
            { tag: "Back from About by the keys", by: "keys", steps: ["aboutCard", "aboutBackButton"], first: "htmlCard" }
        ]
    }
    function test_first_control_takes_the_keyboard(data) {
        const keys = data.by === "keys"
        const marked = function (item) { return item.visualFocus === true || item.keyMarked === true }
        const help = findChild(window.contentItem, "helpButton")
        if (keys) {
            for (let i = 0; i < 80 && window.activeFocusItem !== help; ++i)
                keyClick(Qt.Key_Tab)
            compare(window.activeFocusItem, help)
            keyClick(Qt.Key_Space)
        } else {
            mouseClick(help)
        }
        tryVerify(function () { return dialog.opened }, 2000)
        for (const name of data.steps) {
            const control = part(name)
            if (keys) {
                for (let i = 0; i < 20 && window.activeFocusItem !== control; ++i)
                    keyClick(Qt.Key_Tab)
                compare(window.activeFocusItem, control)
                keyClick(Qt.Key_Return)
            } else {
                mouseClick(control)
            }
        }
        const first = part(data.first)
        tryCompare(window, "activeFocusItem", first)
        compare(marked(first), keys)
        screenshot("help-first-control-" + data.tag.replace(/ /g, "-"))
    }

    // The quick topics by keyboard: Tab reaches the list after Back, the focused topic shows the
    // mark, the arrows move it, and Space or Return opens and closes the topic.
    function test_topics_by_keyboard_data() {
        return [ { tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter } ]
    }
    function test_topics_by_keyboard(data) {
        openDialog()
        compare(window.activeFocusItem.objectName, "htmlCard")
        keyClick(Qt.Key_Tab)
        compare(window.activeFocusItem.objectName, "textHelpCard")
        keyClick(data.key)
        verify(part("helpTopicsView").visible)
        compare(window.activeFocusItem.objectName, "topicsBackButton")
        keyClick(Qt.Key_Tab)
        const list = part("helpList")
        verify(list.activeFocus)
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2)
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 1)
        const item = list.currentItem
        compare(item.objectName, "helpItem:inspector")
        waitForRendering(window.contentItem)
        const p = item.mapToItem(window.contentItem, 1, item.height / 2)
        verify(Qt.colorEqual(grabImage(window.contentItem).pixel(Math.round(p.x), Math.round(p.y)), focusMark), "no mark on the topic")
        keyClick(data.key)
        verify(item.expanded)
        verify(findChild(item, "helpItemBody").visible)
        verify(!list.itemAtIndex(0).expanded)
        screenshot("help-topics-keyboard")
        keyClick(data.key)
        verify(!item.expanded)
        verify(dialog.visible)
        // the dialog's Close follows the list
        keyClick(Qt.Key_Tab)
        compare(window.activeFocusItem, dialog.standardButton(Dialog.Close))
    }

    // The notice about a document that nothing opened keeps clear of the dialog it is about.
    function test_notice_leaves_the_dialog_clear_data() {
        return [ { tag: "1366 x 768", width: 1366, height: 768 },
                 { tag: "1920 x 1080", width: 1920, height: 1080 },
                 { tag: "1024 x 700", width: 1024, height: 700 },
                 { tag: "800 x 600", width: 800, height: 600 },
                 { tag: "800 x 600, Spanish", width: 800, height: 600, language: "es" } ]
    }
    function test_notice_leaves_the_dialog_clear(data) {
        dropWindow()
        appController.language = data.language === undefined ? "en" : data.language
        window = createWindow({ width: data.width, height: data.height })
        dialog = window.helpDialog
        tryCompare(window.contentItem, "height", data.height)
        testSupport.setDesktopOpensFiles(false)
        openDialog()
        mouseClick(part("htmlCard"))
        const banner = findChild(window.contentItem.parent, "worksheetNoticeBanner")
        tryVerify(function () { return banner.visible }, 2000)
        const b = banner.mapToItem(window.contentItem, 0, 0)
        const d = dialog.background.mapToItem(window.contentItem, 0, 0)
        const apart = b.y + banner.height <= d.y || b.y >= d.y + dialog.background.height
        verify(apart, "the notice " + b.y + ".." + (b.y + banner.height) + " lies over the dialog " + d.y + ".." + (d.y + dialog.background.height))
        verify(b.y >= 0 && b.y + banner.height <= window.contentItem.height)
        verify(d.y >= 0 && d.y + dialog.background.height <= window.contentItem.height, "the dialog leaves the window")
        screenshot("help-notice-" + data.width + "x" + data.height)
    }
}
