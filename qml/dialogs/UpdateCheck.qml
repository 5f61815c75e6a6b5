import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor
import "version_order.mjs" as VersionOrder
import "update_reply.mjs" as UpdateReply

// The start-up update check and its message dialog. The endpoint's host is the application setting
// "update/host"; without one nothing is asked. The host makes the request: it reads the reply only up
// to its cap and for 6 s, then closes the connection, and hands over only a whole reply. Every failure
// is silent but a reply that is not JSON.
Item {
    id: update

    // the window's "viewer" settings, which keep the dismissed version
    required property StoredSettings viewerSettings
    required property string softwareVersion
    // the window's Escape road, which the notice lies on while shown (none for a check on its own)
    property EscapeStack escapeStack: null

    // A newer release found by the check: its version, its download page and its message.
    property string updateAvailableVersion: ""
    property string updateDownloadUrl: ""
    property string updateMessage: ""
    readonly property alias updateMessageDialog: messageDialog

    function versionLessThan(a, b) {
        return VersionOrder.versionLessThan(a, b)
    }

    function checkForUpdate() {
        const url = UpdateReply.endpointUrl(updateConfig.textValue("host", ""))
        if (url.length === 0 || !Qt.isQtObject(Controller))
            return
        Controller.requestUpdateReply(url)
    }

    Connections {
        target: Qt.isQtObject(Controller) ? Controller : null
        function onUpdateReplyReceived(status, body) {
            if (status === 200)
                update.handleReply(body)
        }
    }

    function handleReply(body) {
        const reply = UpdateReply.readUpdateReply(body, softwareVersion)
        if (reply.kind === "invalid") {
            console.warn("[update] version.php devolvio JSON invalido")
            return
        }
        if (reply.kind !== "update")
            return
        updateAvailableVersion = reply.version
        updateDownloadUrl = reply.url
        updateMessage = reply.message
        if (reply.message.length > 0 && String(viewerSettings.dismissedUpdateVersion) !== reply.version)
            messageDialog.open()
    }

    // Hands the download link to the desktop, only ever an https address.
    function openDownload() {
        if (updateDownloadUrl.length > 0 && UpdateReply.isSafeDownloadUrl(updateDownloadUrl))
            Qt.openUrlExternally(updateDownloadUrl)
    }

    function dismissVersion() {
        viewerSettings.dismissedUpdateVersion = updateAvailableVersion
        viewerSettings.setValue("dismissedUpdateVersion", updateAvailableVersion)
    }

    StoredSettings {
        id: updateConfig
        category: "update"
    }

    EscapeDialog {
        id: messageDialog
        objectName: "updateMessageDialog"
        escapeStack: update.escapeStack
        escapeLevel: EscapeStack.Notice
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: 460
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.NoAutoClose
        standardButtons: Dialog.NoButton
        title: Language.tr("dialog.update_title")
        // "Later" changes nothing: it has the focus, with its mark, when the notice opens
        onOpened: laterButton.forceActiveFocus(Qt.TabFocusReason)

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            // However long the message, the buttons stay on screen: the text scrolls.
            Flickable {
                id: messageView
                objectName: "updateMessageView"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(messageText.implicitHeight,
                                                 Math.max(60, messageDialog.parent.height - 220))
                contentHeight: messageText.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: messageView.contentHeight > messageView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                Text {
                    id: messageText
                    objectName: "updateMessageText"
                    width: messageView.width
                    text: update.updateMessage
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                CompactButton {
                    id: downloadButton
                    objectName: "updateDownloadButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: Language.tr("update.button", [update.updateAvailableVersion])
                    contentItem: Text {
                        text: downloadButton.text
                        textFormat: Text.PlainText
                        font: downloadButton.font
                        color: downloadButton.contentColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onClicked: {
                        messageDialog.close()
                        update.openDownload()
                    }
                }
                CompactButton {
                    objectName: "updateDismissButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: Language.tr("dialog.update_dismiss")
                    onClicked: {
                        update.dismissVersion()
                        messageDialog.close()
                    }
                }
                CompactButton {
                    id: laterButton
                    objectName: "updateLaterButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    leftPadding: 4
                    rightPadding: 4
                    text: Language.tr("dialog.update_later")
                    onClicked: messageDialog.close()
                }
            }
        }
    }
}
