pragma Singleton
import QtQuick
import Brakmor
import "logic/numbers.mjs" as Numbers

// Lengths and volumes in the chosen units (millimetres or inches), shown and read back; numbers read
// in the locale.
QtObject {
    readonly property string system: Qt.isQtObject(Controller) ? Controller.units : "metric"
    readonly property bool imperial: Numbers.isImperialUnits(system)

    function mmToLen(mm) { return Numbers.mmToLen(mm, system) }
    function lenToMm(v) { return Numbers.lenToMm(v, system) }
    function lenSuffix() { return Numbers.lenSuffix(system) }
    function fmtLen(mm, d) { return Numbers.fmtLen(mm, d, system) }
    // `unit` names other units than the chosen ones (the editor keeps a field in those it was typed in).
    function fmtLenInput(mm, metricDec, unit) {
        return Numbers.fmtLenInput(mm, metricDec, unit !== undefined && unit !== "" ? unit : system)
    }
    function fmtVol(mm3) { return Numbers.fmtVol(mm3, system) }
    function parseLocaleNumber(text) { return Numbers.parseLocaleNumber(text, Qt.locale()) }
    function parseBoundedNumber(text, fallback, minValue, maxValue) {
        return Numbers.parseBoundedNumber(text, fallback, minValue, maxValue, Qt.locale())
    }
    function parseLenBounded(text, fallback, minValue, maxValue) {
        return Numbers.parseLenBounded(text, fallback, minValue, maxValue, system, Qt.locale())
    }
    function parseBoundedInt(text, fallback, minValue, maxValue) {
        return Numbers.parseBoundedInt(text, fallback, minValue, maxValue, Qt.locale())
    }
}
