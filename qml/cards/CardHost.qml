import QtQuick
import QtQuick.Controls
import Brakmor

// Shows the card of the open ribbon action, scrolling only when the card is taller than the panel.
Rectangle {
    id: host

    required property CardsLogic cards
    required property BusyRunner busyRunner
    required property EditorLogic editor
    required property DocumentFlows documents
    readonly property string card: cards.activeOverlayAction ? cards.activeOverlayAction.overlayCard : ""
    readonly property alias inspectorOverlayLoader: loader

    function overlayCardComponent(name) {
        switch (name) {
        case "stack": return stackOverlayComponent
        case "twist": return twistOverlayComponent
        case "sand": return sandOverlayComponent
        case "bevel": return bevelOverlayComponent
        default: return null
        }
    }

    color: "#0f1a2a"
    border.color: Theme.panelStroke

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: loader.height
        interactive: contentHeight > height
        // Shown while the card is taller than the panel, so its last buttons are known to be there.
        ScrollBar.vertical: PanelScrollBar { id: cardBar; needed: scroller.interactive }

        Loader {
            id: loader
            objectName: "inspectorOverlayLoader"
            width: scroller.width - (scroller.interactive ? cardBar.gutter : 0)
            sourceComponent: host.overlayCardComponent(host.card)
        }
    }

    FocusInView { id: focusInView; flickable: scroller; window: host.Window.window }

    Component {
        id: stackOverlayComponent
        StackCard {
            cards: host.cards; editor: host.editor; documents: host.documents
            onWantsInView: function (item) { focusInView.show(item) }
        }
    }
    Component { id: twistOverlayComponent; TwistCard { cards: host.cards; busyRunner: host.busyRunner } }
    Component { id: sandOverlayComponent; SandCard { cards: host.cards; busyRunner: host.busyRunner } }
    Component { id: bevelOverlayComponent; BevelCard { cards: host.cards; busyRunner: host.busyRunner } }
}
