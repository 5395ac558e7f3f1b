/*
 * Tests UpdateCheck::checkForUpdates, which fetches the update page, splits it into lines and
 * walks them in order until one finds an update. A CURRENT_VERSION line finds one when its version
 * is newer than the running version, and a line starting with the running version finds its own
 * path. Driver lines compare the offered driver with the installed one. Walking stops at the first
 * finding. On demand, "No updates" is shown when nothing is found. Further tests cover failed
 * requests, redirects, the time-out, a missing connection, the developer switch, an invalid site
 * and line splitting.
 */
#include "UpdateTestSupport.h"

#include "update/UpdatePage.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace tervano::test {
namespace {

// Shown only by an on-demand check that finds nothing; every not-found row appends it after any
// driver messages.
const QString kNoUpdates = QStringLiteral("No updates were found for this version");

// One page case: the page served, the running and installed driver versions, and the expected
// result. The result is whether a path is found, which path and the driver messages shown.
struct PageCase {
    const char* name;
    QByteArray page;
    const char* running;
    const char* installedDriver;
    bool found;
    const char* updatePath;
    QStringList driverMessages;
};

// Fills the offered driver version first and the installed one second.
QString driverMessage(const char* offered, const char* installed) {
    return QStringLiteral("A newer version of the MYOB ODBC driver exists (%1) please update your "
                          "current version (%2) from the MYOB website")
        .arg(QLatin1String(offered), QLatin1String(installed));
}

TEST(UpdateCheck, WalksThePageLinesInOrder) {
    const PageCase cases[] = {
        {"newer current version",
         "CURRENT_VERSION=2.1.0.0,x,/Update/v2100.htm\r\n",
         "2.0.9.9",
         "",
         true,
         "/Update/v2100.htm",
         {}},
        {"equal current version",
         "CURRENT_VERSION=2.1.0.0,x,/Update/v2100.htm\r\n",
         "2.1.0.0",
         "",
         false,
         "",
         {}},
        {"a blank before = makes another name",
         "current_Version = 2.1.0.0 , x , /u.htm\n",
         "2.0.9.9",
         "",
         false,
         "",
         {}},
        {"lower case name",
         "current_version=2.1.0.0 , x , /u.htm\n",
         "2.0.9.9",
         "",
         true,
         "/u.htm",
         {}},
        {"line of the running version",
         "<html><pre>\nCURRENT_VERSION=2.0.5.0,x,/latest.htm\n2.0.5.0, /Update/for2050.htm\n",
         "2.0.5.0",
         "",
         true,
         "/Update/for2050.htm",
         {}},
        {"running version contained in a longer one",
         "1.0.0.12,/Update/for10012.htm\n",
         "1.0.0.1",
         "",
         true,
         "/Update/for10012.htm",
         {}},
        {"first line that finds ends the walk",
         "2.0.9.9,/Update/mine.htm\nCURRENT_VERSION=3.0.0.0,x,/Update/v3.htm\n",
         "2.0.9.9",
         "",
         true,
         "/Update/mine.htm",
         {}},
        {"older current version and no own line",
         "CURRENT_VERSION=1.9.0.0,x,/old.htm\n",
         "2.0.9.9",
         "",
         false,
         "",
         {}},
        {"no running version",
         "CURRENT_VERSION=2.1.0.0,x,/u.htm\n2.0.9.9,/mine.htm\n",
         "",
         "",
         false,
         "",
         {}},
        {"newer driver by parts",
         "MYOBODBC_8.0\nCURRENT_VERSION=2.1.0.0,x,/u.htm\n",
         "2.0.9.9",
         "7.9.0.1",
         true,
         "/u.htm",
         {driverMessage("8.0", "7.9.0.1")}},
        {"older or equal driver",
         "MYOBODBC_ 7.9.0.1 \nMYOBODBC_7.8\n",
         "2.0.9.9",
         "7.9.0.1",
         false,
         "",
         {}},
        {"driver lines after the end of the walk",
         "CURRENT_VERSION=2.1.0.0,x,/u.htm\nMYOBODBC_9.0\n",
         "2.0.9.9",
         "7.9.0.1",
         true,
         "/u.htm",
         {}},
        {"driver offered as markup is not a version",
         "MYOBODBC_<b>9.0</b>\n",
         "2.0.9.9",
         "7.9.0.1",
         false,
         "",
         {}},
        {"no installed driver", "MYOBODBC_9.0\n", "2.0.9.9", "", false, "", {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckParts parts;
        parts.server.servePage(c.page);
        parts.running = QString::fromLatin1(c.running);
        parts.driver = QString::fromLatin1(c.installedDriver);
        // Preset so the check can be seen to write the path only when it finds one.
        QString updatePath = QStringLiteral("untouched");
        EXPECT_EQ(parts.check().checkForUpdates(updatePath, true), c.found);
        EXPECT_EQ(updatePath, c.found ? QString::fromLatin1(c.updatePath) : u"untouched"_qs);
        QStringList expected = c.driverMessages;
        if (!c.found) {
            expected.append(kNoUpdates);
        }
        EXPECT_EQ(parts.ui.information, expected);
        // Each check sends exactly one request, to the page path.
        EXPECT_EQ(parts.server.requests(), QList<QByteArray>{PageServer::kPagePath});
    }
}

// The installed driver is read once even for two driver lines, and not at all when the page has
// none.
TEST(UpdateCheck, TheInstalledDriverIsReadOnlyForADriverLine) {
    CheckParts parts;
    parts.server.servePage("MYOBODBC_8.0\nMYOBODBC_8.1\nCURRENT_VERSION=2.1.0.0,x,/u.htm\n");
    QString updatePath;
    parts.check().checkForUpdates(updatePath, true);
    EXPECT_EQ(parts.driverReads, 1);

    CheckParts without;
    without.server.servePage("CURRENT_VERSION=2.1.0.0,x,/u.htm\n");
    without.check().checkForUpdates(updatePath, true);
    EXPECT_EQ(without.driverReads, 0);
}

// 404 and 500 find nothing even with a newer page. A redirect to another host is not followed, and
// a page with 2 MiB added is refused. Each case still sent a request and shows "No updates".
TEST(UpdateCheck, AFailedRequestFindsNothing) {
    struct FailureCase {
        const char* name;
        PageServer::Answer answer;
    };
    const QByteArray newer = "CURRENT_VERSION=9.0.0.0,x,/u.htm\n";
    const FailureCase cases[] = {
        {"not found", {404, newer, {}, false}},
        {"server error", {500, newer, {}, false}},
        {"redirect to another site", {302, {}, "http://127.0.0.2:9/Update/elsewhere.htm", false}},
        {"page too long", {200, newer + QByteArray(2 * 1024 * 1024, 'x'), {}, false}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckParts parts;
        parts.server.servePage(c.answer);
        QString updatePath;
        EXPECT_FALSE(parts.check().checkForUpdates(updatePath, true));
        EXPECT_TRUE(updatePath.isEmpty());
        EXPECT_EQ(parts.ui.information, QStringList{kNoUpdates});
        EXPECT_FALSE(parts.server.requests().isEmpty());
    }
}

TEST(UpdateCheck, ARedirectOnTheSameSiteIsFollowed) {
    CheckParts parts;
    // The redirect target is on the server's own site, so it is followed and its page is read.
    parts.server.servePage({302, {}, (parts.server.site() + u"/moved.htm"_qs).toUtf8(), false});
    parts.server.serve("/moved.htm", {200, "CURRENT_VERSION=9.0.0.0,x,/u.htm\n", {}, false});
    QString updatePath;
    EXPECT_TRUE(parts.check().checkForUpdates(updatePath, true));
    EXPECT_EQ(updatePath, u"/u.htm"_qs);
}

// The answer's last flag makes the server never reply. The check must end at about the 400 ms
// time-out, well under 20 times that. The 50 ms timer must fire before the time-out, which shows
// that events are processed while the request waits.
TEST(UpdateCheck, AServerThatNeverAnswersEndsWithTheTimeOutAndTheWindowKeepsRunning) {
    CheckParts parts;
    parts.server.servePage({200, {}, {}, true});
    const std::chrono::milliseconds timeout(400);
    parts.fetcher.setTimeout(timeout);
    // Stands for the window's repaints and clicks while the request waits.
    QElapsedTimer clock;
    qint64 tickAt = -1;
    QTimer::singleShot(50, [&] { tickAt = clock.elapsed(); });
    clock.start();
    QString updatePath;
    EXPECT_FALSE(parts.check().checkForUpdates(updatePath, true));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(parts.ui.information, QStringList{kNoUpdates});
    EXPECT_GE(elapsed, timeout.count());
    EXPECT_LT(elapsed, 20 * timeout.count()); // it ended; it did not wait for the server
    EXPECT_GE(tickAt, 0);
    EXPECT_LT(tickAt, timeout.count());
}

TEST(UpdateCheck, WithoutAConnectionNothingIsAskedOrSaid) {
    // Offline, neither mode sends a request or shows a message, and the overdue date of yesterday
    // is left as it was.
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "on demand" : "automatic");
        CheckParts parts;
        parts.connected = false;
        parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(-1));
        parts.server.servePage("CURRENT_VERSION=9.0.0.0,x,/u.htm\n");
        QString updatePath;
        EXPECT_FALSE(parts.check().checkForUpdates(updatePath, manual));
        EXPECT_TRUE(parts.ui.all().isEmpty());
        EXPECT_TRUE(parts.server.requests().isEmpty());
        EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(-1));
    }
}

TEST(UpdateCheck, TheDeveloperSwitchChecksAsTheVersionEntered) {
    CheckParts parts;
    parts.fullDebug = true;
    parts.running = QStringLiteral("2.1.0.0");
    parts.prompts.versionAnswer = QStringLiteral("2.0.0.0");
    parts.server.servePage("CURRENT_VERSION=2.1.0.0,x,/u.htm\n");
    QString updatePath;
    EXPECT_TRUE(parts.check().checkForUpdates(updatePath, true));
    EXPECT_EQ(updatePath, u"/u.htm"_qs);
    EXPECT_EQ(parts.prompts.versionQuestions, QStringList{u"2007.1.0."_qs});

    // Without the switch nobody is asked.
    CheckParts plain;
    plain.server.servePage("CURRENT_VERSION=2.1.0.0,x,/u.htm\n");
    plain.check().checkForUpdates(updatePath, true);
    EXPECT_TRUE(plain.prompts.versionQuestions.isEmpty());
}

// An http site that is not loopback is invalid, so the on-demand check ends with only the "No
// updates" message.
TEST(UpdateCheck, AnInvalidSiteAsksNothing) {
    CheckParts parts;
    parts.server.servePage("CURRENT_VERSION=9.0.0.0,x,/u.htm\n");
    UpdateCheckSources sources;
    sources.runningVersion = [] { return u"1.0.0.0"_qs; };
    const UpdateSite plainHttpElsewhere(QStringLiteral("http://www.venmoral.co.nz"));
    UpdateCheck check(parts.schedule, parts.fetcher, plainHttpElsewhere, sources, parts.ui,
                      parts.prompts, false);
    QString updatePath;
    EXPECT_FALSE(check.checkForUpdates(updatePath, true));
    EXPECT_EQ(parts.ui.information, QStringList{kNoUpdates});
}

// CRLF, CR and LF each end one line, and an empty line stays as an empty string. A final line end
// adds no empty line, and an empty page gives no lines.
TEST(UpdatePageLines, EveryLineEndEndsALine) {
    EXPECT_EQ(updatePageLines("a\r\nb\rc\nd\n"), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));
    EXPECT_EQ(updatePageLines("a\n\nb"), (QStringList{u"a"_qs, QString(), u"b"_qs}));
    EXPECT_TRUE(updatePageLines("").isEmpty());
}

} // namespace
} // namespace tervano::test
