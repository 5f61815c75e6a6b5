import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakmor

// One large button per ribbon action.
Rectangle {
    id: ribbon

    required property var app

    color: "#0d1828"
    border.color: app.panelStroke

    Row {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Repeater {
            model: ribbon.app.headerActions
            CompactButton {
                required property var modelData
                objectName: "ribbon:" + modelData.id
                width: 150
                height: parent.height
                text: ribbon.app.tr(modelData.titleKey)
                checked: ribbon.app.activeOverlayActionId === modelData.id
                enabled: modelData.enabled
                onClicked: {
                    if (modelData.overlayCard === "worksheet")
                        ribbon.app.generateWorksheetPdf()
                    else
                        ribbon.app.toggleRibbonOverlay(modelData)
                }
            }
        }
    }

    OutsideSeparatorCancelCatcher { app: ribbon.app }
}
