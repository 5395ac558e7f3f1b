#include "update/UpdatePageFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tervano {

void UpdatePageFetcher::abandon() const {
    QNetworkReply* const reply = inFlight_.data();
    if (reply != nullptr && !reply->isFinished()) {
        abandoned_ = true;
        reply->abort();
    }
}

std::optional<QByteArray> UpdatePageFetcher::get(const QUrl& url) const {
    abandoned_ = false;
    if (!url.isValid()) {
        return std::nullopt;
    }
    // A manager of its own: no connection outlives the request.
    QNetworkAccessManager manager;
    // Qt verifies the server's certificate for HTTPS unless told otherwise; nothing here
    // loosens that.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);
    inFlight_ = reply;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, &tooLong](qint64 received, qint64 total) {
                         if (received > kMaxPageBytes || total > kMaxPageBytes) {
                             tooLong = true;
                             reply->abort();
                         }
                     });
    deadline.start(timeout_);
    if (!reply->isFinished()) {
        loop.exec();
    }
    // The loop also ends when the program quits; the request must not outlive it.
    if (!reply->isFinished()) {
        reply->abort();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<QByteArray> body;
    if (!tooLong && !abandoned_ && reply->error() == QNetworkReply::NoError && status >= 200 &&
        status <= 299) {
        body = reply->readAll();
        if (body->size() > kMaxPageBytes) {
            body.reset();
        }
    }
    // The reply goes with the manager; nothing it might still signal may reach this frame.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    inFlight_.clear();
    return body;
}

} // namespace tervano
