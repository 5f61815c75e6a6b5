#include "loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

static QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

quint16 LoopbackHttpServer::start() {
    // Port 0 lets the system pick a free port; a second call only returns the port already held.
    if (!server_.isListening() && !server_.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server_.serverPort();
}

void LoopbackHttpServer::setReply(int status, const QByteArray& body, bool answer, bool sendLength) {
    status_ = status;
    body_ = body;
    answer_ = answer;
    sendLength_ = sendLength;
    endlessChunkBytes_ = 0;
    requestCount_ = 0;
    bytesSent_ = 0;
    lastPath_.clear();
}

void LoopbackHttpServer::setEndlessReply(int chunkBytes, int intervalMs, EndlessPart part) {
    setReply(200, {}, true, false);
    // Clamping keeps every chunk non-empty and the timer interval above zero, e.g. chunkBytes 0
    // sends 1 byte each tick.
    endlessChunkBytes_ = std::max(1, chunkBytes);
    endlessIntervalMs_ = std::max(1, intervalMs);
    endlessPart_ = part;
}

void LoopbackHttpServer::sendEndlessly(QTcpSocket* socket) {
    QByteArray chunk;
    switch (endlessPart_) {
    case EndlessPart::Body:
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Chunked framing wants the size in hex: 100 gives "64\r\n", 100 spaces, "\r\n"; no
        // zero-size chunk ever follows, so the body never ends.
        chunk = QByteArray::number(endlessChunkBytes_, 16) + "\r\n" + QByteArray(endlessChunkBytes_, ' ') +
                "\r\n";
        break;
    case EndlessPart::HeaderLines:
        socket->write("HTTP/1.1 200 OK\r\n");
        chunk = "X-Pad: " + QByteArray(endlessChunkBytes_, 'a') + "\r\n";
        break;
    case EndlessPart::HeaderLine:
        socket->write("HTTP/1.1 200 OK\r\nX-Pad: ");
        chunk = QByteArray(endlessChunkBytes_, 'a');
        break;
    }
    // As the socket's child, the timer is deleted along with the socket after disconnect.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [this, socket, chunk] {
        // Only what the client takes: a client that stops reading fills the socket's buffers.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 1 << 20)
            return;
        socket->write(chunk);
        // Counts payload only: the header lines written first and the chunk framing are left out.
        bytesSent_ += endlessChunkBytes_;
    });
    timer->start(endlessIntervalMs_);
}

void LoopbackHttpServer::onNewConnection() {
    // One newConnection signal may stand for several pending sockets, so all are drained.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        ++openConnections_;
        connect(socket, &QTcpSocket::disconnected, this, [this] { --openConnections_; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
    // The request may arrive over several readyRead calls, so it is accumulated on the socket
    // itself.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // "seen" gives each connection at most one reply; bytes after the blank line are never parsed.
    if (!request.contains("\r\n\r\n") || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    ++requestCount_;
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    // "GET /latest HTTP/1.1" splits into three words, and lastPath becomes "/latest".
    lastPath_ = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    if (!answer_)
        return; // held open without a word until the client gives up
    if (endlessChunkBytes_ > 0) {
        sendEndlessly(socket);
        return;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + ' ' + reasonPhrase(status_) + "\r\n";
    reply += "Content-Type: application/json\r\nConnection: close\r\n";
    if (sendLength_)
        reply += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
    reply += "\r\n" + body_;
    socket->write(reply);
    socket->disconnectFromHost();
}
