#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The one request of the start-up update check. The reply comes from the network, so it is read
// only up to its bound and only for its time; past either, the transfer is aborted and the connection
// closed (the interface's XMLHttpRequest kept reading an endless reply after its abort).
class UpdateRequest : public QObject {
    Q_OBJECT

  public:
    static constexpr int kTimeoutMs = 6000;
    static constexpr qint64 kMaxReplyBytes = 32 * 1024;

    explicit UpdateRequest(QObject* parent = nullptr);
    ~UpdateRequest() override;

    // Asks url; an earlier request still running is abandoned without a word.
    void start(const QString& url);

  signals:
    // A whole reply within the bound: its HTTP status and its body as UTF-8 text. A failure, a
    // time-out or a reply past the bound end the request without this signal.
    void finished(int status, const QString& body);

  private:
    void abandon();
    void readAvailable();
    void complete();

    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer timeout_;
};
