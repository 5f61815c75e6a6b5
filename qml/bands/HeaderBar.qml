import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor
import "../logic/version.mjs" as Version

// The strip above the ribbon: identity, the update notice, the units and language selectors.
Rectangle {
    id: header

    // what the update check found, for the header's notice of a newer release
    required property UpdateCheck updateCheck
    // the editor, whose length fields follow a change of units
    required property EditorLogic editor
    // a press here asks the window to disarm the tree's armed separator
    signal separatorDisarmRequested()
    readonly property alias appTip: appTip

    readonly property var logoSources: ["qrc:/qt/qml/Brakmor/assets/QOV.png", Qt.resolvedUrl("../assets/QOV.png")]
    property int logoSourceIndex: 0

    function switchUnits(code) { editor.switchUnits(code) }

    function switchLanguage(code) {
        if (Qt.isQtObject(Controller))
            Controller.language = code
    }

    objectName: "headerBar"
    color: "#0a1424"
    border.color: Theme.panelStroke

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Item {
            objectName: "headerLogo"
            Layout.preferredWidth: 132
            Layout.preferredHeight: 52
            Layout.alignment: Qt.AlignVCenter

            Image {
                id: logo
                anchors.fill: parent
                source: header.logoSourceIndex < header.logoSources.length ? header.logoSources[header.logoSourceIndex] : ""
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                cache: false
                onStatusChanged: {
                    if (status !== Image.Error)
                        return
                    header.logoSourceIndex += 1
                    if (header.logoSourceIndex >= header.logoSources.length)
                        console.warn("QOV logo no pudo cargarse (paths qrc/assets)")
                }
            }
            HoverHandler { id: logoHover }
            ToolTip {
                id: appTip
                objectName: "headerAppTip"
                visible: Tips.tooltipVisible(logoHover.hovered || titleHover.hovered)
                delay: 800
                text: Language.tr("help.app.body")
                width: Math.min(implicitWidth, 560)
                // the band is the window's top: no room above, so below
                x: (parent.width - width) / 2
                y: parent.height + 8
            }
        }

        Column {
            objectName: "headerTitle"
            Layout.alignment: Qt.AlignVCenter
            Text { text: Version.productName; color: Theme.textPrimary; font.pixelSize: 19; font.bold: true }
            Text { text: Language.tr("app.subtitle"); color: Theme.textSecondary; font.pixelSize: 12 }
            HoverHandler { id: titleHover }
        }

        Item { Layout.fillWidth: true }
    }

    UpdateButton {
        version: header.updateCheck.updateAvailableVersion
        downloadUrl: header.updateCheck.updateDownloadUrl
        anchors.right: unitsSelector.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }

    Row {
        id: unitsSelector
        objectName: "unitsSelector"
        anchors.right: languageSelector.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter

        HoverHandler { id: unitsHover }
        ToolTip {
            visible: Tips.tooltipVisible(unitsHover.hovered)
            delay: 800
            text: Language.tr("tip.header.units")
            y: parent.height + 8
        }

        Repeater {
            model: ["metric", "imperial"]
            Rectangle {
                required property string modelData
                readonly property bool selected: Units.system === modelData
                objectName: "unitSegment:" + modelData
                width: Math.max(unitLabel.implicitWidth + 14, 48)
                height: 22
                radius: 2
                color: selected ? "#1c2a40" : "transparent"
                border.width: selected ? 2 : 1
                border.color: selected ? "#e8c15a" : "#3a4a61"

                Text {
                    id: unitLabel
                    anchors.centerIn: parent
                    text: Language.tr("unit." + parent.modelData)
                    font.pixelSize: 10
                    font.bold: parent.selected
                    color: parent.selected ? "#e8e2d0" : Theme.textSecondary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.switchUnits(parent.modelData)
                }
                KeyStop { objectName: "unitKeys:" + parent.modelData; radius: parent.radius; onActivated: header.switchUnits(parent.modelData) }
            }
        }
    }

    Row {
        id: languageSelector
        objectName: "languageSelector"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        HoverHandler { id: languageHover }
        ToolTip {
            visible: Tips.tooltipVisible(languageHover.hovered)
            delay: 800
            text: Language.tr("tip.header.language")
            y: parent.height + 8
        }

        Repeater {
            model: ["es", "en"]
            Rectangle {
                required property string modelData
                readonly property bool selected: Language.code === modelData
                objectName: "languageButton:" + modelData
                width: 30
                height: 22
                radius: 2
                color: "transparent"
                border.width: selected ? 2 : 1
                border.color: selected ? "#e8c15a" : "#3a4a61"

                // Drawn, because colour-font flag characters cannot be relied on.
                LanguageFlag {
                    anchors.fill: parent
                    anchors.margins: 2
                    code: parent.modelData
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.switchLanguage(parent.modelData)
                }
                KeyStop { objectName: "languageKeys:" + parent.modelData; radius: parent.radius; onActivated: header.switchLanguage(parent.modelData) }
            }
        }
    }

    OutsideSeparatorCancelCatcher { onDisarmRequested: header.separatorDisarmRequested() }
}
