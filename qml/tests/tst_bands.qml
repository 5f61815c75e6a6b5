import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/bands/status_texts.mjs" as StatusTexts

// The header, the ribbon and the status bar of the real window: their texts in both languages and
// both unit systems, the units switch rewriting the editor's fields, and the ribbon's states.
WindowTestCase {
    id: testCase
    name: "Bands"

    function text(name) { return named(name).text }

    // 40 x 9.6 x 200 mm, every cell filled: 76 800 mm³, fill 1.0.
    function createDefaultStack() {
        verify(appController.createStackFromMatrix(2, 8, 1.2, JSON.stringify([1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2]), 40, 200))
        compare(appController.historyStepCount, 1)
    }

    function screenshot(name) {
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(testSupport.scratchFolder() + "/" + name + ".png")
        grabImage(named("headerBar")).save(testSupport.scratchFolder() + "/" + name + "-header.png")
        grabImage(named("statusBar")).save(testSupport.scratchFolder() + "/" + name + "-status.png")
    }

    // --- status bar ---

    function test_status_summary_with_a_stack_data() {
        return [
            { tag: "es metric", language: "es", units: "metric",
              summary: "Paquete 40.0 mm x 9.60 mm x 200.0 mm · Material 76.8 cm³ · Ocupación dominio 100.0%" },
            { tag: "en imperial", language: "en", units: "imperial",
              summary: "Stack 1.57 in x 0.378 in x 7.87 in · Material 4.69 in³ · Domain fill 100.0%" },
            { tag: "es imperial", language: "es", units: "imperial",
              summary: "Paquete 1.57 in x 0.378 in x 7.87 in · Material 4.69 in³ · Ocupación dominio 100.0%" },
            { tag: "en metric", language: "en", units: "metric",
              summary: "Stack 40.0 mm x 9.60 mm x 200.0 mm · Material 76.8 cm³ · Domain fill 100.0%" },
        ]
    }

    function test_status_summary_with_a_stack(data) {
        createDefaultStack()
        appController.language = data.language
        appController.units = data.units
        compare(text("statusSummary"), data.summary)
        screenshot("bands-" + data.language + "-" + data.units)
    }

    function test_status_without_a_stack_data() {
        return [
            { tag: "es", language: "es", summary: "Sin piezas activas en la sesion", compute: "CPU · GPU no detectada" },
            { tag: "en", language: "en", summary: "No active pieces in session", compute: "CPU · No GPU detected" },
        ]
    }

    function test_status_without_a_stack(data) {
        appController.language = data.language
        compare(text("statusSummary"), data.summary)
        // the test program forbids the GPU, so no adapter is found
        compare(appController.gpuAvailable, false)
        compare(text("statusCompute"), data.compute)
        // A release build: the release's version, not the development one.
        compare(text("statusVersion"), "v" + appController.softwareVersion)
        verify(appController.softwareVersion !== appController.devVersion)
    }

    function test_summary_texts_data() {
        const stack = { widthMm: 40, heightMm: 9.6, lengthMm: 200, volumeMm3: 76800, fillRatio: 1 }
        function filled(fill) { return Object.assign({}, stack, { fillRatio: fill }) }
        return [
            { tag: "half", stack: filled(0.5), fill: "50.0%" },
            { tag: "almost full rounds up", stack: filled(0.9996), fill: "100.0%" },
            { tag: "exact binary value rounds down", stack: filled(0.12345), fill: "12.3%" },
            { tag: "empty", stack: filled(0), fill: "0.0%" },
        ]
    }

    function test_summary_texts(data) {
        const labels = { stack: "Stack", material: "Material", fill: "Domain fill", none: "none" }
        const lengthText = function (mm, d) { return appController.formatLength(mm, d) }
        const line = StatusTexts.stackSummary(data.stack, "metric", labels, lengthText)
        verify(line.endsWith(" · Domain fill " + data.fill), line)
        compare(StatusTexts.stackSummary(null, "metric", labels, lengthText), "none")
    }

    function test_compute_labels_data() {
        return [
            { tag: "no controller", gpu: null, label: "CPU" },
            { tag: "no GPU", gpu: { available: false, enabled: false, adapter: "" }, label: "CPU · No GPU detected" },
            { tag: "GPU in use", gpu: { available: true, enabled: true, adapter: "Radeon RX 6600 (Vulkan)" },
              label: "GPU · Radeon RX 6600 (Vulkan)" },
            { tag: "GPU switched off", gpu: { available: true, enabled: false, adapter: "Radeon RX 6600 (Vulkan)" },
              label: "CPU · Radeon RX 6600 (Vulkan)" },
        ]
    }

    function test_compute_labels(data) {
        compare(StatusTexts.computeLabel(data.gpu, "No GPU detected"), data.label)
    }

    function test_file_zone_shows_the_recorded_name_and_state_data() {
        return [
            { tag: "blank and accent", name: "barra de acero ñandú.kelm" },
            // a literal percent must not be decoded a second time (nor throw)
            { tag: "percent", name: "100%20 mezcla 50%.kelm" },
        ]
    }

    function test_file_zone_shows_the_recorded_name_and_state(data) {
        window.currentMatrixFileName = data.name
        window.currentMatrixFileSaved = true
        compare(text("statusFileName"), data.name)
        compare(String(named("statusSavedDot").color), "#6fd17f")
        window.stackWidthInput = "41.0"
        compare(String(named("statusSavedDot").color), "#e05f5f")
    }

    // --- header ---

    function test_units_round_trip_rewrites_the_fields() {
        window.stackWidthInput = "40.0"
        window.stackLengthInput = "200.0"
        window.stackMatrixCellThicknessInput = "1.00"
        mouseClick(named("unitSegment:imperial"))
        compare(appController.units, "imperial")
        compare(window.appUnits, "imperial")
        compare([window.stackWidthInput, window.stackLengthInput, window.stackMatrixCellThicknessInput],
                ["1.5748", "7.8740", "0.0394"])
        mouseClick(named("unitSegment:metric"))
        compare(appController.units, "metric")
        compare([window.stackWidthInput, window.stackLengthInput, window.stackMatrixCellThicknessInput],
                ["40.0", "200.0", "1.00"])
    }

    function test_units_switch_replaces_unreadable_and_out_of_range_fields_data() {
        return [
            { tag: "text to imperial", target: "imperial", width: "abc", length: "", cell: "x",
              expected: [(appController.stackWidthMm / 25.4).toFixed(4), (appController.stackLengthMm / 25.4).toFixed(4), "0.0394"] },
            { tag: "clamped, same unit", target: "metric", width: "99999", length: "0", cell: "75",
              expected: ["2000.0", "1.0", "50.00"] },
            { tag: "comma decimal", target: "metric", width: "40,5", length: "200", cell: "0,5",
              expected: ["40.5", "200.0", "0.50"] },
        ]
    }

    function test_units_switch_replaces_unreadable_and_out_of_range_fields(data) {
        window.stackWidthInput = data.width
        window.stackLengthInput = data.length
        window.stackMatrixCellThicknessInput = data.cell
        mouseClick(named("unitSegment:" + data.target))
        compare([window.stackWidthInput, window.stackLengthInput, window.stackMatrixCellThicknessInput], data.expected)
    }

    function test_selectors_show_the_active_choice() {
        compare(named("unitSegment:metric").border.width, 2)
        compare(named("unitSegment:imperial").border.width, 1)
        compare(named("languageButton:es").border.width, 2)
        mouseClick(named("languageButton:en"))
        compare(appController.language, "en")
        compare(named("languageButton:en").border.width, 2)
        compare(named("languageButton:es").border.width, 1)
        compare(named("unitSegment:imperial").children[0].text, "inch")
    }

    function test_language_switch_changes_every_band_text() {
        const before = [named("ribbon:files:new").title, named("ribbon:deform:twist").subtitle, text("statusSummary"),
                        named("unitSegment:imperial").children[0].text, named("helpButton").contentItem.children[0].text]
        compare(before, ["Nuevo", "Vueltas + calidad", "Sin piezas activas en la sesion", "pulgada", "Ayuda"])
        screenshot("bands-es-start")
        mouseClick(named("languageButton:en"))
        const after = [named("ribbon:files:new").title, named("ribbon:deform:twist").subtitle, text("statusSummary"),
                       named("unitSegment:imperial").children[0].text, named("helpButton").contentItem.children[0].text]
        compare(after, ["New", "Turns + quality", "No active pieces in session", "inch", "Help"])
        screenshot("bands-en-start")
    }

    // --- ribbon ---

    function test_ribbon_without_a_stack_only_new_is_enabled() {
        const ids = ["files:new", "deform:twist", "machining:sand", "machining:bevel", "worksheet"]
        const enabled = ids.map(function (id) { return named("ribbon:" + id).enabled })
        compare(enabled, [true, false, false, false, false])
        verify(named("ribbon:files:new").overlayOpen)
        verify(named("helpButton").visible)
    }

    function test_ribbon_cards_open_close_and_move_the_mark() {
        createDefaultStack()
        window.closeRibbonOverlay()
        const twist = named("ribbon:deform:twist")
        verify(twist.enabled)
        mouseClick(twist)
        compare(window.activeOverlayActionId, "deform:twist")
        verify(twist.overlayOpen)
        mouseClick(named("ribbon:machining:bevel"))
        compare(window.activeOverlayActionId, "machining:bevel")
        verify(!twist.overlayOpen)
        mouseClick(named("ribbon:machining:bevel"))
        compare(window.activeOverlayActionId, "")
        // the worksheet writes a report and is never marked open
        mouseClick(named("ribbon:worksheet"))
        compare(window.activeOverlayActionId, "")
        verify(!named("ribbon:worksheet").overlayOpen)
        if (window.saveWorksheetDialog && window.saveWorksheetDialog.visible)
            window.saveWorksheetDialog.close()
    }

    function test_ribbon_keeps_working_while_busy() {
        createDefaultStack()
        window.closeRibbonOverlay()
        window.operationBusy = true
        const twist = named("ribbon:deform:twist")
        verify(twist.enabled)
        mouseClick(twist)
        compare(window.activeOverlayActionId, "deform:twist")
        window.operationBusy = false
    }

    function test_ribbon_drag_closes_the_open_card() {
        compare(window.activeOverlayActionId, "files:new")
        const strip = named("ribbonStrip")
        // the five buttons fit at this width; a sideways drag still moves the strip
        verify(strip.contentWidth < strip.width)
        mouseDrag(strip, strip.width - 40, strip.height / 2, -200, 0)
        compare(window.activeOverlayActionId, "")
    }

    function test_ribbon_scrolls_in_a_narrow_window() {
        window.width = 700
        const strip = named("ribbonStrip")
        tryVerify(function () { return strip.width < strip.contentWidth })
        // the buttons at the least width their titles read at, once the row has laid them out again
        tryCompare(strip, "contentWidth", 5 * 124 + 4 * 8)
        mouseDrag(strip, strip.width - 20, strip.height / 2, -300, 0)
        compare(window.activeOverlayActionId, "")
        tryVerify(function () { return strip.contentX > 0 }, 3000)
    }
}
