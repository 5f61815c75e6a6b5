// The stack card's resolution detents and the readout of the grid the host builds for a resolution.

function roundHalfUp(x) {
    return Math.floor(x + 0.5)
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

// The readout of the host's grid for a resolution ({label, previewMaxDim}).
export function readoutText(grid) {
    return "Grid " + grid.label + " · preview máx " + grid.previewMaxDim
}
