import QtQuick
import QtTest
import Brakmor

// The update check on its own, handed a reply as the request would: what it keeps of a newer
// release, when its message dialog comes up, and what its buttons do.
TestCase {
    id: testCase
    name: "UpdateCheckAlone"
    when: windowShown
    width: 800
    height: 600

    readonly property string link: "https://example.org/descargas"
    property Component checkComponent: Qt.createComponent("qrc:/qt/qml/Brakmor/qml/dialogs/UpdateCheck.qml")
    property Component settingsComponent: Component {
        StoredSettings {
            category: "viewerAlone"
            property string dismissedUpdateVersion: textValue("dismissedUpdateVersion", "")
            onDismissedUpdateVersionChanged: setValue("dismissedUpdateVersion", dismissedUpdateVersion)
        }
    }

    property var settings: null
    property var check: null

    function init() {
        verify(checkComponent.status === Component.Ready, checkComponent.errorString())
        testSupport.clearOpenedUrls()
        settings = createTemporaryObject(settingsComponent, testCase)
        settings.dismissedUpdateVersion = ""
        check = createTemporaryObject(checkComponent, testCase, {
            viewerSettings: settings, softwareVersion: "1.20" })
        verify(check !== null)
    }

    function reply(fields) { return JSON.stringify(fields) }

    function test_reply_data() {
        return [
            { tag: "newer with message", body: reply({ version: "1.21", url: link, message: "Novedades" }), version: "1.21", dialog: true },
            { tag: "newer, no message", body: reply({ version: "1.21", url: link }), version: "1.21", dialog: false },
            { tag: "newer, dismissed before", body: reply({ version: "1.21", url: link, message: "x" }), dismissed: "1.21",
              version: "1.21", dialog: false },
            { tag: "newer than the dismissed one", body: reply({ version: "1.22", url: link, message: "x" }), dismissed: "1.21",
              version: "1.22", dialog: true },
            { tag: "same version", body: reply({ version: "1.20", url: link, message: "x" }), version: "" },
            { tag: "http link", body: reply({ version: "1.21", url: "http://example.org/dl", message: "x" }), version: "" },
            { tag: "not json", body: "<html>", version: "", warning: true }
        ]
    }
    function test_reply(row) {
        if (row.dismissed)
            settings.dismissedUpdateVersion = row.dismissed
        if (row.warning)
            ignoreWarning("[update] version.php devolvio JSON invalido")
        check.handleReply(row.body)
        compare(check.updateAvailableVersion, row.version)
        compare(check.updateDownloadUrl, row.version.length > 0 ? link : "")
        compare(check.updateMessageDialog.visible, row.dialog === true)
    }

    function button(name) {
        const found = findChild(check.updateMessageDialog.contentItem, name)
        verify(found !== null, "no " + name)
        return found
    }

    function test_buttons_data() {
        return [
            { tag: "download", button: "updateDownloadButton", opened: [link], dismissed: "" },
            { tag: "dismiss", button: "updateDismissButton", opened: [], dismissed: "1.21" },
            { tag: "later", button: "updateLaterButton", opened: [], dismissed: "" }
        ]
    }
    function test_buttons(row) {
        check.handleReply(reply({ version: "1.21", url: link, message: "Novedades" }))
        tryVerify(function () { return check.updateMessageDialog.opened }, 2000)
        compare(button("updateDownloadButton").text, appController.trf("update.button", ["1.21"]))
        compare(findChild(check.updateMessageDialog.contentItem, "updateMessageText").text, "Novedades")
        waitForRendering(check.updateMessageDialog.contentItem)
        mouseClick(button(row.button))
        tryCompare(check.updateMessageDialog, "visible", false)
        compare(testSupport.openedUrls, row.opened)
        compare(settings.dismissedUpdateVersion, row.dismissed)
        // what was found stays for the header's notice
        compare(check.updateAvailableVersion, "1.21")
    }
}
