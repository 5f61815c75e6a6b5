// What the sand-core and bevel guides mark and where the reference grid lines go, in millimetres
// about the stack's centre. A box is {x, y, z, sx, sy, sz}: its centre and its size.

const GRID_SPACING_MM = 10
// below this a slab or band is not drawn
const VISIBLE_MM = 0.001

// The guide values before a card first sets them (the guide is hidden until then).
export const DEFAULTS = { axis: 2, sandXMm: 6.0, sandYMm: 0.0, bevelSideAMm: 8.0, bevelSideBMm: 4.0 }

function clamp(x, lo, hi) {
    return Math.max(lo, Math.min(hi, x))
}

export function planeExtentMm(w, h, l) {
    return clamp(Math.max(w, l, h) * 1.5, 180, 560)
}

export function gridLinesPerAxis(w, h, l) {
    return Math.max(2, Math.floor(planeExtentMm(w, h, l) / GRID_SPACING_MM) + 1)
}

export function gridSpanMm(w, h, l) {
    return (gridLinesPerAxis(w, h, l) - 1) * GRID_SPACING_MM
}

// Offset of line i from the grid's centre.
export function gridLineOffsetMm(i, span) {
    return -span / 2 + GRID_SPACING_MM * i
}

// A value of 0 or less leaves that axis uncut.
export function sandKeepMm(value, full) {
    return clamp(value, 0, full / 2)
}

export function sandRemoveMm(value, full) {
    return value <= 0 ? 0 : Math.max(0, full / 2 - sandKeepMm(value, full))
}

export function sandBoxes(w, h, l, sandX, sandY) {
    const keepX = sandKeepMm(sandX, w), removeX = sandRemoveMm(sandX, w)
    const keepY = sandKeepMm(sandY, h), removeY = sandRemoveMm(sandY, h)
    const boxes = []
    if (removeX > VISIBLE_MM) {
        const cx = keepX + removeX / 2
        boxes.push({ x: -cx, y: 0, z: 0, sx: removeX, sy: 1.01 * h, sz: 1.01 * l })
        boxes.push({ x: cx, y: 0, z: 0, sx: removeX, sy: 1.01 * h, sz: 1.01 * l })
    }
    if (removeY > VISIBLE_MM) {
        const cy = keepY + removeY / 2
        boxes.push({ x: 0, y: -cy, z: 0, sx: 1.01 * w, sy: removeY, sz: 1.01 * l })
        boxes.push({ x: 0, y: cy, z: 0, sx: 1.01 * w, sy: removeY, sz: 1.01 * l })
    }
    return boxes
}

// Axis 0 tapers along X (the thickness is the height), axis 1 along Y (the thickness is the width).
export function bevelTaper(w, h, axis, sideA, sideB) {
    const span = axis === 1 ? h : w
    const full = axis === 1 ? w : h
    const segments = clamp(Math.round(span / 1.5), 14, 220)
    return { spanMm: span, fullMm: full,
             sideAMm: clamp(sideA, 0.1, full), sideBMm: clamp(sideB, 0.1, full),
             segments: segments, segmentMm: span / segments }
}

export function bevelSegment(taper, index) {
    const n = taper.segments
    const t = n > 1 ? index / (n - 1) : 0.5
    const keep = taper.sideAMm + (taper.sideBMm - taper.sideAMm) * clamp(t, 0, 1)
    const remove = Math.max(0, (taper.fullMm - keep) / 2)
    return { index: index, centerMm: -taper.spanMm / 2 + (index + 0.5) * taper.segmentMm, t: t,
             keepMm: keep, removeMm: remove, removeCenterMm: keep / 2 + remove / 2, shown: remove > VISIBLE_MM }
}

// The two bands of one step: above and below the kept band (axis 0), or right and left of it (axis 1).
export function bevelSegmentBoxes(taper, axis, l, segment) {
    const across = 1.03 * taper.segmentMm
    const c = segment.centerMm, rc = segment.removeCenterMm, r = segment.removeMm
    if (axis === 1)
        return [{ x: rc, y: c, z: 0, sx: r, sy: across, sz: 1.01 * l }, { x: -rc, y: c, z: 0, sx: r, sy: across, sz: 1.01 * l }]
    return [{ x: c, y: rc, z: 0, sx: across, sy: r, sz: 1.01 * l }, { x: c, y: -rc, z: 0, sx: across, sy: r, sz: 1.01 * l }]
}
