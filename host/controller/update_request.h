#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

#include "controller/http_reply_reader.h"

class QTcpSocket;

// The one request of the start-up update check, made over a socket of its own. The reply comes from
// the network, so its headers and its body are each read only up to their bound and all of it only
// for its time; past any of them, the connection is closed at once, whatever the server goes on
// sending. Everything runs on the caller's thread, so closing never waits for a thread that is busy
// reading.
class UpdateRequest : public QObject {
    Q_OBJECT

  public:
    static constexpr int kTimeoutMs = 6000;
    static constexpr qint64 kMaxReplyBytes = 32 * 1024;
    static constexpr qint64 kMaxHeaderBytes = 32 * 1024;

    explicit UpdateRequest(QObject* parent = nullptr);
    ~UpdateRequest() override;

    // Asks url (http or https); an earlier request still running is abandoned without a word.
    void start(const QString& url);

  signals:
    // A whole reply with status 200 within the bounds: its body as UTF-8 text. A failure, another
    // status, a time-out or a reply past a bound end the request without this signal.
    void finished(int status, const QString& body);

  private:
    void abandon();
    void sendRequest();
    void readAvailable();
    void serverClosed();
    void complete();

    QPointer<QTcpSocket> socket_;
    QByteArray request_;
    std::optional<HttpReplyReader> reader_;
    QTimer timeout_;
};
