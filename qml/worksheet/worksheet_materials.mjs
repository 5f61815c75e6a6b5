// The six materials as the worksheet draws and weighs them: PDF fill colour, name key and density.
// Any other id prints black with no name and weighs as steel.

import { materialOf, pdfColor } from "../logic/materials.mjs"

const STEEL_DENSITY = 7.9

function known(id) {
    return materialOf(id)
}

export function materialColor(id) {
    const m = known(id)
    return m ? pdfColor(m.color) : "0 0 0"
}

// The translation key of the material's name, "" when the id has none.
export function materialNameKey(id) {
    const m = known(id)
    return m ? m.nameKey : ""
}

export function materialDensity(id) {
    const m = known(id)
    return m ? m.density : STEEL_DENSITY
}
