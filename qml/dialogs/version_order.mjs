// Release order of dotted version texts such as "1.9", "1.10" and "1.20.1".

// A segment's number from its leading digits (blanks and a sign before them allowed, anything after
// them ignored); an empty or missing segment is 0, one without leading digits is NaN.
function segmentValue(segment) {
    if (segment === undefined || segment === "")
        return 0
    return parseInt(segment, 10)
}

// True when version a comes before version b. Positions are compared in order and the first that
// differs decides; a segment that is no number differs from everything and decides "not before".
export function versionLessThan(a, b) {
    const left = String(a).split(".")
    const right = String(b).split(".")
    const count = Math.max(left.length, right.length)
    for (let i = 0; i < count; ++i) {
        const x = segmentValue(left[i])
        const y = segmentValue(right[i])
        if (x === y)
            continue
        if (isNaN(x) || isNaN(y))
            return false
        return x < y
    }
    return false
}
