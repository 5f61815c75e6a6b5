import QtQuick
import QtTest

// The worksheet written through the ribbon under an Argentine system locale, which writes decimal
// commas: every number on the sheet takes that one separator.
WindowTestCase {
    id: testCase
    name: "WorksheetEsAr"

    function test_one_decimal_separator_on_the_sheet_data() {
        return [ { tag: "es, mm", language: "es", units: "metric", seen: ["2,50 vueltas", "40,00 mm"] },
                 { tag: "en, in", language: "en", units: "imperial", seen: ["2,50 turns", "1,575 in"] } ]
    }
    function test_one_decimal_separator_on_the_sheet(row) {
        compare(Qt.locale().decimalPoint, ",")
        appController.language = row.language
        appController.units = row.units
        verify(appController.createStackFromMatrix(8, 40, 1, JSON.stringify(new Array(320).fill(2)), 40, 200))
        appController.twistTurns = 2.5
        verify(appController.applyTwist())
        appController.bevelSideAThicknessMm = 6
        appController.bevelSideBThicknessMm = 12
        verify(appController.applyBevel())
        wait(0)

        const flow = findChild(window.contentItem, "worksheetFlow")
        mouseClick(named("ribbon:worksheet"))
        tryVerify(function () { return window.saveWorksheetDialog.visible }, 2000)
        const name = "sheet-" + row.language + ".pdf"
        flow.saveWorksheetTo(testSupport.scratchUrl(name))
        window.saveWorksheetDialog.close()
        const text = pdfText(testSupport.scratchFolder() + "/" + name)
        for (let i = 0; i < row.seen.length; ++i)
            verify(text.indexOf(row.seen[i]) >= 0, "missing \"" + row.seen[i] + "\" in\n" + text)
        // The version is no measure; every other number with decimals writes them after a comma.
        const numbers = text.replace(/v?1\.20\b/g, "").match(/[0-9]+[.,][0-9]+/g) || []
        verify(numbers.length > 0)
        for (let k = 0; k < numbers.length; ++k)
            verify(numbers[k].indexOf(".") < 0, "\"" + numbers[k] + "\" in\n" + text)
    }
}
