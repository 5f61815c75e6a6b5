/*
 * Checks HttpReplyReader against a table of raw replies, each paired with whether the peer closes,
 * the expected state, status and body. readReply builds a reader bounded at 256 header bytes and
 * 64 body bytes, feeds it the reply in slices, and then signals the close when the row asks for
 * it. replies runs every row three times with different slice sizes, so a row passes only if the
 * outcome does not depend on where the feeds split.
 */
#include "controller/http_reply_reader.h"

#include <QtTest>

namespace {
using State = HttpReplyReader::State;

// Small enough that a few rows overflow it: 30 lines of "X-Pad: a\r\n" are 300 bytes, and 40
// trailer lines of 8 bytes are 320.
constexpr qsizetype kMaxHeader = 256;
// Body bound: a Content-Length of 65 is one byte over it, and two 0x30 (48-byte) chunks reach 96.
constexpr qsizetype kMaxBody = 64;

// The reply fed in pieces of `piece` bytes (0: whole), then the close when `close` is set.
HttpReplyReader readReply(const QByteArray& reply, int piece, bool close) {
    HttpReplyReader reader(kMaxHeader, kMaxBody);
    // A piece of 0 makes the step the whole reply, so it arrives in one feed; qMax keeps the step
    // at least 1.
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(1, reply.size());
    for (qsizetype at = 0; at < reply.size(); at += step)
        reader.feed(QByteArrayView(reply).sliced(at, qMin(step, reply.size() - at)));
    // The close comes only after every byte is fed, so rows that read a body to the close see all
    // of it first.
    if (close)
        reader.closed();
    return reader;
}
} // namespace

class HttpReplyReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void replies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // States go into the table as ints so that the columns and QFETCH can use a plain type.
        const int done = int(State::Done), failed = int(State::Failed), reading = int(State::Reading);
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray json = R"({"version":"1.21"})";

        // The JSON text is exactly 18 bytes, so the length ends the body with no close.
        QTest::newRow("by its length")
            << ok + "Content-Length: 18\r\n\r\n" + json << false << done << 200 << json;
        // The field name matches in any case, a space after the value is accepted, and the 5 bytes
        // past the length are not part of the body.
        QTest::newRow("the length's name in any case")
            << ok + "content-LENGTH:18 \r\n\r\n" + json + "extra" << false << done << 200 << json;
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.0 200 OK\nContent-Length: 2\n\n{}") << false
                                         << done << 200 << QByteArray("{}");
        // Chunk sizes are hexadecimal: 5 bytes plus D (13) bytes give the 18-byte JSON, and the
        // extension and trailer are skipped.
        QTest::newRow("in chunks, with an extension and a trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\n{\"ver\r\nD\r\nsion\":\"1.21\"}\r\n0\r\nX-T: "
                    "1\r\n\r\n"
            << false << done << 200 << json;
        QTest::newRow("up to the close")
            << ok + "Connection: close\r\n\r\n" + json << true << done << 200 << json;
        // With no length and no close the reader keeps Reading, yet already exposes the status and
        // the body received so far.
        QTest::newRow("not yet closed") << ok + "\r\n" + json << false << reading << 200 << json;
        // The 100 interim reply is skipped, and its status is not the one reported.
        QTest::newRow("an interim reply first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\n{}" << false << done << 200
            << QByteArray("{}");
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << done << 204
                                    << QByteArray();
        QTest::newRow("another status")
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!") << false << done << 404
            << QByteArray("no!");
        // Only the headers have arrived, so the state is Reading, the status is 500 and the body
        // is still empty.
        QTest::newRow("the status is known before the body")
            << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 9\r\n\r\n") << false << reading << 500
            << QByteArray();

        // The status is not compared for Failed rows (see replies), but the body must still come
        // out empty.
        QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n{}") << true << failed << 0
                                  << QByteArray();
        QTest::newRow("HTTP/2 text") << QByteArray("HTTP/2 200 OK\r\n\r\n{}") << true << failed << 0
                                     << QByteArray();
        QTest::newRow("a two-digit status")
            << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << failed << 0 << QByteArray();
        QTest::newRow("a switch of protocol")
            << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << false << failed << 0 << QByteArray();
        QTest::newRow("a field without a colon")
            << ok + "Pad\r\n\r\n{}" << true << failed << 0 << QByteArray();
        QTest::newRow("a length over the bound") << ok + "Content-Length: 65\r\n\r\n"
                                                 << false << failed << 0 << QByteArray();
        QTest::newRow("two lengths") << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" << false
                                     << failed << 0 << QByteArray();
        QTest::newRow("a signed length")
            << ok + "Content-Length: +2\r\n\r\n{}" << false << failed << 0 << QByteArray();
        // Twenty digits do not fit in 64 bits.
        QTest::newRow("a huge length") << ok + "Content-Length: 99999999999999999999\r\n\r\n"
                                       << false << failed << 0 << QByteArray();
        QTest::newRow("a compressed body")
            << ok + "Content-Encoding: gzip\r\n\r\n\x1f\x8b" << true << failed << 0 << QByteArray();
        QTest::newRow("a transfer coding of its own")
            << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"
            << false << failed << 0 << QByteArray();
        QTest::newRow("a chunk size that is no number") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                                                        << false << failed << 0 << QByteArray();
        QTest::newRow("a chunk size past any bound")
            << ok + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n"
            << false << failed << 0 << QByteArray();
        QTest::newRow("chunks past the body's bound")
            << ok + "Transfer-Encoding: chunked\r\n\r\n30\r\n" + QByteArray(48, ' ') + "\r\n30\r\n"
            << false << failed << 0 << QByteArray();
        // The 2 data bytes must be followed by CRLF, not by "x".
        QTest::newRow("a chunk without its line end")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}x\r\n0\r\n\r\n"
            << false << failed << 0 << QByteArray();
        QTest::newRow("a body to the close past its bound")
            << ok + "\r\n" + QByteArray(65, ' ') << false << failed << 0 << QByteArray();
        QTest::newRow("header lines past their bound")
            << ok + QByteArray("X-Pad: a\r\n").repeated(30) << false << failed << 0 << QByteArray();
        // A single line of 307 bytes with no end is already past the 256-byte header bound.
        QTest::newRow("one header line past its bound")
            << ok + "X-Pad: " + QByteArray(300, 'a') << false << failed << 0 << QByteArray();
        QTest::newRow("a status line past the bound")
            << "HTTP/1.1 200 " + QByteArray(300, 'a') << false << failed << 0 << QByteArray();
        QTest::newRow("trailers past the bound")
            << ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + QByteArray("X-T: 1\r\n").repeated(40) << false
            << failed << 0 << QByteArray();
        QTest::newRow("closed in the headers") << ok + "Content-Le" << true << failed << 0 << QByteArray();
        // Only 2 of the 18 promised bytes arrive before the close.
        QTest::newRow("closed before the length")
            << ok + "Content-Length: 18\r\n\r\n{}" << true << failed << 0 << QByteArray();
        QTest::newRow("closed between chunks") << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n"
                                               << true << failed << 0 << QByteArray();
    }
    void replies() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, close);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Whole, and a byte at a time: where the pieces end changes nothing.
        for (int piece : {0, 1, 7}) {
            const HttpReplyReader reader = readReply(reply, piece, close);
            QCOMPARE(int(reader.state()), state);
            // A failed reader's status is not checked.
            if (reader.state() != State::Failed)
                QCOMPARE(reader.status(), status);
            QCOMPARE(reader.body(), body);
        }
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(HttpReplyReaderTest)
#include "tst_http_reply_reader.moc"
