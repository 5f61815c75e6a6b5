import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/logic/numbers.mjs" as Numbers

// Fixed-decimal read-outs and the reading of typed numbers, without a window.
TestCase {
    name: "Numbers"

    function test_fixed_data() {
        return [
            { tag: "0.125 to 2", value: 0.125, d: 2, text: "0.13" },
            { tag: "2.5 to 0", value: 2.5, d: 0, text: "3" },
            { tag: "9.625 to 2", value: 9.625, d: 2, text: "9.63" },
            { tag: "1.005 below its half", value: 1.005, d: 2, text: "1.00" },
            { tag: "negative half away from zero", value: -2.5, d: 0, text: "-3" },
            { tag: "no group separators", value: 1234567.5, d: 1, text: "1234567.5" }
        ]
    }
    function test_fixed(row) {
        compare(Numbers.fixed(row.value, row.d), row.text)
    }

    function test_readouts_data() {
        return [
            { tag: "range in mm", text: Numbers.lengthRangeTexts(0.1, 50, "metric").join(" to "), expected: "0.1 to 50 mm" },
            { tag: "range in inches", text: Numbers.lengthRangeTexts(1, 2000, "imperial").join(" to "), expected: "0.0394 to 78.7402 in" },
            { tag: "field with hundredths", text: Numbers.lengthEntry(40.25, 1, "metric").text, expected: "40.25" },
            { tag: "field with whole mm", text: Numbers.lengthEntry(40, 1, "metric").text, expected: "40.0" },
            { tag: "volume", text: Numbers.fmtVol(76800, "metric"), expected: "76.8 cm³" },
            { tag: "volume in inches", text: Numbers.fmtVol(76800, "imperial"), expected: "4.69 in³" },
            { tag: "empty volume", text: Numbers.fmtVol(0, "metric"), expected: "0.0 cm³" },
            { tag: "empty volume in inches", text: Numbers.fmtVol(0, "imperial"), expected: "0.00 in³" },
            { tag: "field in inches", text: Numbers.fmtLenInput(40, 1, "imperial"), expected: "1.5748" },
            { tag: "field with 2 decimals", text: Numbers.fmtLenInput(1.0, 2, "metric"), expected: "1.00" },
            { tag: "units round trip", text: Numbers.fmtLenInput(Numbers.parseLenBounded(Numbers.fmtLenInput(40, 1, "imperial"), 40, 1, 2000, "imperial", Qt.locale("C")), 1, "metric"), expected: "40.0" }
        ]
    }
    function test_readouts(row) {
        compare(row.text, row.expected)
    }

    function test_bounded_readers_data() {
        const c = Qt.locale("C")
        return [
            { tag: "empty gives the fallback", got: Numbers.parseLenBounded("", 40, 1, 2000, "metric", c), expected: 40 },
            { tag: "empty fallback is not converted", got: Numbers.parseLenBounded("", 40, 1, 2000, "imperial", c), expected: 40 },
            { tag: "comma in inches", got: Numbers.parseLenBounded("1,5", 40, 1, 2000, "imperial", c), expected: 38.1 },
            { tag: "clamped", got: Numbers.parseLenBounded("9999", 40, 1, 2000, "metric", c), expected: 2000 },
            { tag: "not a number", got: Numbers.parseLenBounded("abc", 40, 1, 2000, "metric", c), expected: 40 },
            { tag: "int half up", got: Numbers.parseBoundedInt("2.5", 40, 2, 256, c), expected: 3 },
            { tag: "int negative half", got: Numbers.parseBoundedInt("-2.5", 40, -10, 256, c), expected: -2 },
            { tag: "int clamped", got: Numbers.parseBoundedInt("1", 40, 2, 256, c), expected: 2 },
            { tag: "infinity is no number", got: Numbers.parseBoundedNumber("1e999", 7, 0, 10, c), expected: 7 },
            { tag: "blanks around", got: Numbers.parseBoundedNumber(" 12 ", 0, 0, 100, c), expected: 12 }
        ]
    }
    function test_bounded_readers(row) {
        fuzzyCompare(row.got, row.expected, 1e-9)
    }

    function test_locales_data() {
        return [
            { tag: "es: point is a group separator, plain reading wins", locale: "es_ES", text: "2.5", expected: 2.5 },
            { tag: "de: grouped thousands", locale: "de_DE", text: "2.125", expected: 2125 },
            { tag: "es: grouped ten thousands", locale: "es_ES", text: "12.125", expected: 12125 },
            { tag: "es: decimal comma", locale: "es_ES", text: "1,5", expected: 1.5 },
            { tag: "de: point is a group separator", locale: "de_DE", text: "2.5", expected: 2.5 },
            { tag: "en: first comma as point", locale: "en_US", text: "1,5", expected: 1.5 },
            { tag: "en: grouped thousands", locale: "en_US", text: "1,500", expected: 1500 },
            { tag: "en: blank inside the digits", locale: "en_US", text: "1 000", expected: 1000 },
            { tag: "en: written by the interface", locale: "en_US", text: "1.5748", expected: 1.5748 },
            { tag: "es: written by the interface", locale: "es_ES", text: "40.0", expected: 40 }
        ]
    }
    function test_locales(row) {
        fuzzyCompare(Numbers.parseLocaleNumber(row.text, Qt.locale(row.locale)), row.expected, 1e-9)
    }

    function test_no_number_is_nan() {
        verify(isNaN(Numbers.parseLocaleNumber("", Qt.locale("C"))))
        verify(isNaN(Numbers.parseLocaleNumber(undefined, Qt.locale("C"))))
        verify(isNaN(Numbers.parseLocaleNumber("1.2.3", Qt.locale("C"))))
        verify(isNaN(Numbers.parseLocaleNumber("12mm", Qt.locale("C"))))
    }
}
