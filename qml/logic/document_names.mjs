// Names and paths of the user's files as the window shows them and as the host really writes them.
// File dialog URLs arrive percent-encoded; names are shown decoded.

export const UNTITLED = "untitled.kelm"
export const DOCUMENT_SUFFIX = "kelm"

// Percent escapes decoded; a text with a broken escape is kept as it is.
export function decodePercent(text) {
    try {
        return decodeURIComponent(text)
    } catch (e) {
        return text
    }
}

function lastComponent(text) {
    const afterSlash = text.substring(text.lastIndexOf("/") + 1)
    return afterSlash.substring(afterSlash.lastIndexOf("\\") + 1)
}

// The file name of a URL or a path, decoded; "untitled.kelm" when there is none.
export function fileNameFromPath(path) {
    let text = path === undefined || path === null ? "" : String(path)
    // Blanks around a name are part of it; blanks alone are no name.
    if (text.trim().length === 0)
        return UNTITLED
    const isUrl = text.toLowerCase().startsWith("file://")
    if (isUrl)
        text = text.substring(7)
    let name = lastComponent(text)
    if (isUrl)
        name = decodePercent(name)
    return name.length > 0 ? name : UNTITLED
}

// What a save dialog does with a typed name that has no suffix.
export function withDefaultSuffix(path, suffix) {
    const text = String(path)
    const name = lastComponent(text)
    const dot = name.lastIndexOf(".")
    if (name.length === 0 || (dot >= 0 && dot < name.length - 1))
        return text
    return text + "." + suffix
}
