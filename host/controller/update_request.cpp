#include "controller/update_request.h"

#include <QSslSocket>
#include <QUrl>

UpdateRequest::UpdateRequest(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, &UpdateRequest::abandon);
}

UpdateRequest::~UpdateRequest() {
    abandon();
}

// A plain GET that asks the server to close the connection after its reply, so the end of the
// connection may end the body. No compression is asked for, so none has to be undone.
static QByteArray requestFor(const QUrl& address) {
    QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (address.hasQuery())
        target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = address.scheme() == QLatin1String("https") ? 443 : 80;
    if (address.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(address.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nAccept: application/json\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

void UpdateRequest::start(const QString& url) {
    abandon();
    const QUrl address(url, QUrl::StrictMode);
    const bool secure = address.scheme() == QLatin1String("https");
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty() ||
        (!secure && address.scheme() != QLatin1String("http")))
        return;
    if (secure && !QSslSocket::supportsSsl())
        return;
    QSslSocket* secureSocket = secure ? new QSslSocket(this) : nullptr;
    QTcpSocket* socket = secure ? secureSocket : new QTcpSocket(this);
    socket_ = socket;
    request_ = requestFor(address);
    reader_.emplace(kMaxHeaderBytes, kMaxReplyBytes);
    // What waits unread in the socket stays within what a whole reply may take.
    socket->setReadBufferSize(kMaxHeaderBytes + kMaxReplyBytes);
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        if (socket == socket_)
            readAvailable();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        if (socket == socket_)
            serverClosed();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (socket != socket_)
                    return;
                if (error == QAbstractSocket::RemoteHostClosedError)
                    serverClosed();
                else
                    abandon();
            });
    const quint16 port = static_cast<quint16>(address.port(secure ? 443 : 80));
    if (secureSocket) {
        connect(secureSocket, &QSslSocket::encrypted, this, &UpdateRequest::sendRequest);
        secureSocket->connectToHostEncrypted(address.host(), port);
    } else {
        connect(socket, &QAbstractSocket::connected, this, &UpdateRequest::sendRequest);
        socket->connectToHost(address.host(), port);
    }
    timeout_.start();
}

void UpdateRequest::sendRequest() {
    if (socket_)
        socket_->write(request_);
}

// Reads only while the reply is unfinished; past a bound or on a status other than 200 the rest is
// never read.
void UpdateRequest::readAvailable() {
    while (socket_ && reader_ && reader_->state() == HttpReplyReader::State::Reading &&
           socket_->bytesAvailable() > 0) {
        reader_->feed(socket_->read(16 * 1024));
        if (reader_->status() != 0 && reader_->status() != 200)
            return abandon();
    }
    if (!reader_ || reader_->state() == HttpReplyReader::State::Failed)
        abandon();
    else if (reader_->state() == HttpReplyReader::State::Done)
        complete();
}

void UpdateRequest::serverClosed() {
    readAvailable();
    if (socket_ && reader_ && reader_->closed() == HttpReplyReader::State::Done)
        complete();
    else
        abandon();
}

void UpdateRequest::complete() {
    const QString body = QString::fromUtf8(reader_->body());
    const int status = reader_->status();
    abandon();
    emit finished(status, body);
}

// abort() closes the connection at once; the socket goes on the next turn, as it may be inside its
// own signal.
void UpdateRequest::abandon() {
    timeout_.stop();
    reader_.reset();
    request_.clear();
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
