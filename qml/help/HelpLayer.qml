import QtQuick
import QtQuick.Controls
import Brakmor
import "../logic/limits.mjs" as Limits
import "../logic/numbers.mjs" as Numbers

// The help modal over the whole window, the one rich tip the cards share, and the help dialog,
// created once with the window.
Item {
    id: layer

    // the window's content item, which the rich tip is placed in
    required property Item contentItem
    // the version the About view shows
    required property string displayVersion
    // where a help document that no program opened is told
    required property NoticeBanner notice
    // the window's Escape road, which the help card and the help dialog lie on while shown
    required property EscapeStack escapeStack

    // The help modal's topic keys, and the field the rich tip is placed beside.
    property bool helpModalVisible: false
    property string helpModalTitleKey: ""
    property string helpModalBodyKey: ""
    property string helpModalTopic: ""
    property var richTipAnchor: null
    readonly property var helpDialog: helpDialogLoader.item
    readonly property alias helpDialogLoader: helpDialogLoader
    readonly property alias helpModalLayer: modalLayer
    readonly property alias richTip: richTip
    readonly property alias richTipTimer: richTipTimer

    function openHelpDialog() {
        if (helpDialogLoader.item)
            helpDialogLoader.item.open()
    }

    function openHelp(topic) {
        helpModalTitleKey = "help." + topic + ".title"
        helpModalBodyKey = "help." + topic + ".body"
        helpModalTopic = topic
        helpModalVisible = true
    }

    // The length topics name their range in the current unit.
    readonly property var lengthTopicLimits: ({
        "param.width": "stackWidthMm",
        "param.length": "stackLengthMm",
        "param.thickness": "cellThicknessMm"
    })
    function topicArgs(topic) {
        const name = lengthTopicLimits[topic]
        if (name === undefined || !Qt.isQtObject(Controller))
            return []
        const r = Limits.range(Controller.limits, name)
        return Numbers.lengthRangeTexts(r.min, r.max, Units.system)
    }

    function closeHelpModal() {
        helpModalVisible = false
    }

    // Written without reading the modal's flag, so a tooltip binding does not depend on what it
    // changes. A tip held back (below) stays hidden and leaves the modal alone.
    function tooltipVisible(v) {
        const shown = v && !tipsHeld
        if (shown)
            helpModalVisible = false
        return shown
    }

    // A tip goes when its control opens something (a dialog, a card, a jump to another step): a press
    // anywhere in the window hides every tip, and none shows again until the pointer moves on; while
    // a dialog or question is shown, no tip of the window behind it shows. It would stand over what
    // the control opened. Every tip passes through tooltipVisible, so this holds for all of them.
    property bool tipsHeldByPress: false
    property point tipsHeldAt: Qt.point(-1, -1)
    readonly property bool dialogShown: escapeStack.layers.some(function (l) { return l !== modalLayer })
    readonly property bool tipsHeld: tipsHeldByPress || dialogShown
    function holdTips(at) {
        tipsHeldAt = at
        tipsHeldByPress = true
    }
    // A hover the window makes up for a pointer that stays (a frame's, a rounded one) is no move.
    function pointerAt(at) {
        if (tipsHeldByPress && Math.max(Math.abs(at.x - tipsHeldAt.x), Math.abs(at.y - tipsHeldAt.y)) > 2)
            tipsHeldByPress = false
    }

    function showRichTip(tipKey, anchor, width) {
        helpModalVisible = false
        richTip.tipKey = tipKey
        richTip.tipWidth = width ? width : 320
        richTipAnchor = anchor ? anchor : null
        richTipTimer.restart()
    }

    function hideRichTip() {
        richTipTimer.stop()
        richTip.close()
    }

    function placeRichTip() {
        const anchor = richTipAnchor
        if (!anchor)
            return
        const p = anchor.mapToItem(contentItem, 0, 0)
        richTip.x = p.x + anchor.width + 8
        richTip.y = p.y + anchor.height / 2 - richTip.implicitHeight / 2
        richTip.open()
    }

    z: 200
    Component.onCompleted: Tips.enter(layer)
    Component.onDestruction: Tips.leave(layer)
    onHelpModalVisibleChanged: escapeStack.follow(modalLayer, helpModalVisible)

    // Above the content: every press is seen here first and goes on to what lies below.
    PointHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        onActiveChanged: {
            if (active)
                layer.holdTips(point.scenePosition)
        }
    }
    // Only while a press holds the tips: on top it takes the hover from what lies below, which shows
    // no tip then anyway.
    HoverHandler {
        enabled: layer.tipsHeldByPress
        onPointChanged: layer.pointerAt(point.scenePosition)
    }

    Item {
        id: modalLayer
        objectName: "helpModalLayer"
        anchors.fill: parent
        visible: layer.helpModalVisible
        readonly property int escapeLevel: EscapeStack.HelpCard
        function closeOnEscape() { layer.closeHelpModal() }

        Rectangle {
            objectName: "helpModalBackdrop"
            anchors.fill: parent
            // #AARRGGBB: the window dimmed to a fifth behind the card.
            color: "#cc07111b"
        }

        // Presses stop here; hover passes, so a tooltip turning up underneath closes the modal.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: layer.helpModalVisible = false
        }

        Rectangle {
            id: card
            objectName: "helpModalCard"
            anchors.centerIn: parent
            width: Math.min(layer.width - 80, 540)
            height: Math.min(layer.height - 120, column.implicitHeight + 44)
            color: Theme.overlaySurface
            border.width: 1
            border.color: Theme.overlayBorder

            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: layer.helpModalVisible = false
            }

            Column {
                id: column
                objectName: "helpModalCol"
                anchors.fill: parent
                anchors.margins: 22
                spacing: 14

                Text {
                    objectName: "helpModalTitle"
                    width: parent.width
                    text: Language.tr(layer.helpModalTitleKey)
                    color: Theme.textPrimary
                    font.bold: true
                    font.pixelSize: 15
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "helpModalBody"
                    width: parent.width
                    text: Language.tr(layer.helpModalBodyKey, layer.topicArgs(layer.helpModalTopic))
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    verticalAlignment: Text.AlignTop
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    Timer {
        id: richTipTimer
        objectName: "richTipTimer"
        interval: 800
        repeat: false
        onTriggered: layer.placeRichTip()
    }

    ToolTip {
        id: richTip
        objectName: "richTip"

        property string tipKey: ""
        property real tipWidth: 320

        parent: layer.contentItem
        contentWidth: tipWidth
        contentItem: Text {
            text: Language.tr(richTip.tipKey)
            color: Theme.textPrimary
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        background: Rectangle {
            color: "#172433"
            border.width: 1
            border.color: Theme.overlayBorder
            radius: 0
        }
    }

    Loader {
        id: helpDialogLoader
        objectName: "helpDialogLoader"
        active: true
        sourceComponent: HelpDialog { escapeStack: layer.escapeStack }
        // the window goes first at teardown
        Connections {
            target: helpDialogLoader.item
            function onDocumentNotOpened(noticeKey, path) { layer.notice.showFailureOverDialogs(Language.tr(noticeKey, [path]), helpDialogLoader.item) }
        }
        onLoaded: {
            item.softwareVersion = Qt.binding(function () { return layer.displayVersion })
            item.noticeRoom = Qt.binding(function () { return layer.notice.roomAbove(item) })
        }
    }
}
