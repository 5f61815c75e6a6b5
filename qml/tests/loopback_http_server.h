#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A one-reply HTTP server on the loopback address for the update check's tests: every request gets
// the reply set last (status and body, with or without a Content-Length), or no answer at all.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

  public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // Starts listening on 127.0.0.1 on a free port when not yet listening; 0 when that fails.
    quint16 start();
    void setReply(int status, const QByteArray& body, bool answer, bool sendLength);
    // Where a reply that never ends goes on: its body in chunks, its headers as "X-Pad: a..." lines,
    // or one header line without an end.
    enum class EndlessPart { Body, HeaderLines, HeaderLine };
    // A 200 reply that never ends: chunkBytes every intervalMs, without a length, for as long as the
    // client keeps the connection.
    void setEndlessReply(int chunkBytes, int intervalMs, EndlessPart part = EndlessPart::Body);
    int requestCount() const { return requestCount_; }
    // Connections the client has not closed yet, and the body bytes sent over all of them.
    int openConnections() const { return openConnections_; }
    qint64 bytesSent() const { return bytesSent_; }
    QString lastPath() const { return lastPath_; }

  private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void sendEndlessly(QTcpSocket* socket);

    QTcpServer server_;
    int status_ = 404;
    QByteArray body_;
    bool answer_ = true;
    bool sendLength_ = true;
    int endlessChunkBytes_ = 0; // 0: the reply set by setReply
    int endlessIntervalMs_ = 0;
    EndlessPart endlessPart_ = EndlessPart::Body;
    int requestCount_ = 0;
    int openConnections_ = 0;
    qint64 bytesSent_ = 0;
    QString lastPath_;
};
