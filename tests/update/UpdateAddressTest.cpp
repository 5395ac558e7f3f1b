/*
 * Tests UpdateSite, which accepts a site address only if it is https or loopback http with nothing
 * but scheme, host and port. The site is trimmed, its host lower-cased and a trailing slash
 * dropped. UpdateSite builds the page URL and reads an override from an environment variable. Its
 * updateAddress joins a path taken from the update page onto the site only while the result stays
 * on that site. UpdateOffer uses that check before opening anything.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateOffer.h"

#include <gtest/gtest.h>

namespace tervano::test {
namespace {

TEST(UpdateSite, OnlyHttpsOrLoopbackHttpWithNothingButSchemeAndHost) {
    struct SiteCase {
        const char* given;
        const char* address; // empty: not a valid site
    };
    const SiteCase cases[] = {
        {"https://www.venmoral.co.nz", "https://www.venmoral.co.nz"},
        {" https://WWW.Venmoral.co.nz/ ", "https://www.venmoral.co.nz"},
        {"https://www.venmoral.co.nz:8443", "https://www.venmoral.co.nz:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:8080/", "http://localhost:8080"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://www.venmoral.co.nz", ""},
        {"http://10.0.0.1", ""},
        {"ftp://www.venmoral.co.nz", ""},
        {"file:///etc", ""},
        {"https://user@www.venmoral.co.nz", ""},
        {"https://www.venmoral.co.nz/Update", ""},
        {"https://www.venmoral.co.nz?x=1", ""},
        {"www.venmoral.co.nz", ""},
        {"", ""},
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.given);
        const UpdateSite site(QString::fromLatin1(c.given));
        // The first character of the expected address is '\0' only for the empty string, which
        // turns the table's empty address into an expected false.
        EXPECT_EQ(site.isValid(), *c.address != '\0');
        EXPECT_EQ(site.address(), QString::fromLatin1(c.address));
    }
    // pageUrl appends the fixed page path to a valid site; an invalid site gives an empty URL.
    EXPECT_EQ(UpdateSite(u"https://www.venmoral.co.nz"_qs).pageUrl().toString(),
              u"https://www.venmoral.co.nz/Update/Tervano/Updatesmyob.htm"_qs);
    EXPECT_TRUE(UpdateSite(u"ftp://x"_qs).pageUrl().isEmpty());
}

// An unset variable gives the default site. A set value replaces it, and an unacceptable value
// gives an invalid site rather than falling back.
TEST(UpdateSite, TheEnvironmentVariableOverridesTheDefault) {
    qunsetenv("TERVANOMYOB_UPDATE_SITE");
    EXPECT_EQ(UpdateSite::fromEnvironment().address(), u"https://www.venmoral.co.nz"_qs);
    qputenv("TERVANOMYOB_UPDATE_SITE", "http://127.0.0.1:9");
    EXPECT_EQ(UpdateSite::fromEnvironment().address(), u"http://127.0.0.1:9"_qs);
    // A site that is not acceptable is not replaced by the default either.
    qputenv("TERVANOMYOB_UPDATE_SITE", "http://updates.example");
    EXPECT_FALSE(UpdateSite::fromEnvironment().isValid());
    // The environment is shared by the whole test process, so the variable is removed to keep
    // later tests on the default.
    qunsetenv("TERVANOMYOB_UPDATE_SITE");
}

// Only an empty path or one starting with a single '/' is accepted. The empty path yields the site
// itself, and query and fragment are kept. Every refused row starts with another character or two
// slashes, or holds a backslash, blank or tab.
TEST(UpdateSite, AnUpdateAddressMustStayOnTheMakersSite) {
    const UpdateSite site(QStringLiteral("https://www.venmoral.co.nz"));
    struct PathCase {
        const char* path;
        const char* address; // empty: refused
    };
    const PathCase cases[] = {
        {"/Update/Tervano/v2100.htm", "https://www.venmoral.co.nz/Update/Tervano/v2100.htm"},
        {"/Update/get?release=2.1#notes",
         "https://www.venmoral.co.nz/Update/get?release=2.1#notes"},
        {"", "https://www.venmoral.co.nz"},
        {"@other.example/x", ""},
        {"//other.example/x", ""},
        {".other.example/x", ""},
        {"x.other.example/x", ""},
        {":8080/x", ""},
        {":pass@other.example/x", ""},
        {"/\\other.example/x", ""},
        {"\\\\other.example/x", ""},
        {"/a b.htm", ""},
        {"/a\tb.htm", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<QUrl> address = site.updateAddress(QString::fromLatin1(c.path));
        EXPECT_EQ(address.has_value(), *c.address != '\0');
        if (address) {
            // FullyEncoded compares the exact text of the URL that would be opened.
            EXPECT_EQ(address->toString(QUrl::FullyEncoded), QString::fromLatin1(c.address));
        }
    }
}

// For each refused path the offer returns false, reports one error and opens nothing. The accepted
// path opens exactly one URL on the site and reports no error.
TEST(UpdateOffer, OpensExactlyTheMakersAddressAndNothingElse) {
    CheckParts parts;
    const UpdateSite maker(QStringLiteral("https://www.venmoral.co.nz"));
    const auto offer = [&](const char* path) {
        return UpdateOffer(QString::fromLatin1(path), parts.schedule, maker, parts.ui,
                           parts.prompts);
    };
    for (const char* unsafe : {"@other.example/x", "//other.example/x", "/\\other.example/x"}) {
        SCOPED_TRACE(unsafe);
        // Errors are cleared per row so each comparison sees only that row's message.
        parts.ui.errors.clear();
        EXPECT_FALSE(offer(unsafe).getUpdateFromWebsite());
        EXPECT_EQ(parts.ui.errors, QStringList{u"The update address is not valid"_qs});
        EXPECT_TRUE(parts.prompts.opened.isEmpty());
    }
    parts.ui.errors.clear();
    EXPECT_TRUE(offer("/Update/Tervano/v2100.htm").getUpdateFromWebsite());
    EXPECT_EQ(parts.prompts.opened,
              QList<QUrl>{QUrl(u"https://www.venmoral.co.nz/Update/Tervano/v2100.htm"_qs)});
    EXPECT_TRUE(parts.ui.errors.isEmpty());
}

} // namespace
} // namespace tervano::test
