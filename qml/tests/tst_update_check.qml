import QtQuick
import QtTest

// The start-up update check against an HTTP server of this test on the loopback address.
WindowTestCase {
    id: testCase
    name: "UpdateCheck"

    readonly property string link: "https://example.org/tarsquell/download"
    property int port: 0
    property var extraButton: null

    function initTestCase() {
        port = testSupport.startHttpServer()
        verify(port > 0)
    }

    // The window is made by each case, once its reply is set.
    function init() {
        resetController()
        failOnWarning(/\[update\]/)
        testSupport.clearSettings()
        testSupport.clearOpenedUrls()
        testSupport.setAppSetting("update/host", "127.0.0.1:" + port)
    }

    function cleanup() {
        closeWindow()
        resetController()
    }

    function closeWindow() {
        if (extraButton) {
            extraButton.destroy()
            extraButton = null
        }
        dropWindow()
    }

    // A start of the window whose update check gets `body` with `status`; waits until it was asked.
    function start(status, body, answer, sendLength) {
        testSupport.setHttpReply(status, body, answer === undefined ? true : answer, sendLength === undefined ? true : sendLength)
        window = createWindow()
        // A loaded machine may take a while to start the window and its check.
        tryVerify(function () { return testSupport.httpRequestCount() === 1 }, 30000)
        compare(testSupport.httpLastPath(), "/version.php")
    }

    function reply(fields) {
        return JSON.stringify(fields)
    }

    // The header's button as the header places it; made here when the header does not hold one yet.
    function headerButton() {
        let button = findChild(window.contentItem, "updateButton")
        if (!button) {
            const component = Qt.createComponent("qrc:/qt/qml/Brakmor/qml/dialogs/UpdateButton.qml")
            verify(component.status === Component.Ready, component.errorString())
            extraButton = component.createObject(window.contentItem, {})
            extraButton.x = window.width - extraButton.width - 150
            extraButton.y = 16
            button = extraButton
        }
        return button
    }

    function test_no_host_asks_nothing() {
        testSupport.clearSettings()
        testSupport.setHttpReply(200, reply({ version: "9.0", url: link, message: "m" }), true, true)
        window = createWindow()
        wait(300)
        compare(testSupport.httpRequestCount(), 0)
        compare(window.updateAvailableVersion, "")
    }

    function test_reply_data() {
        return [
            { tag: "newer, no message", status: 200, body: reply({ version: "1.21", url: link }), version: "1.21", dialog: false },
            { tag: "newer with message", status: 200, body: reply({ version: "1.21", url: link, message: "Novedades" }), version: "1.21", dialog: true },
            { tag: "newer patch", status: 200, body: reply({ version: "1.20.1", url: link, message: "x" }), version: "1.20.1", dialog: true },
            { tag: "same version", status: 200, body: reply({ version: "1.20", url: link, message: "x" }), version: "" },
            { tag: "1.2 is older", status: 200, body: reply({ version: "1.2", url: link, message: "x" }), version: "" },
            { tag: "no link", status: 200, body: reply({ version: "1.21", message: "x" }), version: "" },
            { tag: "not found", status: 404, body: reply({ version: "1.21", url: link, message: "x" }), version: "" },
            { tag: "http link", status: 200, body: reply({ version: "1.21", url: "http://example.org/dl", message: "x" }), version: "" },
            { tag: "script link", status: 200, body: reply({ version: "1.21", url: "javascript:alert(1)", message: "x" }), version: "" },
            { tag: "oversized, announced", status: 200, body: reply({ version: "1.21", url: link, message: "x".repeat(200000) }), version: "" },
            { tag: "oversized, unannounced", status: 200, body: reply({ version: "1.21", url: link, message: "x".repeat(200000) }), version: "", noLength: true },
            { tag: "not json", status: 200, body: "<html>busy</html>", version: "", warning: true },
            { tag: "json null", status: 200, body: "null", version: "", warning: true }
        ]
    }
    function test_reply(row) {
        if (row.warning)
            ignoreWarning("[update] version.php devolvio JSON invalido")
        start(row.status, row.body, true, !row.noLength)
        if (row.version.length > 0) {
            tryCompare(window, "updateAvailableVersion", row.version)
            compare(window.updateDownloadUrl, link)
            compare(headerButton().visible, true)
        } else {
            wait(400)
            compare(window.updateAvailableVersion, "")
            compare(headerButton().visible, false)
        }
        compare(window.updateMessageDialog.visible, row.dialog === true)
    }

    function test_no_answer_times_out_quietly() {
        start(200, reply({ version: "1.21", url: link, message: "x" }), false)
        // the client gives up after its time-out
        tryVerify(function () { return testSupport.httpOpenConnections() === 0 }, 30000)
        compare(window.updateAvailableVersion, "")
        compare(window.updateMessageDialog.visible, false)
    }

    // A reply that never ends, with no length, in its body or in its headers: read up to the cap or
    // for 6 s, then the connection closes, whatever the server goes on sending.
    function test_endless_reply_is_cut_data() {
        return [
            { tag: "past the cap at once", chunk: 4096, every: 5, within: 3000, cap: true },
            { tag: "a trickle until the time-out", chunk: 16, every: 100, within: 8000, cap: false },
            { tag: "header lines past their cap at once", part: "header lines", chunk: 8000, every: 1, within: 3000, cap: true },
            { tag: "one header line past its cap at once", part: "header line", chunk: 8000, every: 1, within: 3000, cap: true },
            { tag: "header lines trickling until the time-out", part: "header lines", chunk: 8, every: 100, within: 8000, cap: false }
        ]
    }
    function test_endless_reply_is_cut(row) {
        testSupport.setEndlessHttpReply(row.chunk, row.every, row.part === undefined ? "body" : row.part)
        const began = testSupport.nowMs()
        window = createWindow()
        tryVerify(function () { return testSupport.httpRequestCount() === 1 }, 30000)
        // The cap is timed from the request, so that a slow start of the window does not count.
        const asked = testSupport.nowMs()
        tryVerify(function () { return testSupport.httpBytesSent() > 0 }, 30000)
        tryVerify(function () { return testSupport.httpOpenConnections() === 0 }, row.within)
        const now = testSupport.nowMs()
        if (row.cap)
            verify(now - asked < 5000, "closed after " + (now - asked) + " ms")
        else
            verify(now - began >= 5500, "closed after " + (now - began) + " ms")
        // Nothing more leaves the server once the client is gone.
        const sent = testSupport.httpBytesSent()
        wait(300)
        compare(testSupport.httpBytesSent(), sent)
        verify(sent < 2 * 1024 * 1024, sent + " bytes sent")
        compare(window.updateAvailableVersion, "")
        compare(window.updateMessageDialog.visible, false)
    }

    function test_dismissal_lasts_until_another_version() {
        start(200, reply({ version: "1.21", url: link, message: "Nueva" }))
        tryCompare(window.updateMessageDialog, "opened", true)
        const dismiss = findChild(window.updateMessageDialog.contentItem, "updateDismissButton")
        verify(dismiss !== null)
        waitForRendering(window.contentItem)
        mouseClick(dismiss)
        tryCompare(window.updateMessageDialog, "visible", false)
        closeWindow()

        start(200, reply({ version: "1.21", url: link, message: "Nueva" }))
        tryCompare(window, "updateAvailableVersion", "1.21")
        compare(headerButton().visible, true)
        wait(100)
        compare(window.updateMessageDialog.visible, false)
        closeWindow()

        start(200, reply({ version: "1.22", url: link, message: "Otra" }))
        tryCompare(window.updateMessageDialog, "visible", true)
    }

    function test_download_choices_open_the_link() {
        start(200, reply({ version: "1.21", url: link, message: "Nueva" }))
        tryCompare(window.updateMessageDialog, "opened", true)
        compare(window.modalPopupOpen(), true)
        const later = findChild(window.updateMessageDialog.contentItem, "updateLaterButton")
        waitForRendering(window.contentItem)
        mouseClick(later)
        tryCompare(window.updateMessageDialog, "visible", false)
        compare(testSupport.openedUrls.length, 0)

        // Escape answers "not now".
        window.updateMessageDialog.open()
        tryCompare(window.updateMessageDialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(window.updateMessageDialog, "visible", false)
        compare(testSupport.openedUrls.length, 0)

        window.updateMessageDialog.open()
        tryCompare(window.updateMessageDialog, "opened", true)
        const download = findChild(window.updateMessageDialog.contentItem, "updateDownloadButton")
        waitForRendering(window.contentItem)
        mouseClick(download)
        tryCompare(window.updateMessageDialog, "visible", false)
        compare(testSupport.openedUrls, [link])

        const button = headerButton()
        waitForRendering(window.contentItem)
        mouseClick(button)
        compare(testSupport.openedUrls, [link, link])
    }

    // Markup in the reply is shown as it is written, and however long the message the choices stay
    // inside the window.
    function test_long_marked_up_message() {
        let message = "<b>Importante</b> <a href='https://evil.example'>aquí</a>\n"
        for (let i = 0; i < 150; ++i)
            message += "Línea " + i + "\n"
        start(200, reply({ version: "1.21<i>", url: link, message: message }))
        tryCompare(window.updateMessageDialog, "visible", true)
        const text = findChild(window.updateMessageDialog.contentItem, "updateMessageText")
        compare(text.textFormat, Text.PlainText)
        compare(text.text, message)
        const button = headerButton()
        const label = findChild(button, "updateLabel")
        compare(label.textFormat, Text.PlainText)
        compare(label.text, "Descargar v1.21<i>")
        waitForRendering(window.contentItem)
        for (const name of ["updateDownloadButton", "updateDismissButton", "updateLaterButton"]) {
            const choice = findChild(window.updateMessageDialog.contentItem, name)
            const place = choice.mapToItem(window.contentItem, 0, 0)
            verify(place.y >= 0 && place.y + choice.height <= window.contentItem.height, name + " at " + place.y)
        }
        grabImage(window.contentItem.parent).save(testSupport.scratchFolder() + "/update-dialog.png")
        window.updateMessageDialog.close()
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/update-button.png")
    }
}
