pragma Singleton
import QtQuick
import Brakmor.Host
import "../logic/numbers.mjs" as Numbers

// Lengths and volumes in the chosen units (millimetres or inches), shown and read back; numbers read
// in the locale.
QtObject {
    readonly property string system: Qt.isQtObject(Controller) ? Controller.units : "metric"
    readonly property bool imperial: Numbers.isImperialUnits(system)

    function mmToLen(mm) { return Numbers.mmToLen(mm, system) }
    function lenToMm(v) { return Numbers.lenToMm(v, system) }
    function lenSuffix() { return Numbers.lenSuffix(system) }
    // A length read-out as the host writes it (inches carry one decimal more); without a host, the
    // millimetres. Reading `system` makes every binding that shows one follow a units switch.
    function fmtLen(mm, d) {
        const decimals = d === undefined ? 1 : d
        if (system === "" || !Qt.isQtObject(Controller))
            return Numbers.fixed(mm, decimals) + " mm"
        return Controller.formatLength(Number(mm), decimals)
    }
    // A card's read-out of a length an operation applies, with the decimals the history and the
    // worksheet print, so the three agree.
    function fmtApplied(mm) { return fmtLen(mm, 2) }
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
