// Folders and typed names of the window's file dialogs. Folders and files travel as file:// URL
// texts with every name percent-encoded, as the host reads them; the dialog shows local paths.

import { decodePercent } from "./document_names.mjs"

function isDrive(segment) {
    return /^[A-Za-z]:$/.test(segment)
}

// The names of an absolute local path, "." and ".." worked out; a ".." above the root stays at it.
function segmentsOf(path) {
    const out = []
    const parts = String(path).split("/")
    for (let i = 0; i < parts.length; ++i) {
        const part = parts[i]
        if (part === "" || part === ".")
            continue
        if (part === "..") {
            if (out.length > 0 && !(out.length === 1 && isDrive(out[0])))
                out.pop()
            continue
        }
        out.push(part)
    }
    return out
}

function urlOfSegments(segments) {
    return "file:///" + segments.map(function (s) { return isDrive(s) ? s : encodeURIComponent(s) }).join("/")
}

// The local path of a file:// URL, decoded, or of a local path ("/" for the root, "C:/x" for a drive).
export function localPathOf(url) {
    let text = url === undefined || url === null ? "" : String(url)
    const isUrl = text.toLowerCase().startsWith("file://")
    if (isUrl)
        text = text.substring(7)
    else if (/^[A-Za-z]:\\/.test(text))
        text = text.replace(/\\/g, "/")
    let segments = segmentsOf(text)
    if (isUrl)
        segments = segments.map(decodePercent)
    if (segments.length > 0 && isDrive(segments[0]))
        return segments.length === 1 ? segments[0] + "/" : segments.join("/")
    return "/" + segments.join("/")
}

// A path that begins with a drive ("C:\", "C:/"): the only kind where a backslash separates names.
// Elsewhere it is a character a name may hold (Linux allows it).
function isDrivePath(text) {
    return /^[A-Za-z]:[\\/]/.test(text)
}

// The URL of an absolute local path.
export function urlOfLocalPath(path) {
    const text = String(path)
    return urlOfSegments(segmentsOf(isDrivePath(text) ? text.replace(/\\/g, "/") : text))
}

// The folder holding a file or folder URL; the root is its own parent.
export function parentFolder(url) {
    const segments = segmentsOf(localPathOf(url))
    if (segments.length > 1 || (segments.length === 1 && !isDrive(segments[0])))
        segments.pop()
    return urlOfSegments(segments)
}

// The folder of an absolute path or file URL; "" for a bare or relative name.
export function folderOfFile(path) {
    const text = path === undefined || path === null ? "" : String(path).trim()
    if (!/^(file:|\/|[A-Za-z]:[\\/])/i.test(text))
        return ""
    return parentFolder(text)
}

// A name in a folder.
export function childUrl(folderUrl, name) {
    return urlOfLocalPath(localPathOf(folderUrl) + "/" + name)
}

// What a name or path typed into a dialog points at: absolute ("/x", "C:\x", "file:..."), in the home
// folder ("~", "~/x"), or relative to the folder on show; "" for a text of blanks only. Blanks around
// a name are part of it, as the file system takes them.
export function resolveTypedPath(folderUrl, text, homeUrl) {
    const typed = text === undefined || text === null ? "" : String(text)
    if (typed.trim().length === 0)
        return ""
    if (typed.toLowerCase().startsWith("file:"))
        return urlOfLocalPath(localPathOf(typed))
    if (/^[A-Za-z]:[\\/]/.test(typed))
        return urlOfLocalPath(typed)
    if (typed.startsWith("/"))
        return urlOfLocalPath(typed)
    if (typed === "~" || typed.startsWith("~/"))
        return urlOfLocalPath(localPathOf(homeUrl) + "/" + typed.substring(1))
    // A name relative to a drive's folder takes the drive's separators.
    const folder = localPathOf(folderUrl)
    return urlOfLocalPath(folder + "/" + (isDrivePath(folder) ? typed.replace(/\\/g, "/") : typed))
}

// The patterns of a filter text such as "Kelm matrix (*.kelm)"; a text without patterns lists all.
export function filterPatterns(filter) {
    const match = /\(([^)]*)\)\s*$/.exec(filter === undefined || filter === null ? "" : String(filter))
    const patterns = match ? match[1].split(/\s+/).filter(function (p) { return p.length > 0 }) : []
    return patterns.length > 0 ? patterns : ["*"]
}
