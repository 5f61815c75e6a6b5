import QtQuick

// Keeps the control the keyboard stands on inside a scrolling column's view, so that its focus
// mark is seen: Tab onto a control below the fold scrolls the column to it.
QtObject {
    id: follower

    required property Flickable flickable
    // the window whose focus is followed
    required property var window

    // an item that lies beyond the content's height: the layout has yet to grow it
    property Item pending: null

    // Scrolls the least that shows the item whole (its top first when it is taller than the view).
    function show(item) {
        if (!item)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        pending = top + item.height > flickable.contentHeight + 0.5 ? item : null
        const most = Math.max(0, flickable.contentHeight - flickable.height)
        let y = flickable.contentY
        if (top + item.height > y + flickable.height)
            y = top + item.height - flickable.height
        if (top < y)
            y = top
        flickable.contentY = Math.max(0, Math.min(most, y))
    }

    function inside(item) {
        for (let p = item; p; p = p.parent)
            if (p === flickable.contentItem)
                return true
        return false
    }

    property Connections growthWatch: Connections {
        target: follower.flickable
        function onContentHeightChanged() {
            if (follower.pending)
                follower.show(follower.pending)
        }
    }
    property Connections focusWatch: Connections {
        target: follower.window
        function onActiveFocusItemChanged() {
            const item = follower.window.activeFocusItem
            if (item && follower.inside(item))
                follower.show(item)
        }
    }
}
