/*
 * Checks the update site's base address once, at construction, and derives from it both the update
 * page's address and every update address found on that page. The constructor reduces an
 * acceptable address to its scheme, host and port and marks anything else invalid; after that, the
 * other methods give nothing for an invalid site. updateAddress appends a path to the base text as
 * plain text, parses the result again, and keeps it only if the scheme, host and port are still
 * the same.
 */
#include "update/UpdateSite.h"

#include <QHostAddress>

namespace tervano {

namespace {

bool isLoopbackHost(const QString& host) {
    // Any other host name is not looked up; only literal addresses are tested below.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool hasControlOrBlank(const QString& text) {
    for (const QChar c : text) {
        // Refuses the space, every C0 control character and DEL; characters above DEL pass.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

} // namespace

UpdateSite UpdateSite::fromEnvironment() {
    const QString configured = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    // Only surrounding blanks are trimmed, so a variable set to blanks counts as unset and the
    // default applies.
    return UpdateSite(configured.isEmpty() ? kDefaultAddress : configured);
}

UpdateSite::UpdateSite(const QString& address) {
    // StrictMode makes QUrl reject malformed text instead of repairing it, and such text leaves
    // the site invalid.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QStringLiteral("https");
    const bool loopbackHttp = scheme == QStringLiteral("http") && isLoopbackHost(url.host());
    valid_ = url.isValid() && !url.host().isEmpty() && (https || loopbackHttp) &&
             url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
             (url.path().isEmpty() || url.path() == QStringLiteral("/"));
    if (valid_) {
        url_ = url.adjusted(QUrl::RemovePath);
        address_ = url_.toString(QUrl::FullyEncoded);
    }
}

QUrl UpdateSite::pageUrl() const {
    return valid_ ? QUrl(address_ + kPagePath, QUrl::StrictMode) : QUrl();
}

std::optional<QUrl> UpdateSite::updateAddress(const QString& updatePath) const {
    if (!valid_ || updatePath.contains(QLatin1Char('\\')) || hasControlOrBlank(updatePath)) {
        return std::nullopt;
    }
    const QUrl joined(address_ + updatePath, QUrl::StrictMode);
    // port() is -1 when no port is written, so a joined address that adds an explicit port fails
    // even when the port number is the scheme's own.
    const bool sameSite = joined.isValid() &&
                          joined.scheme().compare(url_.scheme(), Qt::CaseInsensitive) == 0 &&
                          joined.host().compare(url_.host(), Qt::CaseInsensitive) == 0 &&
                          joined.port() == url_.port() && joined.userInfo().isEmpty() &&
                          !joined.path().startsWith(QStringLiteral("//"));
    if (!sameSite) {
        return std::nullopt;
    }
    return joined;
}

} // namespace tervano
