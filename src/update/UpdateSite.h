#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace tervano {

// The maker's web site (scheme and host, and a port when not the scheme's own), where the
// update page lies and where every update address must lead. HTTPS, or plain HTTP to a
// loopback address only (a test or staging server on this machine).
class UpdateSite {
public:
    static inline const QString kDefaultAddress = QStringLiteral("https://www.venmoral.co.nz");
    static inline const char* const kEnvironmentVariable = "TERVANOMYOB_UPDATE_SITE";
    static inline const QString kPagePath = QStringLiteral("/Update/Tervano/Updatesmyob.htm");

    // The site named by TERVANOMYOB_UPDATE_SITE when set, else the compiled-in default.
    static UpdateSite fromEnvironment();
    // The site of an address such as "https://host" or "http://127.0.0.1:8080/". An address
    // that names anything more (a path, a query, a user) or that is not HTTPS or loopback
    // HTTP gives an invalid site, which fetches nothing and opens nothing.
    explicit UpdateSite(const QString& address);

    bool isValid() const { return valid_; }
    // "scheme://host[:port]", without a trailing slash.
    const QString& address() const { return address_; }
    // The update page's address; an empty URL when the site is invalid.
    QUrl pageUrl() const;

    // The update address of a path found on the update page: the site's address followed
    // directly by the path, but only when the result is HTTP(S) on the site's own scheme,
    // host and port, carries no user part and does not hand the browser on to another host
    // (a path starting "//" or holding a backslash). Otherwise nothing.
    std::optional<QUrl> updateAddress(const QString& updatePath) const;

private:
    QUrl url_;
    QString address_;
    bool valid_ = false;
};

} // namespace tervano
