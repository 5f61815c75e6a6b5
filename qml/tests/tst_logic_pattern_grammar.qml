import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/editor/pattern_grammar.mjs" as Grammar

// The row and column pattern grammar: every worked result, the limits and the errors.
TestCase {
    name: "LogicPatternGrammar"

    function letters(ids) {
        const map = { 1: "A", 2: "O", 3: "N", 4: "L", 5: "C", 6: "G" }
        return ids.map(function (id) { return map[id] }).join("")
    }

    function times(s, n) {
        let out = ""
        for (let i = 0; i < n; ++i)
            out += s
        return out
    }

    function test_worked_results_data() {
        return [
            { tag: "AO", text: "AO", want: "AO" },
            { tag: "lower", text: "ao", want: "AO" },
            { tag: "blank", text: "A O", want: "AO" },
            { tag: "tabs and breaks", text: " a\t(o)\n2 ", want: "AOO" },
            { tag: "unicode space", text: "A\u00a0O\u2003", want: "AO" },
            { tag: "superscript 4", text: "(AO)⁴", want: "AOAOAOAO" },
            { tag: "plain 4", text: "(AO)4", want: "AOAOAOAO" },
            { tag: "subscript 4", text: "(AO)₄", want: "AOAOAOAO" },
            { tag: "(AO)M", text: "(AO)M", want: "AOOA" },
            { tag: "(AO)MM", text: "(AO)MM", want: "AOOAAOOA" },
            { tag: "AM2", text: "AM2", want: "AAAA" },
            { tag: "A2M", text: "A2M", want: "AAAA" },
            { tag: "AMM", text: "AMM", want: "AAAA" },
            { tag: "AOM", text: "AOM", want: "AOO" },
            { tag: "A0", text: "A0", want: "A" },
            { tag: "A00", text: "A00", want: "A" },
            { tag: "(AO)⁰", text: "(AO)⁰", want: "AO" },
            { tag: "A1²", text: "A1²", want: times("A", 12) },
            { tag: "N₁₂", text: "N₁₂", want: times("N", 12) },
            { tag: "A(ON)2G", text: "A(ON)2G", want: "AONONG" },
            { tag: "(A(ON)M)2", text: "(A(ON)M)2", want: "AONNOAONNO" },
            { tag: "(AO2)M²", text: "(AO2)M²", want: "AOOOOAAOOOOA" },
            { tag: "((AL3N)2)", text: "((AL3N)2)", want: "ALLLNALLLN" },
            { tag: "(ALC)M²", text: "(ALC)M²", want: "ALCCLAALCCLA" },
            { tag: "A65", text: "A65", want: times("A", 64) },
            { tag: "A100", text: "A100", want: times("A", 64) },
            { tag: "huge count", text: "A99999999999999999999999", want: times("A", 64) },
            { tag: "((AO)32)32", text: "((AO)32)32", want: times("AO", 1024) },
            { tag: "(A64)32", text: "(A64)32", want: times("A", 2048) },
            { tag: "((A64)M)16", text: "((A64)M)16", want: times("A", 2048) },
            { tag: "()", text: "()", want: "" },
            { tag: "()2", text: "()2", want: "" },
            { tag: "()M", text: "()M", want: "" },
            { tag: "A()", text: "A()", want: "A" },
            { tag: "empty", text: "", want: "" },
            { tag: "only blanks", text: "   ", want: "" }
        ]
    }

    function test_worked_results(row) {
        const result = Grammar.parsePattern(row.text)
        compare(result.error, "")
        compare(letters(result.ids), row.want)
    }

    function test_errors_data() {
        const deep = times("(", 100000)
        return [
            { tag: "(A64)33", text: "(A64)33", error: "Patron supera 2048 celdas" },
            { tag: "((A64)M)17", text: "((A64)M)17", error: "Patron supera 2048 celdas" },
            { tag: "sequence over", text: "(A64)32A", error: "Patron supera 2048 celdas" },
            { tag: "M", text: "M", error: "Caracter invalido 'M'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: "2A", text: "2A", error: "Caracter invalido '2'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: "AX", text: "AX", error: "Caracter invalido 'X'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: "A-2", text: "A-2", error: "Caracter invalido '-'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: "A2.5", text: "A2.5", error: "Caracter invalido '.'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: "count opens group", text: "(2A)", error: "Caracter invalido '2'. Usa A O N L C G, digitos, M y parentesis." },
            { tag: ")", text: ")", error: "Falta '(' antes de ')'" },
            { tag: "A)", text: "A)", error: "Falta '(' antes de ')'" },
            { tag: "(A", text: "(A", error: "Falta ')' en el patron" },
            { tag: "((A)", text: "((A)", error: "Falta ')' en el patron" },
            { tag: "A(", text: "A(", error: "Falta ')' en el patron" },
            { tag: "100000 open", text: deep, error: "Falta ')' en el patron" },
            { tag: "100000 nested", text: deep + "A" + times(")", 100000), error: "" }
        ]
    }

    // The grammar gives a key and its arguments; the Spanish dictionary holds the texts.
    function errorText(result) {
        return result.error === "" ? "" : appController.trf(result.error, result.errorArgs)
    }

    function test_errors(row) {
        compare(appController.language, "es")
        const result = Grammar.parsePattern(row.text)
        compare(errorText(result), row.error)
        if (row.error !== "")
            compare(result.ids.length, 0)
        compare(Grammar.patternMaterialIds(row.text).length, row.error === "" ? result.ids.length : 0)
    }

    function test_nested_deep_is_one_id() {
        const ids = Grammar.patternMaterialIds(times("(", 100000) + "A" + times(")", 100000))
        compare(letters(ids), "A")
    }
}
