import QtQuick
import QtQuick.Controls
import Brakmor

// Gives the keyboard back to the control that opened a card or a dialog once it goes, with the mark
// Tab shows, so the next Tab goes on from there and not from the window's first control. Every layer
// comes through here: the dialogs and the help card as they join and leave the Escape road, the
// cards as they open and close.
Item {
    id: keeper

    required property EscapeStack escapeStack
    required property CardsLogic cards
    // the ribbon, whose button of a card takes the keyboard when nothing had it as the card opened
    required property RibbonBar ribbon

    // One entry per shown layer: { layer, to }, `to` the controls the keyboard may go back to, the
    // one that had it first; then those of the layer it lay in, should that control have gone too.
    property var returns: []

    // The control the keyboard stands on; null while it stands on none (the window's content, a
    // card's empty loader once its card went).
    function controlOf(item) {
        return item && item.visible && item.enabled && item.activeFocusOnTab ? item : null
    }

    function usable(item) {
        return controlOf(item) !== null && item.Window.window === keeper.Window.window
    }

    // The keyboard is in a popup that is still shown: that popup gives it back in its turn.
    function focusInPopup() {
        const overlay = Overlay.overlay
        for (let item = keeper.Window.activeFocusItem; item; item = item.parent)
            if (item === overlay)
                return true
        return false
    }

    function entryIndex(layer) {
        for (let i = 0; i < returns.length; ++i)
            if (returns[i].layer === layer)
                return i
        return -1
    }

    // A layer opened from a control of another (a question asked from a file dialog, a card in place
    // of another) goes back to where that one goes should its control be gone by then. A layer that
    // turned up with no control under the keyboard (the update notice) has nowhere to go back to.
    function opened(layer, fallback) {
        const i = entryIndex(layer)
        const under = i >= 0 ? returns[i] : (returns.length > 0 ? returns[returns.length - 1] : null)
        const focused = controlOf(keeper.Window.activeFocusItem)
        let to = []
        if (focused) {
            to.push(focused)
            if (under)
                to = to.concat(under.to.filter(function (item) { return item !== focused }))
        }
        if (fallback)
            to.push(fallback)
        const others = returns.filter(function (entry) { return entry.layer !== layer })
        returns = others.concat([{ layer: layer, to: to }])
    }

    // The keyboard goes back unless it went on to another control meanwhile.
    function closed(layer) {
        const i = entryIndex(layer)
        if (i < 0)
            return
        const entry = returns[i]
        returns = returns.filter(function (e) { return e !== entry })
        if (!keeper.Window.window || focusInPopup())
            return
        const now = controlOf(keeper.Window.activeFocusItem)
        if (now !== null && entry.to.indexOf(now) < 0)
            return
        for (let k = 0; k < entry.to.length; ++k) {
            const item = entry.to[k]
            if (!usable(item))
                continue
            item.forceActiveFocus(Qt.TabFocusReason)
            // a control that held the focus all along shows the mark too
            if (item.focusReason !== undefined)
                item.focusReason = Qt.TabFocusReason
            return
        }
    }

    Connections {
        target: keeper.escapeStack
        function onLayerShown(layer) { keeper.opened(layer, null) }
        function onLayerGone(layer) { keeper.closed(layer) }
    }
    Connections {
        target: keeper.cards
        function onCardOpened() { keeper.opened(keeper.cards, keeper.ribbon.actionButton(keeper.cards.activeOverlayActionId)) }
        function onCardClosed() { keeper.closed(keeper.cards) }
    }
}
