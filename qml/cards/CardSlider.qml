import QtQuick
import QtQuick.Controls
import Brakmor

// A card's slider with its plain tooltip. A drag can reach any value of the range while the arrow
// keys move by `keyStep`; the slider's own stepSize would round drags to the step as well, so it
// stays 0. The card writes the controller on `userMoved` only, and the slider follows the stored value.
Slider {
    id: slider

    property string tipText: ""
    property real keyStep: 0.5
    signal userMoved(real value)

    stepSize: 0
    onMoved: userMoved(value)

    function stepBy(delta) {
        const next = Math.max(from, Math.min(to, value + delta))
        if (next !== value)
            userMoved(next)
    }
    Keys.onLeftPressed: stepBy(mirrored ? keyStep : -keyStep)
    Keys.onRightPressed: stepBy(mirrored ? -keyStep : keyStep)

    FocusFrame { shown: slider.visualFocus }

    ToolTip.visible: tipText !== "" && Tips.tooltipVisible(hovered)
    ToolTip.delay: 800
    ToolTip.text: tipText
}
