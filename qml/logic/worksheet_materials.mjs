// The six materials as the worksheet draws and weighs them: PDF fill colour, name key and density.
// Any other id prints black with no name and weighs as steel.

const MATERIALS = {
    1: { color: "1 1 1", nameKey: "mat.acero_claro", density: 7.9 },
    2: { color: "0.2 0.2 0.2", nameKey: "mat.acero_oscuro", density: 7.9 },
    3: { color: "0.702 0.702 0.702", nameKey: "mat.niquel", density: 8.0 },
    4: { color: "0.69 0.541 0.235", nameKey: "mat.laton", density: 8.5 },
    5: { color: "0.722 0.451 0.2", nameKey: "mat.cobre", density: 8.9 },
    6: { color: "0.502 0.502 0.502", nameKey: "mat.acero_gris", density: 7.9 }
}

const STEEL_DENSITY = 7.9

function known(id) {
    return Object.prototype.hasOwnProperty.call(MATERIALS, Number(id)) ? MATERIALS[Number(id)] : null
}

export function materialColor(id) {
    const m = known(id)
    return m ? m.color : "0 0 0"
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
