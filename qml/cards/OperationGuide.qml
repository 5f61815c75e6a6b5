import QtQuick
import "../logic/viewer_guides.mjs" as Guides

// The guide the open card shows in the 3D view: whether it is up, which one ("sand", "bevel" or
// none) and its values in millimetres, copied from the controller at the card's last refresh.
QtObject {
    property bool visible: false
    property string mode: ""
    property int axis: Guides.DEFAULTS.axis
    property real sandXMm: Guides.DEFAULTS.sandXMm
    property real sandYMm: Guides.DEFAULTS.sandYMm
    property real bevelSideAMm: Guides.DEFAULTS.bevelSideAMm
    property real bevelSideBMm: Guides.DEFAULTS.bevelSideBMm
}
