import QtQuick

// Keeps the control the keyboard stands on inside a scrolling column's or list's view, so that its
// focus mark is seen: Tab onto a control below the fold scrolls the column to it.
QtObject {
    id: follower

    required property Flickable flickable
    // the window whose focus is followed
    required property var window

    // an item that lies beyond the content's height: the layout has yet to grow it
    property Item pending: null

    // Scrolls the least that shows the item whole (its top first when it is taller than the view).
    // A list's content may start above 0 (its origin), once rows of other heights have gone by.
    function show(item) {
        if (!item)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const first = flickable.originY
        pending = top + item.height > first + flickable.contentHeight + 0.5 ? item : null
        const most = first + Math.max(0, flickable.contentHeight - flickable.height)
        let y = flickable.contentY
        if (top + item.height > y + flickable.height)
            y = top + item.height - flickable.height
        if (top < y)
            y = top
        flickable.contentY = Math.max(first, Math.min(most, y))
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
