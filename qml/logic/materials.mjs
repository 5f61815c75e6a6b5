// The six materials the interface offers, one home for what the editor, the 3D view and the
// worksheet show of them: pattern letter, name key, colour and density (g/cm³).

export const MATERIALS = [
    { id: 1, letter: "A", nameKey: "mat.acero_claro", color: "#ffffff", density: 7.9 },
    { id: 2, letter: "O", nameKey: "mat.acero_oscuro", color: "#333333", density: 7.9 },
    { id: 3, letter: "N", nameKey: "mat.niquel", color: "#b3b3b3", density: 8.0 },
    { id: 4, letter: "L", nameKey: "mat.laton", color: "#b08a3c", density: 8.5 },
    { id: 5, letter: "C", nameKey: "mat.cobre", color: "#b87333", density: 8.9 },
    { id: 6, letter: "G", nameKey: "mat.acero_gris", color: "#808080", density: 7.9 }
]

// A material id as the program keeps it: a whole number 1..255 (the engine stores one byte per
// voxel, 0 being empty), anything unusable, 0 included, becoming 1.
export function materialId(value) {
    const n = Math.round(Number(value))
    return isFinite(n) && n !== 0 ? Math.max(1, Math.min(255, n)) : 1
}

// The material of an id, or null for any id the interface does not offer.
export function materialOf(id) {
    const n = Number(id)
    for (let i = 0; i < MATERIALS.length; ++i)
        if (MATERIALS[i].id === n)
            return MATERIALS[i]
    return null
}

// "#rrggbb" as a PDF colour: each channel over 255 with at most three decimals ("0.702 0.702 0.702").
export function pdfColor(hex) {
    const channel = function (at) { return String(Number((parseInt(hex.substr(at, 2), 16) / 255).toFixed(3))) }
    return channel(1) + " " + channel(3) + " " + channel(5)
}
