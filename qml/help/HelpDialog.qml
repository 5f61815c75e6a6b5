import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brakmor
import "../logic/version.mjs" as Version
import "../logic/file_paths.mjs" as Paths

// The help dialog: the HTML manual, the quick help topics and the About view. Every opening starts on
// the choice between them; the host finds the documents, the dialog only opens what it returns.
EscapeDialog {
    id: dialog

    escapeLevel: EscapeStack.HelpDialog

    property string language: Language.code
    property string softwareVersion: ""
    property bool showTextHelp: false
    property bool showAbout: false
    // The notes under the manual card and the usage-terms button: a lookup found nothing.
    property bool htmlMissingShown: false
    property bool aboutLicenseMissingShown: false
    readonly property bool controllerReady: Qt.isQtObject(Controller)
    readonly property var topics: ["app", "inspector", "matrix_tools", "twist", "bevel", "sand",
                                   "param.resolution", "viewer", "history", "worksheet", "shortcuts"]
    readonly property alias htmlMissing: htmlMissingNote
    readonly property alias aboutLicenseMissing: aboutLicenseMissingNote
    readonly property alias htmlCardMouse: htmlCard.mouseArea
    readonly property alias helpList: helpList

    // A document found but that no program of the desktop opens: the window tells where its file is.
    signal documentNotOpened(string noticeKey, string path)

    // The note stays until a later lookup finds the document.
    function openDocument(lookup) {
        if (!controllerReady)
            return ""
        const manual = lookup === "help"
        const url = manual ? Controller.helpHtmlUrl(language) : Controller.licenseHtmlUrl(language)
        if (url !== "" && !Qt.openUrlExternally(url))
            documentNotOpened(manual ? "notice.manual_not_opened" : "notice.license_not_opened",
                              Paths.localPathOf(url))
        if (manual)
            htmlMissingShown = url === ""
        else
            aboutLicenseMissingShown = url === ""
        return url
    }

    // The first control of the view shown takes the keyboard, on opening and at each change of view;
    // with the mark when the keys brought it there (the control they acted on had the mark).
    property bool openedByKeys: false
    function keyMarked(item) {
        return !!item && (item.visualFocus === true || item.keyMarked === true)
    }
    function firstControl() {
        return showAbout ? aboutBackButton : (showTextHelp ? topicsBackButton : htmlCard)
    }
    function focusFirstControl(byKeys) {
        if (!visible)
            return
        const first = firstControl()
        const reason = byKeys ? Qt.TabFocusReason : Qt.OtherFocusReason
        first.forceActiveFocus(reason)
        // a control that held the focus already keeps its old reason otherwise
        if (first.focusReason !== undefined)
            first.focusReason = reason
        else
            first.quietFocus = !byKeys
    }
    function viewChanged() {
        focusFirstControl(keyMarked(content.Window.activeFocusItem))
    }
    onShowTextHelpChanged: viewChanged()
    onShowAboutChanged: viewChanged()

    onAboutToShow: {
        openedByKeys = keyMarked(content.Window.activeFocusItem)
        showTextHelp = false
        showAbout = false
    }
    onOpened: focusFirstControl(openedByKeys)

    // The height kept free above the dialog for the window's notice about it.
    property real noticeRoom: 0

    parent: Overlay.overlay
    // a window at its minimum still shows the whole dialog, and the notice over it
    width: Math.min(600, parent.width - 20)
    height: Math.min(580, parent.height - 20 - Math.max(0, noticeRoom - 10))
    x: Math.round((parent.width - width) / 2)
    y: Math.max(noticeRoom, Math.round((parent.height - height) / 2))
    modal: true
    focus: true
    // Escape belongs to the window's own handling; a press on the dimmed window closes.
    closePolicy: Popup.CloseOnPressOutside
    standardButtons: Dialog.Close
    // The platform's text would be English whatever the interface's language.
    Component.onCompleted: {
        standardButton(Dialog.Close).text = Qt.binding(function () { return Language.tr("common.close") })
        // The style's title and button bars are filled and would hide the frame's top and bottom.
        header.background.color = "transparent"
        footer.background.color = "transparent"
    }
    title: Language.tr("license.tab_help")
    Material.theme: Material.Dark
    Material.accent: Material.Blue
    // The window behind goes dark, as under the help modal, not the style's light veil.
    Overlay.modal: Rectangle { color: "#99050a12" }
    Material.background: "#111c2c"
    background: Rectangle { color: "#111c2c"; border.color: "#4a78b3"; border.width: 1; radius: 0 }

    // The views sit on the dialog's own padding, in line with its title, so the topic list has the
    // height for every title.
    contentItem: Item {
        id: content
        objectName: "helpContent"
        focus: true
        // Qt's focus chain would leave the content for the footer, should the content ever hold the
        // focus: the first Tab takes the first control of the view shown.
        Keys.onTabPressed: function (event) {
            if (Window.activeFocusItem !== content) {
                event.accepted = false
                return
            }
            const first = dialog.showAbout ? aboutBackButton : (dialog.showTextHelp ? topicsBackButton : htmlCard)
            first.forceActiveFocus(Qt.TabFocusReason)
        }
        ColumnLayout {
            objectName: "helpChoiceView"
            anchors.fill: parent
            spacing: 10
            visible: !dialog.showTextHelp && !dialog.showAbout

            Text {
                Layout.fillWidth: true
                text: Language.tr("license.help_choose")
                color: "#9db1cf"
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
            HelpChoiceCard {
                id: htmlCard
                objectName: "htmlCard"
                mouseName: "htmlCardMouse"
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                title: Language.tr("license.help_html_title")
                subtitle: Language.tr("license.help_html_subtitle")
                onClicked: dialog.openDocument("help")
            }
            Text {
                id: htmlMissingNote
                objectName: "htmlMissing"
                Layout.fillWidth: true
                visible: dialog.htmlMissingShown
                text: Language.tr("license.help_html_missing")
                color: "#ffd27d"
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            HelpChoiceCard {
                objectName: "textHelpCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                title: Language.tr("license.help_text_title")
                subtitle: Language.tr("license.help_text_subtitle")
                onClicked: dialog.showTextHelp = true
            }
            HelpChoiceCard {
                objectName: "aboutCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                title: Language.tr("license.about_title")
                subtitle: Language.tr("license.about_subtitle", [dialog.softwareVersion])
                onClicked: dialog.showAbout = true
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            objectName: "helpTopicsView"
            anchors.fill: parent
            spacing: 8
            visible: dialog.showTextHelp && !dialog.showAbout

            Button {
                id: topicsBackButton
                objectName: "topicsBackButton"
                text: Language.tr("license.help_back")
                onClicked: dialog.showTextHelp = false
                FocusFrame { parent: topicsBackButton.background; shown: topicsBackButton.visualFocus }
            }
            Text {
                Layout.fillWidth: true
                text: Language.tr("license.help_intro")
                color: "#9db1cf"
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            ListView {
                id: helpList
                objectName: "helpList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 4
                model: dialog.topics
                // A Tab stop: the arrows move between the topics, Space and Return open or close one.
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Keys.onPressed: function (event) {
                    if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                        return
                    event.accepted = true
                    if (!event.isAutoRepeat && helpList.currentItem)
                        helpList.currentItem.expanded = !helpList.currentItem.expanded
                }
                ScrollBar.vertical: PanelScrollBar { id: helpBar; needed: helpList.contentHeight > helpList.height + 0.5 }

                delegate: Rectangle {
                    id: helpItem
                    required property string modelData
                    required property int index
                    property bool expanded: false
                    objectName: "helpItem:" + modelData
                    width: ListView.view.width
                    height: helpItemCol.implicitHeight + 12
                    radius: 3
                    color: helpMouse.containsMouse ? "#132238" : "transparent"

                    // clear of the scroll bar, which lies over the rows' right edge
                    FocusFrame {
                        shown: helpItem.ListView.isCurrentItem && helpList.activeFocus
                        anchors.rightMargin: helpBar.needed ? helpBar.gutter : 0
                    }

                    Column {
                        id: helpItemCol
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8 + (helpBar.needed ? helpBar.gutter : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: Language.tr("help." + helpItem.modelData + ".title")
                            color: "#e7efff"
                            font.pixelSize: 13
                            font.bold: true
                        }
                        Text {
                            objectName: "helpItemBody"
                            width: parent.width
                            visible: helpItem.expanded
                            text: Language.tr("help." + helpItem.modelData + ".body")
                            color: "#9db1cf"
                            font.pixelSize: 11
                            wrapMode: Text.WordWrap
                        }
                    }
                    MouseArea {
                        id: helpMouse
                        objectName: "helpMouse"
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            helpList.currentIndex = helpItem.index
                            helpItem.expanded = !helpItem.expanded
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "helpAboutView"
            anchors.fill: parent
            spacing: 10
            visible: dialog.showAbout

            Button {
                id: aboutBackButton
                objectName: "aboutBackButton"
                text: Language.tr("license.help_back")
                onClicked: dialog.showAbout = false
                FocusFrame { parent: aboutBackButton.background; shown: aboutBackButton.visualFocus }
            }
            Text {
                Layout.fillWidth: true
                text: Version.productName
                color: "#e7efff"
                font.pixelSize: 20
                font.bold: true
            }
            Text {
                objectName: "aboutVersion"
                Layout.fillWidth: true
                text: dialog.softwareVersion === "" ? "" : "v" + dialog.softwareVersion
                color: "#9db1cf"
                font.pixelSize: 12
            }
            Button {
                id: aboutLicenseButton
                objectName: "aboutLicenseButton"
                Layout.preferredWidth: 220
                text: Language.tr("license.about_license")
                onClicked: dialog.openDocument("license")
                FocusFrame { parent: aboutLicenseButton.background; shown: aboutLicenseButton.visualFocus }
            }
            Text {
                id: aboutLicenseMissingNote
                objectName: "aboutLicenseMissing"
                Layout.fillWidth: true
                visible: dialog.aboutLicenseMissingShown
                text: Language.tr("license.about_license_missing")
                color: "#ffd27d"
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Item { Layout.fillHeight: true }
        }
    }
}
