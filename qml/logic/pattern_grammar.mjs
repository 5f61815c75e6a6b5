// The row and column pattern: material letters, groups, repeat counts (plain, superscript or
// subscript digits) and the mirror M. Parsed with an explicit stack of open groups instead of
// recursion, so no nesting depth can exhaust the engine's stack.

export const PATTERN_LIMIT = 2048
const MAX_COUNT = 64

const ATOMS = { "A": 1, "O": 2, "N": 3, "L": 4, "C": 5, "G": 6 }
const SUPERSCRIPT = "⁰¹²³⁴⁵⁶⁷⁸⁹"
const SUBSCRIPT = "₀₁₂₃₄₅₆₇₈₉"

// The value of a digit character of any of the three sets, or -1.
export function digitOf(ch) {
    if (ch >= "0" && ch <= "9")
        return ch.charCodeAt(0) - 48
    let d = SUPERSCRIPT.indexOf(ch)
    if (d >= 0)
        return d
    d = SUBSCRIPT.indexOf(ch)
    return d
}

function overLimit() {
    return "Patron supera " + PATTERN_LIMIT + " celdas"
}

function invalidChar(ch) {
    return "Caracter invalido '" + ch + "'. Usa A O N L C G, digitos, M y parentesis."
}

function mirrored(block) {
    const out = block.slice()
    for (let i = block.length - 1; i >= 0; --i)
        out.push(block[i])
    return out
}

function repeated(block, count) {
    let out = []
    for (let k = 0; k < count; ++k) {
        out = out.concat(block)
        if (out.length > PATTERN_LIMIT)
            return null
    }
    return out
}

// Applies the modifiers that follow an item at chars[pos]; returns { block, pos } or { error }.
function applyModifiers(chars, pos, block) {
    while (pos < chars.length) {
        const ch = chars[pos]
        if (ch === "M") {
            block = mirrored(block)
            if (block.length > PATTERN_LIMIT)
                return { error: overLimit() }
            ++pos
        } else if (digitOf(ch) >= 0) {
            let n = 0
            while (pos < chars.length && digitOf(chars[pos]) >= 0) {
                n = Math.min(n * 10 + digitOf(chars[pos]), 1000000)
                ++pos
            }
            block = repeated(block, Math.max(1, Math.min(MAX_COUNT, n)))
            if (block === null)
                return { error: overLimit() }
        } else {
            break
        }
    }
    return { block: block, pos: pos }
}

// Reads the pattern text into material ids: { ids, error }. An error gives no ids.
export function parsePattern(text) {
    const clean = String(text === undefined || text === null ? "" : text).replace(/\s/g, "").toUpperCase()
    const chars = Array.from(clean)
    const stack = [[]] // one open sequence per open group, the top level first
    let pos = 0
    while (pos < chars.length) {
        const ch = chars[pos]
        let block = null
        if (ch === "(") {
            stack.push([])
            ++pos
            continue
        }
        if (ch === ")") {
            if (stack.length === 1)
                return { ids: [], error: "Falta '(' antes de ')'" }
            block = stack.pop()
            ++pos
        } else if (ATOMS[ch] !== undefined) {
            block = [ATOMS[ch]]
            ++pos
        } else {
            return { ids: [], error: invalidChar(ch) }
        }
        const item = applyModifiers(chars, pos, block)
        if (item.error)
            return { ids: [], error: item.error }
        pos = item.pos
        const seq = stack[stack.length - 1]
        for (let i = 0; i < item.block.length; ++i)
            seq.push(item.block[i])
        if (seq.length > PATTERN_LIMIT)
            return { ids: [], error: overLimit() }
    }
    if (stack.length > 1)
        return { ids: [], error: "Falta ')' en el patron" }
    return { ids: stack[0], error: "" }
}

export function patternMaterialIds(text) {
    return parsePattern(text).ids
}
