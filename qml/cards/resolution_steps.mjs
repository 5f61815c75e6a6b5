// The stack card's resolution detents and the grid the host builds for a resolution. The grid
// formula is the host's own, so the readout states the grid the next stack gets.

function roundHalfUp(x) {
    return Math.floor(x + 0.5)
}

function clampResolution(value) {
    const r = roundHalfUp(Number(value))
    return isFinite(r) ? Math.max(0, Math.min(200, r)) : 0
}

function stepIndex(index, count) {
    const i = roundHalfUp(Number(index))
    return isFinite(i) ? Math.max(0, Math.min(count - 1, i)) : 0
}

// The nearest detent; on a tie the lower one.
export function nearestStepIndex(value, steps) {
    const v = Number(value)
    if (!isFinite(v))
        return 0
    let best = 0
    for (let i = 1; i < steps.length; ++i)
        if (Math.abs(v - steps[i]) < Math.abs(v - steps[best]))
            best = i
    return best
}

export function stepValue(index, steps) {
    return steps[stepIndex(index, steps.length)]
}

export function stepLabel(index, labels) {
    return labels[stepIndex(index, labels.length)]
}

export function gridForValue(value) {
    const t = Math.pow(clampResolution(value) / 200, 1.35)
    return {
        nx: roundHalfUp(64 + 448 * t),
        ny: roundHalfUp(80 + 560 * t),
        nz: roundHalfUp(256 + 1792 * t),
        previewMaxDim: roundHalfUp(96 + 1184 * t)
    }
}

export function gridText(value) {
    const g = gridForValue(value)
    return g.nx + "x" + g.ny + "x" + g.nz
}

export function readoutText(value) {
    return "Grid " + gridText(value) + " · preview máx " + gridForValue(value).previewMaxDim
}
