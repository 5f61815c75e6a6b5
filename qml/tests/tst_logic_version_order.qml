import QtQuick
import QtTest
import "qrc:/qt/qml/Brakmor/qml/dialogs/version_order.mjs" as VersionOrder
import "qrc:/qt/qml/Brakmor/qml/dialogs/update_reply.mjs" as UpdateReply

// The release order of version texts and how an update reply is read.
TestCase {
    name: "LogicVersionOrder"

    function test_version_less_than_data() {
        return [
            { tag: "1.9 < 1.10", a: "1.9", b: "1.10", less: true },
            { tag: "1.10 !< 1.9", a: "1.10", b: "1.9", less: false },
            { tag: "1.15 < 2.0", a: "1.15", b: "2.0", less: true },
            { tag: "1.20 < 1.20.1", a: "1.20", b: "1.20.1", less: true },
            { tag: "1.20 < 1.21", a: "1.20", b: "1.21", less: true },
            { tag: "1.20 !< 1.2", a: "1.20", b: "1.2", less: false },
            { tag: "1.20 !< 1.20", a: "1.20", b: "1.20", less: false },
            { tag: "1.20 !< 1.20.0", a: "1.20", b: "1.20.0", less: false },
            { tag: "1.20 !< 1.x", a: "1.20", b: "1.x", less: false },
            { tag: "1.x !< 1.20", a: "1.x", b: "1.20", less: false },
            { tag: "trailing letters ignored", a: "1.20", b: "1.21beta", less: true },
            { tag: "blank and sign allowed", a: "1.20", b: "1. +21", less: true },
            { tag: "negative segment", a: "1.-1", b: "1.0", less: true },
            { tag: "empty segment is 0", a: "1..5", b: "1.0.6", less: true },
            { tag: "empty text", a: "", b: "0.1", less: true },
            { tag: "numbers as text", a: 1.2, b: "1.10", less: true },
            { tag: "letters first decide false", a: "x.1", b: "y.2", less: false }
        ]
    }
    function test_version_less_than(row) {
        compare(VersionOrder.versionLessThan(row.a, row.b), row.less)
    }

    function test_endpoint_url_data() {
        return [
            { tag: "no host", host: "", url: "" },
            { tag: "blank host", host: "   ", url: "" },
            { tag: "site", host: "updates.example.org", url: "https://updates.example.org/version.php" },
            { tag: "site with port", host: "example.org:8443", url: "https://example.org:8443/version.php" },
            { tag: "loopback", host: "127.0.0.1:4567", url: "http://127.0.0.1:4567/version.php" },
            { tag: "localhost", host: "localhost:80", url: "http://localhost:80/version.php" },
            { tag: "path smuggled", host: "example.org/evil", url: "" },
            { tag: "user info", host: "me@example.org", url: "" },
            { tag: "scheme given", host: "https://example.org", url: "" }
        ]
    }
    function test_endpoint_url(row) {
        compare(UpdateReply.endpointUrl(row.host), row.url)
    }

    function test_reply_data() {
        const link = "https://example.org/get"
        return [
            { tag: "newer", body: JSON.stringify({ version: "1.21", url: link, message: "hi" }), kind: "update" },
            { tag: "not newer", body: JSON.stringify({ version: "1.20", url: link }), kind: "none" },
            { tag: "older looking", body: JSON.stringify({ version: "1.2", url: link }), kind: "none" },
            { tag: "no url", body: JSON.stringify({ version: "1.21" }), kind: "none" },
            { tag: "number version", body: JSON.stringify({ version: 2, url: link }), kind: "update" },
            { tag: "http link", body: JSON.stringify({ version: "1.21", url: "http://example.org/get" }), kind: "none" },
            { tag: "javascript link", body: JSON.stringify({ version: "1.21", url: "javascript:alert(1)" }), kind: "none" },
            { tag: "file link", body: JSON.stringify({ version: "1.21", url: "file:///etc/passwd" }), kind: "none" },
            { tag: "relative link", body: JSON.stringify({ version: "1.21", url: "/get" }), kind: "none" },
            { tag: "no host", body: JSON.stringify({ version: "1.21", url: "https:///get" }), kind: "none" },
            { tag: "blank in link", body: JSON.stringify({ version: "1.21", url: "https://example.org/a b" }), kind: "none" },
            { tag: "control in link", body: JSON.stringify({ version: "1.21", url: "https://example.org/\u0007" }), kind: "none" },
            { tag: "huge link", body: JSON.stringify({ version: "1.21", url: link + "/" + "a".repeat(3000) }), kind: "none" },
            { tag: "huge version", body: JSON.stringify({ version: "1.21" + "0".repeat(40), url: link }), kind: "none" },
            { tag: "huge reply", body: JSON.stringify({ version: "1.21", url: link, message: "m".repeat(40000) }), kind: "none" },
            { tag: "array", body: "[1, 2]", kind: "none" },
            { tag: "number", body: "12", kind: "none" },
            { tag: "text", body: "\"1.21\"", kind: "none" },
            { tag: "null", body: "null", kind: "invalid" },
            { tag: "not json", body: "<html>oops</html>", kind: "invalid" },
            { tag: "empty body", body: "", kind: "invalid" }
        ]
    }
    function test_reply(row) {
        compare(UpdateReply.readUpdateReply(row.body, "1.20").kind, row.kind)
    }

    function test_reply_fields() {
        const reply = UpdateReply.readUpdateReply(JSON.stringify({ version: "1.21", url: "https://example.org/get",
                                                                   message: "x".repeat(5000) }), "1.20")
        compare(reply.version, "1.21")
        compare(reply.url, "https://example.org/get")
        compare(reply.message.length, UpdateReply.MAX_MESSAGE_CHARS + 1)
        const bare = UpdateReply.readUpdateReply(JSON.stringify({ version: "1.21", url: "https://example.org/get" }), "1.20")
        compare(bare.message, "")
    }
}
