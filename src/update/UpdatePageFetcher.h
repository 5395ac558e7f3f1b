#pragma once

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkReply;

namespace tervano {

// One plain GET of the update page over HTTP(S), with certificate verification, a fresh
// connection per request and a time-out for the whole request. It waits in a local event
// loop, so the window keeps repainting and taking input meanwhile; the caller keeps its own
// work from starting again while it waits.
class UpdatePageFetcher {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    // The page is a short text; anything longer is not an update page.
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;

    explicit UpdatePageFetcher(std::chrono::milliseconds timeout = kDefaultTimeout)
        : timeout_(timeout) {}

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    std::chrono::milliseconds timeout() const { return timeout_; }

    // The body of a successful (2xx) answer; nothing when the request fails, the server
    // answers with an error, redirects to another site, sends more than kMaxPageBytes, or the
    // whole exchange takes longer than the time-out.
    std::optional<QByteArray> get(const QUrl& url) const;

    // Aborts the request that Get waits for, if any (a window closing while it waits); Get
    // then returns nothing and abandoned() tells why. Any other request is not touched.
    void abandon() const;
    // Whether the last Get ended by Abandon.
    bool abandoned() const { return abandoned_; }

private:
    std::chrono::milliseconds timeout_;
    // The request in hand and how it ended: the state of a wait, not of the fetcher.
    mutable QPointer<QNetworkReply> inFlight_;
    mutable bool abandoned_ = false;
};

} // namespace tervano
