// Numbers as the interface writes and reads them: fixed decimals with a point whatever the locale,
// and user input read with the system locale first, then as a plain decimal with a comma allowed.

const MM_PER_INCH = 25.4
const MM3_PER_IN3 = 16387.064

// toFixed rounds the exact binary value and takes the larger magnitude on a tie, which is the rule
// the read-outs need (0.125 -> "0.13", 1.005 -> "1.00").
export function fixed(value, decimals) {
    const d = decimals === undefined ? 1 : Math.max(0, Math.min(20, Math.round(Number(decimals))))
    return Number(value).toFixed(d)
}

export function isImperialUnits(units) {
    return units === "imperial"
}

export function mmToLen(mm, units) {
    const v = Number(mm)
    return isImperialUnits(units) ? v / MM_PER_INCH : v
}

export function lenToMm(value, units) {
    const v = Number(value)
    return isImperialUnits(units) ? v * MM_PER_INCH : v
}

export function lenSuffix(units) {
    return isImperialUnits(units) ? "in" : "mm"
}

// An inch read-out carries one decimal more than its millimetre form: 0.1 in is 2.54 mm, so the
// millimetres' own decimals would hide steps of the sliders and differences between values.
export function readoutDecimals(decimals, units) {
    const d = decimals === undefined ? 1 : decimals
    return isImperialUnits(units) ? d + 1 : d
}

// A stack's width and length are kept to a hundredth of a millimetre (as the host keeps them);
// whole millimetres stay whole, so files write them as before.
export function hundredthMm(mm) {
    const v = Number(mm)
    return isFinite(v) ? Math.round(v * 100) / 100 : v
}

// A limit as the range texts name it: millimetres as plain as they are (1, 0.1, 2000), inches
// with the four decimals of the fields.
export function limitText(mm, units) {
    return isImperialUnits(units) ? fixed(Number(mm) / MM_PER_INCH, 4) : String(Number(fixed(mm, 2)))
}

// The two arguments of a range text ("%1 to %2"): the low limit, the high one with its unit.
export function lengthRangeTexts(minMm, maxMm, units) {
    return [limitText(minMm, units), limitText(maxMm, units) + " " + lenSuffix(units)]
}

export function fmtLenInput(mm, metricDecimals, units) {
    if (isImperialUnits(units))
        return fixed(Number(mm) / MM_PER_INCH, 4)
    return fixed(Number(mm), metricDecimals === undefined ? 1 : metricDecimals)
}

export function fmtVol(mm3, units) {
    if (isImperialUnits(units))
        return fixed(Number(mm3) / MM3_PER_IN3, 2) + " in³"
    return fixed(Number(mm3) / 1000, 1) + " cm³"
}

const PLAIN_DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/

// Reads what the user typed: the locale's own form first (a failure there is not an error), then
// the text without blanks and with its first comma as the point. NaN when neither gives a number.
export function parseLocaleNumber(text, locale) {
    if (text === undefined || text === null)
        return NaN
    const trimmed = String(text).trim()
    if (trimmed.length === 0)
        return NaN
    if (locale) {
        try {
            const v = Number.fromLocaleString(locale, trimmed)
            if (isFinite(v))
                return v
        } catch (e) {
            // not in the locale's form; the plain reading below decides
        }
    }
    const plain = trimmed.replace(/\s+/g, "").replace(",", ".")
    if (!PLAIN_DECIMAL.test(plain))
        return NaN
    const v = Number(plain)
    return isFinite(v) ? v : NaN
}

function clamp(v, lo, hi) {
    return Math.min(Math.max(v, lo), hi)
}

export function parseBoundedNumber(text, fallback, minValue, maxValue, locale) {
    const v = parseLocaleNumber(text, locale)
    return isFinite(v) ? clamp(v, minValue, maxValue) : fallback
}

export function parseLenBounded(text, fallback, minValue, maxValue, units, locale) {
    const v = parseLocaleNumber(text, locale)
    return isFinite(v) ? clamp(lenToMm(v, units), minValue, maxValue) : fallback
}

// Halves go towards plus infinity (2.5 -> 3, -2.5 -> -2), as Math.round does.
export function parseBoundedInt(text, fallback, minValue, maxValue, locale) {
    const v = parseLocaleNumber(text, locale)
    return isFinite(v) ? clamp(Math.round(v), minValue, maxValue) : fallback
}

// A length field written by the program: the text it shows and the millimetres behind it. While
// the field still shows that text in the same units, readers take the millimetres, so a units
// switch, the draft and the matrix file never pick up the rounding of the shown decimals.
// A metric field with one decimal shows a second one when the value has hundredths, so the text
// says what is in effect.
export function lengthEntry(mm, metricDecimals, units) {
    let d = metricDecimals === undefined ? 1 : metricDecimals
    if (d < 2 && Number(fixed(mm, d)) !== hundredthMm(mm))
        d = 2
    return { text: fmtLenInput(mm, d, units), mm: Number(mm), units: units }
}

export function fieldLengthMm(entry, text, fallback, minValue, maxValue, units, locale) {
    if (entry && entry.text === String(text) && entry.units === units && isFinite(entry.mm))
        return clamp(entry.mm, minValue, maxValue)
    return parseLenBounded(text, fallback, minValue, maxValue, units, locale)
}
