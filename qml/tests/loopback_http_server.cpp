#include "loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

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
    if (!server_.isListening() && !server_.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server_.serverPort();
}

void LoopbackHttpServer::setReply(int status, const QByteArray& body, bool answer, bool sendLength) {
    status_ = status;
    body_ = body;
    answer_ = answer;
    sendLength_ = sendLength;
    requestCount_ = 0;
    lastPath_.clear();
}

void LoopbackHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    ++requestCount_;
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    lastPath_ = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    if (!answer_)
        return; // held open without a word until the client gives up
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + ' ' + reasonPhrase(status_) + "\r\n";
    reply += "Content-Type: application/json\r\nConnection: close\r\n";
    if (sendLength_)
        reply += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
    reply += "\r\n" + body_;
    socket->write(reply);
    socket->disconnectFromHost();
}
