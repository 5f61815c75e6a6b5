import QtQuick
import QtQuick.Dialogs
import Brakmor

// The worksheet action: the report's save dialog and the notice banner.
Item {
    id: flow

    required property var app
    property real ribbonCenterY: 102
    readonly property alias saveWorksheetDialog: saveWorksheet

    function showWorksheetNotice(message) {
        app.worksheetNotice = message
        app.worksheetNoticeVisible = true
        noticeTimer.restart()
    }

    function generateWorksheetPdf() {
        if (!app.controllerReady) {
            showWorksheetNotice(app.tr("worksheet.notice_controller"))
            return
        }
        if (!app.hasActiveStackState()) {
            showWorksheetNotice(app.tr("worksheet.notice_no_stack"))
            return
        }
    }

    z: 300

    Timer {
        id: noticeTimer
        objectName: "worksheetNoticeTimer"
        interval: 4000
        onTriggered: flow.app.worksheetNoticeVisible = false
    }

    Rectangle {
        objectName: "worksheetNoticeBanner"
        visible: flow.app.worksheetNoticeVisible && flow.app.worksheetNotice !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: flow.ribbonCenterY - height / 2
        width: noticeText.implicitWidth + 32
        height: 36
        color: "#172433"
        border.color: flow.app.overlayBorder
        Text {
            id: noticeText
            anchors.centerIn: parent
            text: flow.app.worksheetNotice
            color: flow.app.textPrimary
            font.pixelSize: 13
        }
    }

    FileDialog {
        id: saveWorksheet
        objectName: "saveWorksheetDialog"
        fileMode: FileDialog.SaveFile
    }
}
