#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <optional>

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
    std::optional<QByteArray> Get(const QUrl& url) const;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace tervano
