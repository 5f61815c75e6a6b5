pragma Singleton
import QtQuick

// The window's common colours, one home for the root's theme properties and the leaf controls.
QtObject {
    readonly property color panelBg: "#101a2a"
    readonly property color panelStroke: "#2c3f5d"
    readonly property color textPrimary: "#e7efff"
    readonly property color textSecondary: "#9db1cf"
    readonly property color overlaySurface: "#172433"
    readonly property color overlayBorder: "#4a78b3"
    // the keyboard focus: light enough to stand out from every border and fill
    readonly property color focusMark: "#a8d4ff"
    // the left panel's width, which the status bar and the editor screen line up with
    readonly property int featurePanelWidth: 336
}
