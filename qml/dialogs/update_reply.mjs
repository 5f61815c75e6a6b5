// The update endpoint and its reply, read defensively: the reply comes from the network, so only a
// well-formed, modest reply with an https download link can announce an update.

import { versionLessThan } from "./version_order.mjs"

export const MAX_REPLY_CHARS = 32768
export const MAX_VERSION_CHARS = 32
export const MAX_URL_CHARS = 2048
export const MAX_MESSAGE_CHARS = 2000

const HOST = /^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*(:[0-9]{1,5})?$/
const LOOPBACK = /^(localhost|127(\.[0-9]{1,3}){3})(:[0-9]{1,5})?$/i

// The address of "version.php" at the configured host (a name or IPv4 address, optionally with a
// port), or "" when no usable host is configured. The product's site is asked over https; a server
// on this machine's loopback address, which never leaves it, over plain http.
export function endpointUrl(host) {
    const h = host === undefined || host === null ? "" : String(host).trim()
    if (h.length === 0 || h.length > 253 || !HOST.test(h))
        return ""
    return (LOOPBACK.test(h) ? "http://" : "https://") + h + "/version.php"
}

// An absolute https link with a host and nothing that could be read as a second argument or hide
// part of the address: no blanks, no control characters.
export function isSafeDownloadUrl(url) {
    const u = String(url)
    if (u.length === 0 || u.length > MAX_URL_CHARS)
        return false
    if (/[\s\u0000-\u001f\u007f-\u009f\u2028\u2029]/.test(u))
        return false
    return /^https:\/\/[^\/?#]+([\/?#].*)?$/i.test(u)
}

function memberText(object, key) {
    const v = object[key]
    return v === undefined || v === null ? "" : String(v)
}

// What a reply body means against the installed version:
// {kind: "invalid"} for text that is not JSON or the JSON null, {kind: "none"} for anything that
// names no usable newer version, {kind: "update", version, url, message} otherwise.
export function readUpdateReply(body, installedVersion) {
    const text = body === undefined || body === null ? "" : String(body)
    if (text.length > MAX_REPLY_CHARS)
        return { kind: "none" }
    let reply
    try {
        reply = JSON.parse(text)
    } catch (e) {
        return { kind: "invalid" }
    }
    if (reply === null)
        return { kind: "invalid" }
    if (typeof reply !== "object" || Array.isArray(reply))
        return { kind: "none" }
    const version = memberText(reply, "version")
    const url = memberText(reply, "url")
    if (version.length === 0 || url.length === 0 || version.length > MAX_VERSION_CHARS)
        return { kind: "none" }
    if (!isSafeDownloadUrl(url) || !versionLessThan(installedVersion, version))
        return { kind: "none" }
    let message = memberText(reply, "message")
    if (message.length > MAX_MESSAGE_CHARS)
        message = message.substring(0, MAX_MESSAGE_CHARS) + "\u2026"
    return { kind: "update", version: version, url: url, message: message }
}
