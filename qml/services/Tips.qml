pragma Singleton
import QtQuick

// The rich tip and the help modal for any control: the help layer of the window the control lies in
// takes the call, or that of the newest window that still exists (each layer names itself here when
// made and leaves when it goes).
QtObject {
    property var layers: []
    readonly property Item layer: layers.length > 0 ? layers[layers.length - 1] : null

    function enter(helpLayer) { layers = layers.concat([helpLayer]) }
    function leave(helpLayer) { layers = layers.filter(function (l) { return l !== helpLayer && l !== null }) }

    // The layer whose window holds the item: its content and its popups share the window's root.
    function layerOf(item) {
        for (let i = layers.length - 1; i >= 0; --i) {
            const windowRoot = layers[i].contentItem ? layers[i].contentItem.parent : null
            for (let p = item; p && windowRoot; p = p.parent)
                if (p === windowRoot)
                    return layers[i]
        }
        return layer
    }

    function showRichTip(tipKey, anchor, width) {
        const l = layerOf(anchor)
        if (l)
            l.showRichTip(tipKey, anchor, width)
    }
    function hideRichTip() {
        for (let i = 0; i < layers.length; ++i)
            layers[i].hideRichTip()
    }
    // A press at the scene point `at` of the window that `from` lies in: no tip there until the
    // pointer moves on.
    function holdTips(from, at) {
        const l = layerOf(from)
        if (l)
            l.holdTips(at)
    }
    // A tooltip about to show closes the help modal.
    function tooltipVisible(v) { return layer ? layer.tooltipVisible(v) : v }
    // `from`: the control asking, whose window shows the modal.
    function openHelp(topic, from) {
        const l = layerOf(from)
        if (l)
            l.openHelp(topic)
    }
}
