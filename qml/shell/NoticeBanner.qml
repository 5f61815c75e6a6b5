import QtQuick
import QtQuick.Controls
import Brakmor

// The window's one notice: a short message over the ribbon's centre line that hides itself after a
// while. The worksheet tells its outcome here, and every failed open, save, rebuild or operation its
// reason. One message at a time: a new one simply replaces it, and `noticeSerial` counts them, so a
// caller can tell whether a notice was shown since it looked.
Item {
    id: notice

    property string worksheetNotice: ""
    property bool worksheetNoticeVisible: false
    property int noticeSerial: 0
    property real centerY: 102
    readonly property alias timer: hideTimer
    readonly property int shortMs: 4200
    // A reason takes longer to read than a file name.
    readonly property int failureMs: 7000

    // Set for a notice about a dialog's own action (the manual that could not be opened): drawn in
    // the window's overlay, above every dialog and its veil, until the next notice.
    property bool overDialogs: false
    // the dialog such a notice is about, which it keeps clear of: above it, else below it where
    // there is room, else at the window's top
    property var avoided: null
    readonly property int dialogGap: 4

    function overDialogY(bannerHeight, windowHeight) {
        const a = avoided
        if (!a || !a.visible)
            return Math.round(centerY - bannerHeight / 2)
        const above = a.y
        const below = windowHeight - a.y - a.height
        if (above >= bannerHeight + 2 * dialogGap)
            return Math.round((above - bannerHeight) / 2)
        if (below >= bannerHeight + 2 * dialogGap)
            return Math.round(a.y + a.height + (below - bannerHeight) / 2)
        return dialogGap
    }

    function show(message, durationMs) {
        overDialogs = false
        avoided = null
        worksheetNotice = message
        worksheetNoticeVisible = true
        noticeSerial += 1
        hideTimer.interval = durationMs > 0 ? durationMs : shortMs
        hideTimer.restart()
    }

    function showFailure(message) {
        show(message, failureMs)
    }

    // Why the host's last request failed, for a failure notice.
    function failureReason() {
        const text = Qt.isQtObject(Controller) ? Controller.lastErrorText : ""
        return text !== "" ? text : Language.tr("error.unknown")
    }

    // The height a dialog keeps free above itself while the notice about it shows, so that the
    // notice clears the dialog in a window too low for it to fit above or below.
    function roomAbove(dialog) {
        const shown = overDialogs && avoided === dialog && worksheetNoticeVisible && worksheetNotice !== ""
        return shown ? banner.height + 2 * dialogGap : 0
    }

    function showFailureOverDialogs(message, dialog) {
        show(message, failureMs)
        overDialogs = true
        avoided = dialog === undefined ? null : dialog
    }

    z: 300

    Timer {
        id: hideTimer
        objectName: "worksheetNoticeTimer"
        interval: notice.shortMs
        onTriggered: notice.worksheetNoticeVisible = false
    }

    Rectangle {
        id: banner
        objectName: "worksheetNoticeBanner"
        parent: notice.overDialogs ? notice.Overlay.overlay : notice
        z: 1000
        visible: notice.worksheetNoticeVisible && notice.worksheetNotice !== ""
        x: Math.round(((parent ? parent.width : notice.width) - width) / 2)
        y: notice.overDialogs ? notice.overDialogY(height, parent ? parent.height : notice.height) : Math.round(notice.centerY - height / 2)
        // beside a dialog the band is low: the notice takes the width instead
        width: notice.overDialogs ? Math.min(notice.width - 40, 960) : Math.min(notice.width - 60, 520)
        height: noticeText.height + 16
        color: "#14304f"
        border.color: "#3b82f6"
        radius: 6

        Text {
            id: noticeText
            objectName: "worksheetNoticeText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            text: notice.worksheetNotice
            textFormat: Text.PlainText
            color: "#eaf2ff"
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
