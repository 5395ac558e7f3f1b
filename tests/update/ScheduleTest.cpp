/*
 * Tests how automatic update checks are scheduled and when they run. Each test builds a fresh
 * CheckParts fixture with a fake page server, a setting store and a recording UI. It then calls
 * checkForUpdates with false for a check at start-up and true for a check on demand. The cases
 * cover the first start, due and overdue dates, zero days, a date that cannot be read, days kept
 * as text and a store that cannot be written.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateOffer.h"

#include <gtest/gtest.h>

namespace tervano::test {
namespace {

const QByteArray kNewerPage = "CURRENT_VERSION=9.0.0.0,x,/u.htm\n";

// With no stored date, the automatic check only schedules. It writes today plus 14 days and the
// day count 14, sends no request and shows nothing, so false here means "scheduled", not "nothing
// newer".
TEST(UpdateSchedule, AFirstStartSchedulesTheCheckInsteadOfChecking) {
    CheckParts parts;
    parts.server.servePage(kNewerPage);
    QString updatePath;
    EXPECT_FALSE(parts.check().checkForUpdates(updatePath, false));
    EXPECT_TRUE(parts.server.requests().isEmpty());
    EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(14));
    EXPECT_EQ(parts.stored(UpdateSchedule::kUpdateDays), u"14"_qs);
    EXPECT_TRUE(parts.ui.all().isEmpty());

    // Stored days are kept and decide the first date.
    CheckParts withDays;
    // Days already stored decide the first date. nextUpdateDue on its own also schedules, giving
    // today plus 30, and leaves "30" as it was.
    withDays.store(UpdateSchedule::kUpdateDays, QStringLiteral("30"));
    EXPECT_FALSE(withDays.schedule.nextUpdateDue());
    EXPECT_EQ(withDays.stored(UpdateSchedule::kCheckForUpdateOn), withDays.dayText(30));
    EXPECT_EQ(withDays.stored(UpdateSchedule::kUpdateDays), u"30"_qs);
}

// The next date is counted from today and not from the stored date. An overdue date of today minus
// 20 with 7 days becomes today plus 7.
TEST(UpdateSchedule, ADueCheckAsksTheSiteAndSchedulesTheNextWhateverItFinds) {
    struct DueCase {
        const char* name;
        int storedDaysFromToday;
        const char* updateDays;
        PageServer::Answer answer;
        bool asked;
        bool found;
        int nextFromToday; // where CheckForUpdateOn ends up
    };
    // "often" cannot be read, so the check still runs but the next date uses 14 days. A date of
    // tomorrow is not due: no request is sent and the date stays at plus 1.
    const DueCase cases[] = {
        {"due today, newer release", 0, "7", {200, kNewerPage, {}, false}, true, true, 7},
        {"overdue, nothing found", -20, "7", {404, {}, {}, false}, true, false, 7},
        {"unreadable days count as 14", -1, "often", {200, "", {}, false}, true, false, 14},
        {"not yet due", 1, "7", {200, kNewerPage, {}, false}, false, false, 1},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckParts parts;
        parts.server.servePage(c.answer);
        parts.store(UpdateSchedule::kUpdateDays, QString::fromLatin1(c.updateDays));
        parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(c.storedDaysFromToday));
        QString updatePath;
        EXPECT_EQ(parts.check().checkForUpdates(updatePath, false), c.found);
        EXPECT_EQ(parts.server.requests().size(), c.asked ? 1 : 0);
        EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(c.nextFromToday));
        // An automatic check never says that it found nothing.
        EXPECT_TRUE(parts.ui.all().isEmpty());
    }
}

// With 0 days each check sets the next date to today, so each of the three starts is due and sends
// one request.
TEST(UpdateSchedule, ZeroDaysMakesEveryStartACheckDay) {
    CheckParts parts;
    parts.server.servePage("");
    parts.store(UpdateSchedule::kUpdateDays, QStringLiteral("0"));
    parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(0));
    QString updatePath;
    for (int start = 0; start < 3; ++start) {
        parts.check().checkForUpdates(updatePath, false);
    }
    EXPECT_EQ(parts.server.requests().size(), 3);
    EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(0));
}

// A stored date that cannot be parsed is not due, sends no request and is not overwritten by the
// automatic check.
TEST(UpdateSchedule, ADateThatNoLongerReadsIsNotDueAndIsLeftAlone) {
    CheckParts parts;
    parts.server.servePage(kNewerPage);
    parts.store(UpdateSchedule::kCheckForUpdateOn, QStringLiteral("31.31.2026 (old format)"));
    QString updatePath;
    EXPECT_FALSE(parts.check().checkForUpdates(updatePath, false));
    EXPECT_TRUE(parts.server.requests().isEmpty());
    EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), u"31.31.2026 (old format)"_qs);

    // A check on demand still works, and closing its dialog writes a good date again.
    EXPECT_TRUE(parts.check().checkForUpdates(updatePath, true));
    // Closing the offer with 5 writes a readable date 5 days from today over the old text.
    parts.check().offerFor(updatePath).closed(5);
    EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(5));
}

// Reading gives 14 when nothing is stored. Writing stores the digits as text, and text that is not
// a number, such as "five", reads back as 14 again.
TEST(UpdateSchedule, DaysAreKeptAsText) {
    CheckParts parts;
    EXPECT_EQ(parts.schedule.getUpdateDaysInRegistry(), 14);
    parts.schedule.setUpdateDaysInRegistry(5);
    EXPECT_EQ(parts.scheduleStore.value(UpdateSchedule::kUpdateDays), std::optional(u"5"_qs));
    EXPECT_EQ(parts.schedule.getUpdateDaysInRegistry(), 5);
    parts.store(UpdateSchedule::kUpdateDays, QStringLiteral("five"));
    EXPECT_EQ(parts.schedule.getUpdateDaysInRegistry(), 14);
}

TEST(UpdateSchedule, AStoreThatCannotBeWrittenIsNeverDueButOnDemandWorks) {
    // An unwritable store stops automatic checks on every start. An on-demand check still finds
    // the path, and the offer shows the default 14 days. Closing it with 30 cannot change the
    // stored days, which still read as 14.
    CheckParts parts(ScheduleLocation::Unwritable);
    ASSERT_FALSE(parts.scheduleStore.isWritable());
    parts.server.servePage(kNewerPage);
    QString updatePath;
    for (int start = 0; start < 2; ++start) {
        EXPECT_FALSE(parts.check().checkForUpdates(updatePath, false));
    }
    EXPECT_TRUE(parts.server.requests().isEmpty());

    EXPECT_TRUE(parts.check().checkForUpdates(updatePath, true));
    EXPECT_EQ(updatePath, u"/u.htm"_qs);
    UpdateOffer offer = parts.check().offerFor(updatePath);
    EXPECT_EQ(offer.days(), 14);
    offer.closed(30);
    EXPECT_EQ(parts.schedule.getUpdateDaysInRegistry(), 14);
}

} // namespace
} // namespace tervano::test
