// The host's mesh list turned into the models the 3D view draws, with the materials' palette.

import { materialId, materialOf } from "../logic/materials.mjs"

const OTHER_COLOR = "#c8c8c8"

export function materialBaseColor(id) {
    const material = materialOf(materialId(id))
    return material === null ? OTHER_COLOR : material.color
}

function entry(id, meshPath) {
    return { materialId: id, meshPath: meshPath, baseColor: materialBaseColor(id) }
}

// Entries in the array's order, duplicates kept; anything that is not a list of objects with a mesh
// path gives nothing.
export function parseMaterialMeshes(text) {
    if (text === undefined || text === null || String(text) === "")
        return []
    let list
    try {
        list = JSON.parse(String(text))
    } catch (e) {
        return []
    }
    if (!Array.isArray(list))
        return []
    const entries = []
    for (let i = 0; i < list.length; ++i) {
        const item = list[i]
        if (item === null || typeof item !== "object" || Array.isArray(item))
            continue
        if (item.meshPath === undefined || item.meshPath === null)
            continue
        const meshPath = String(item.meshPath)
        if (meshPath === "")
            continue
        entries.push(entry(materialId(item.materialId), meshPath))
    }
    return entries
}

// The list to draw: the mesh list, or else the single light and dark meshes.
export function meshEntries(materialMeshesJson, lightMeshPath, darkMeshPath) {
    const entries = parseMaterialMeshes(materialMeshesJson)
    if (entries.length > 0)
        return entries
    const fallback = []
    if (lightMeshPath)
        fallback.push(entry(1, String(lightMeshPath)))
    if (darkMeshPath)
        fallback.push(entry(2, String(darkMeshPath)))
    return fallback
}
