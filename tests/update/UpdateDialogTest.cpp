/*
 * Drives the update check through the real update dialog against a local page server, and checks
 * what the timer path and the button path do to the stored schedule. Each test builds a fresh
 * CheckParts, stores schedule values, makes an UpdateCheck from it and hands that to an
 * UpdateCheckRunner. useDialog swaps the recorded prompt for a modal dialog that a queued callback
 * works while exec() runs. Outcomes are read back from the recording prompts, the page server's
 * request list and the stored schedule text.
 */
#include "UpdateTestSupport.h"

#include "app/UpdateCheckRunner.h"
#include "app/forms/UpdateDialog.h"
#include "update/UpdateOffer.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tervano::test {
namespace {

const QByteArray kNewerPage = "CURRENT_VERSION=9.0.0.0,x,/Update/Tervano/v9.htm\n";

// Shows the real dialog for every update found and lets act work it while it is open.
void useDialog(CheckParts& parts, std::function<void(UpdateDialog&)> act) {
    // The outer lambda owns act, and the inner one captures it by reference. That holds because
    // exec() does not return until the dialog closes.
    parts.prompts.showDialog = [act = std::move(act)](UpdateOffer& offer) {
        UpdateDialog dialog(offer);
        // A zero-delay single shot runs act only once exec() has started the dialog's own event
        // loop, so the dialog is open and modal when it is worked. Called directly, act would run
        // before the dialog is shown, and exec() would then block with nothing to close it.
        QTimer::singleShot(0, &dialog, [&dialog, &act] { act(dialog); });
        dialog.exec();
    };
}

QSpinBox* daysBox(UpdateDialog& dialog) {
    return dialog.findChild<QSpinBox*>(QStringLiteral("sedtDays"));
}

QPushButton* button(UpdateDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(UpdateDialog, OnADueDayTheTimerShowsTheDialogAndHoweverItClosesTheDaysAreKept) {
    struct CloseCase {
        const char* name;
        std::function<void(UpdateDialog&)> close;
        bool opens;
    };
    // Only the website button opens the page; the other three close without accepting. All four
    // must still keep the days set in the spin box.
    const CloseCase cases[] = {
        {"Close", [](UpdateDialog& d) { button(d, "btnCancel")->click(); }, false},
        {"close box", [](UpdateDialog& d) { d.close(); }, false},
        {"Esc", [](UpdateDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"Get update from website", [](UpdateDialog& d) { button(d, "btnOK")->click(); }, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckParts parts;
        parts.server.servePage(kNewerPage);
        // Seven days between checks and the next check due today, so the timer's firing falls on a
        // due day.
        parts.store(UpdateSchedule::kUpdateDays, QStringLiteral("7"));
        parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(0));
        QString title;
        int shownDays = -1;
        int lowest = -1;
        useDialog(parts, [&](UpdateDialog& dialog) {
            title = dialog.windowTitle();
            QSpinBox* days = daysBox(dialog);
            shownDays = days->value();
            // -5 probes the spin box's floor; the assertion below expects it clamped to 0.
            days->setValue(-5);
            lowest = days->value();
            // Every way of closing must write 30 back: the stored days become "30" and the next
            // check day moves to today plus 30.
            days->setValue(30);
            c.close(dialog);
        });
        UpdateCheck check = parts.check();
        // false means this is not a background run; ABackgroundRunNeverChecks passes true instead.
        UpdateCheckRunner runner(check, parts.prompts, false);
        QTimer updateTimer;
        updateTimer.start(1000);
        // The check runs to its end inside this call, dialog included, so the assertions below see
        // its whole outcome; the timer must be stopped afterwards.
        runner.updateTimerFired(updateTimer);

        EXPECT_FALSE(updateTimer.isActive());
        EXPECT_EQ(parts.prompts.dialogPaths, QStringList{u"/Update/Tervano/v9.htm"_qs});
        EXPECT_EQ(title, u"Update Available"_qs);
        EXPECT_EQ(shownDays, 7);
        EXPECT_EQ(lowest, 0);
        EXPECT_EQ(parts.stored(UpdateSchedule::kUpdateDays), u"30"_qs);
        EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(30));
        // The opened address is the server's site joined with the offered path, and it is expected
        // only for the website button.
        const QList<QUrl> expectedOpened =
            c.opens ? QList<QUrl>{QUrl(parts.server.site() + u"/Update/Tervano/v9.htm"_qs)}
                    : QList<QUrl>{};
        EXPECT_EQ(parts.prompts.opened, expectedOpened);
    }
}

TEST(UpdateDialog, TheButtonChecksOnDemandWhateverTheSchedule) {
    CheckParts parts;
    parts.server.servePage(kNewerPage);
    // The next check is 100 days away, yet the on-demand check still fetches and offers.
    parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(100));
    UpdateCheck check = parts.check();
    UpdateCheckRunner runner(check, parts.prompts, false);
    runner.checkForUpdates();
    EXPECT_EQ(parts.prompts.dialogPaths, QStringList{u"/Update/Tervano/v9.htm"_qs});
    // Nothing moves the schedule until a dialog closes.
    EXPECT_EQ(parts.stored(UpdateSchedule::kCheckForUpdateOn), parts.dayText(100));
}

TEST(UpdateDialog, ABackgroundRunNeverChecks) {
    CheckParts parts;
    parts.server.servePage(kNewerPage);
    parts.store(UpdateSchedule::kCheckForUpdateOn, parts.dayText(0));
    UpdateCheck check = parts.check();
    // true marks a background run: neither the timer nor the button may fetch, show a dialog or
    // tell the user anything.
    UpdateCheckRunner runner(check, parts.prompts, true);
    QTimer updateTimer;
    updateTimer.start(1000);
    runner.updateTimerFired(updateTimer);
    runner.checkForUpdates();
    EXPECT_FALSE(updateTimer.isActive());
    EXPECT_TRUE(parts.server.requests().isEmpty());
    EXPECT_TRUE(parts.prompts.dialogPaths.isEmpty());
    EXPECT_TRUE(parts.ui.all().isEmpty());
}

TEST(UpdateDialog, APressWhileTheSiteIsAwaitedStartsNoSecondCheck) {
    CheckParts parts;
    // A silent answer takes the request and never replies, so the fetch waits out its 400 ms
    // time-out.
    parts.server.servePage({200, {}, {}, true});
    parts.fetcher.setTimeout(std::chrono::milliseconds(400));
    UpdateCheck check = parts.check();
    UpdateCheckRunner runner(check, parts.prompts, false);
    bool checkingMeanwhile = false;
    // This fires 50 ms in, while the first checkForUpdates below is still waiting on the site and
    // processing events. The second press must see isChecking true and start nothing.
    QTimer::singleShot(50, [&] {
        checkingMeanwhile = runner.isChecking();
        runner.checkForUpdates();
    });
    runner.checkForUpdates();
    EXPECT_TRUE(checkingMeanwhile);
    EXPECT_FALSE(runner.isChecking());
    EXPECT_EQ(parts.server.requests().size(), 1);
    // After the time-out the single check ends with the no-updates message, and the server has
    // seen only one request.
    EXPECT_EQ(parts.ui.information, QStringList{u"No updates were found for this version"_qs});
}

} // namespace
} // namespace tervano::test
