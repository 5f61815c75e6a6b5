#include "update_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

UpdateRequest::UpdateRequest(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, &UpdateRequest::abandon);
}

UpdateRequest::~UpdateRequest() {
    abandon();
}

void UpdateRequest::start(const QString& url) {
    abandon();
    const QUrl address(url);
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return;
    if (!network_)
        network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    // Qt stops reading from the socket once this much waits unread.
    reply->setReadBufferSize(kMaxReplyBytes + 1);
    reply_ = reply;
    body_.clear();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_ &&
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxReplyBytes)
            abandon();
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (reply == reply_)
            readAvailable();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            complete();
    });
    timeout_.start();
}

void UpdateRequest::readAvailable() {
    body_ += reply_->read(kMaxReplyBytes + 1 - body_.size());
    if (body_.size() > kMaxReplyBytes)
        abandon();
}

void UpdateRequest::complete() {
    QNetworkReply* reply = reply_;
    readAvailable();
    if (reply_ != reply)
        return;
    reply_ = nullptr;
    timeout_.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool whole = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (whole)
        emit finished(status, QString::fromUtf8(body_));
    body_.clear();
}

// abort() closes the connection; the reply goes on the next turn, as it may be inside its own signal.
void UpdateRequest::abandon() {
    timeout_.stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    body_.clear();
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
}
