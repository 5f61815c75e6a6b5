// JSON texts from files and settings, read without handing the QML engine a text it cannot survive:
// Qt 6.4's JSON.parse crashes on an array or object of about 524,000 members. Every member after the
// first needs a comma, so a text with few commas can hold no such container. A full 256 x 256 matrix
// has 65,536 cells; four times that leaves room for a document's other members. The host saves no
// document with more (host/documents/document_values.h; a host test holds the two to one number).

export const MAX_JSON_COMMAS = 262144

// The number of commas in text, stopping once past limit.
function commaCount(text, limit) {
    let count = 0
    let at = text.indexOf(",")
    while (at >= 0 && count <= limit) {
        ++count
        at = text.indexOf(",", at + 1)
    }
    return count
}

// { ok: true, value } or { ok: false, tooLarge, error } (error: the parser's text, or the size refusal).
export function parseJsonText(text) {
    const s = text === undefined || text === null ? "" : String(text)
    if (commaCount(s, MAX_JSON_COMMAS) > MAX_JSON_COMMAS)
        return { ok: false, tooLarge: true, error: "more than " + MAX_JSON_COMMAS + " values" }
    try {
        return { ok: true, value: JSON.parse(s) }
    } catch (e) {
        return { ok: false, tooLarge: false, error: String(e && e.message ? e.message : e) }
    }
}
