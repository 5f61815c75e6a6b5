// The status bar's summary and compute lines from plain values, so every case reads without a window.
import * as Numbers from "../logic/numbers.mjs"

const SEP = " \u00b7 "

// stack: { widthMm, heightMm, lengthMm, volumeMm3, fillRatio } or null when there is none;
// labels: { stack, material, fill, none } already translated; lengthText(mm, decimals): the host's
// length read-out.
export function stackSummary(stack, units, labels, lengthText) {
    if (!stack)
        return labels.none
    return labels.stack + " " + lengthText(stack.widthMm, 1)
        + " x " + lengthText(stack.heightMm, 2)
        + " x " + lengthText(stack.lengthMm, 1)
        + SEP + labels.material + " " + Numbers.fmtVol(stack.volumeMm3, units)
        + SEP + labels.fill + " " + Numbers.fixed(Number(stack.fillRatio) * 100, 1) + "%"
}

// gpu: { available, enabled, adapter } or null without a controller. "CPU" and "GPU" stay untranslated.
export function computeLabel(gpu, noGpuText) {
    if (!gpu)
        return "CPU"
    if (!gpu.available)
        return "CPU" + SEP + noGpuText
    return (gpu.enabled ? "GPU" : "CPU") + SEP + gpu.adapter
}
