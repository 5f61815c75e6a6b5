// The row and column pattern: material letters, groups, repeat counts (plain, superscript or
// subscript digits) and the mirror M. Parsed with an explicit stack of open groups instead of
// recursion, so no nesting depth can exhaust the engine's stack. An error is a translation key with
// its arguments, for the interface to show in its language.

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

function failure(key, args) {
    return { ids: [], error: key, errorArgs: args }
}

function overLimit() {
    return failure("matrix.pattern_error.too_long", [PATTERN_LIMIT])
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

// Applies the modifiers that follow an item at chars[pos]; returns { block, pos } or a failure.
function applyModifiers(chars, pos, block) {
    while (pos < chars.length) {
        const ch = chars[pos]
        if (ch === "M") {
            block = mirrored(block)
            if (block.length > PATTERN_LIMIT)
                return overLimit()
            ++pos
        } else if (digitOf(ch) >= 0) {
            let n = 0
            while (pos < chars.length && digitOf(chars[pos]) >= 0) {
                n = Math.min(n * 10 + digitOf(chars[pos]), 1000000)
                ++pos
            }
            block = repeated(block, Math.max(1, Math.min(MAX_COUNT, n)))
            if (block === null)
                return overLimit()
        } else {
            break
        }
    }
    return { block: block, pos: pos }
}

// Reads the pattern text into material ids: { ids, error, errorArgs }, the error a translation key
// or empty. An error gives no ids.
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
                return failure("matrix.pattern_error.missing_open", [])
            block = stack.pop()
            ++pos
        } else if (ATOMS[ch] !== undefined) {
            block = [ATOMS[ch]]
            ++pos
        } else {
            return failure("matrix.pattern_error.invalid_char", [ch])
        }
        const item = applyModifiers(chars, pos, block)
        if (item.error)
            return item
        pos = item.pos
        const seq = stack[stack.length - 1]
        for (let i = 0; i < item.block.length; ++i)
            seq.push(item.block[i])
        if (seq.length > PATTERN_LIMIT)
            return overLimit()
    }
    if (stack.length > 1)
        return failure("matrix.pattern_error.missing_close", [])
    return { ids: stack[0], error: "", errorArgs: [] }
}

export function patternMaterialIds(text) {
    return parsePattern(text).ids
}
