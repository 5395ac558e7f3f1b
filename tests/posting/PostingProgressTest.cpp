// The progress of a posting run: the rate and time left estimated over the recent history, their
// words, what reaches the user interface and the background log's entries; and, on a real run
// through the stand-in driver at a fixed latency, how close the time left comes to the truth.

#include "posting/PostingProgress.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/ProgressHeartbeat.h"
#include "app/RunModes.h"
#include "common/RunProgress.h"
#include "support/DemoLinkFolder.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tervano;
using namespace std::chrono_literals;

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// A steady stretch of a job: perSecond items done every second for its length.
struct Stretch {
    std::chrono::seconds length;
    int perSecond;
};

// Five job shapes are fed to the estimator a second at a time; its rate must follow only the last
// minute of history, and there must be no rate at all before a full minute has passed.
TEST(ProgressEstimator, FollowsTheRateOfTheLastHistoryAndSaysNothingBeforeIt) {
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        // The expected rate once every stretch has run; nullopt means the estimator must still
        // have no rate, as after 59 s against a one-minute history.
        std::optional<double> perMinute; // at the end
    } cases[] = {
        {"a short job has no rate yet", {{59s, 10}}, std::nullopt},
        {"steady", {{3min, 10}}, 600.0},
        {"slower for the last minute", {{10min, 20}, {1min, 5}}, 300.0},
        {"faster for the last half minute", {{5min, 10}, {30s, 30}}, 1200.0},
        {"stalled for the last minute", {{2min, 10}, {1min, 0}}, 0.0},
    };
    for (const auto& c : cases) {
        TimePoint now{};
        // The one-minute history sets the window the rate is taken over, so each case's last
        // minute decides its rate: 10 min at 20/s and then 1 min at 5/s must give 300 a minute,
        // not a blend.
        ProgressEstimator estimator(1min);
        // The total is far beyond what any case gets done, so the job never ends and a time left
        // is always expected when the rate is positive.
        constexpr int kTotal = 1'000'000;
        estimator.start(now, kTotal);
        int done = 0;
        for (const Stretch& stretch : c.stretches) {
            for (auto s = 0s; s < stretch.length; ++s) {
                now += 1s;
                done += stretch.perSecond;
                // One note per simulated second, with a cumulative count rather than a delta.
                estimator.note(now, done);
            }
        }
        const std::optional<double> perMinute = estimator.perMinute();
        ASSERT_EQ(perMinute.has_value(), c.perMinute.has_value()) << c.name;
        if (!c.perMinute) {
            EXPECT_FALSE(estimator.timeLeft()) << c.name;
            continue;
        }
        // The extra 0.01 gives the stalled case, whose expected rate is 0, a tolerance above zero.
        EXPECT_NEAR(*perMinute, *c.perMinute, *c.perMinute * 0.02 + 0.01) << c.name;
        if (*c.perMinute == 0.0) {
            EXPECT_FALSE(estimator.timeLeft()) << c.name; // no end in sight at nought a minute
        } else {
            // Worked: steady for 3 min at 10/s leaves done = 1,800 and a rate of 600 a minute, so
            // (1,000,000 − 1,800) / 600 × 60 = 99,820 s.
            const double expected = (kTotal - done) / *c.perMinute * 60.0;
            EXPECT_NEAR(std::chrono::duration<double>(*estimator.timeLeft()).count(), expected,
                        expected * 0.02)
                << c.name;
        }
    }
}

// The cases fix the rounding. Under a minute reads "less than a minute". 90 s reads 2 min, 23 min
// reads 25, and 57 min 40 s reads 1 h. Then 1 h 17 min reads 1 h 20 min, while 2 h 3 min and 13 h
// 29 min read whole hours.
TEST(RunProgressText, RoundsTheTimeLeftByItsSizeAndGroupsTheCounts) {
    const struct {
        std::chrono::milliseconds left;
        const char* text;
    } cases[] = {
        {0s, "less than a minute left"},
        {59s, "less than a minute left"},
        {90s, "about 2 min left"},
        {9min + 20s, "about 9 min left"},
        {23min, "about 25 min left"},
        {57min + 40s, "about 1 h left"},
        {1h + 17min, "about 1 h 20 min left"},
        {2h + 3min, "about 2 h left"},
        {13h + 29min, "about 13 h left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeLeftText(c.left), QString::fromUtf8(c.text)) << c.left.count();
    }

    RunProgress progress;
    progress.batchNumber = QStringLiteral("12");
    progress.batchIndex = 2;
    progress.batchCount = 5;
    progress.total = 50'000;
    progress.done = 4'300;
    progress.posted = 4'210;
    EXPECT_EQ(progress.batchPlaceText(), "Batch 2 of 5");
    // The log entry counts posted (4,210) while the window counts done (4,300). Without a time
    // left, the log entry simply stops after the counts.
    EXPECT_EQ(progress.logEntryText(), "Batch No: 12: 4,210 of 50,000 transactions posted");
    EXPECT_EQ(progress.windowText(),
              "4,300 of 50,000 transactions done, time left after the first minute");
    // A rate of 570.4 shows as "570" and 1 h 22 min rounds to "about 1 h 20 min". At 2.46 below, a
    // small rate keeps one decimal as "2.5".
    progress.perMinute = 570.4;
    progress.timeLeft = 1h + 22min;
    EXPECT_EQ(progress.logEntryText(),
              "Batch No: 12: 4,210 of 50,000 transactions posted, about 1 h 20 min left");
    EXPECT_EQ(progress.windowText(),
              "4,300 of 50,000 transactions done, 570 a minute, about 1 h 20 min left");
    progress.perMinute = 2.46;
    EXPECT_TRUE(progress.windowText().contains(QStringLiteral(", 2.5 a minute, ")));
}

TEST(PostingProgress, ShowsTheBatchAtItsBeginAtMostEveryUpdateAndOnceFinished) {
    test::RecordingUserInterface ui;
    TimePoint now{};
    // The options give a minute of history, a second between updates and a clock the test moves by
    // hand, so timing is exact.
    PostingProgress progress(ui, {1min, 1s, [&now] { return now; }});
    progress.setBatchPlace(2, 3);
    progress.beginBatch(QStringLiteral("102"), 100);
    // 40 updates 100 ms apart span 4 s. Only those at 1, 2, 3 and 4 s pass the one-second
    // interval, carrying done = 10, 20, 30, 40.
    for (int done = 1; done <= 40; ++done) {
        now += 100ms;
        progress.update(done, done - 1); // one of them refused
    }
    now += 50ms;
    // The end comes at 4,050 ms and is shown whatever the interval. Its done of 130 must come out
    // as 100.
    progress.endBatch(130, 90); // more done than the count said: held at the batch's total

    // One entry at the begin, four timed ones, and one at the end.
    ASSERT_EQ(ui.runProgress.size(), 1 + 4 + 1); // begin, every second, end
    const RunProgress& first = ui.runProgress.first();
    EXPECT_EQ(first.batchNumber, "102");
    EXPECT_EQ(first.batchIndex, 2);
    EXPECT_EQ(first.batchCount, 3);
    EXPECT_EQ(first.total, 100);
    EXPECT_EQ(first.done, 0);
    EXPECT_FALSE(first.finished);
    for (qsizetype i = 1; i + 1 < ui.runProgress.size(); ++i) {
        EXPECT_EQ(ui.runProgress.at(i).done, 10 * static_cast<int>(i));
        EXPECT_EQ(ui.runProgress.at(i).elapsed, 1000ms * i);
        EXPECT_FALSE(ui.runProgress.at(i).finished);
    }
    const RunProgress& last = ui.runProgress.last();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.done, 100);
    EXPECT_EQ(last.posted, 90);
    EXPECT_EQ(last.elapsed, 4050ms);

    // Nothing after the end, nor before the next batch begins.
    progress.update(100, 90);
    progress.setBatchPlace(3, 3);
    progress.update(1, 1);
    EXPECT_EQ(ui.runProgress.size(), 6);
}

TEST(ProgressHeartbeat, WritesAtMostEveryIntervalAndAFinalCountOnlyAfterAnEntry) {
    // Entries come at most once per five minutes of elapsed time.
    ProgressHeartbeat heartbeat(5min);
    const auto entryAt = [&heartbeat](const QString& batch, std::chrono::milliseconds elapsed,
                                      int posted, bool finished = false) {
        RunProgress progress;
        progress.batchNumber = batch;
        progress.batchIndex = batch == QStringLiteral("12") ? 1 : 2;
        progress.batchCount = 2;
        progress.total = 50'000;
        progress.posted = posted;
        progress.elapsed = elapsed;
        progress.finished = finished;
        progress.timeLeft = 80min;
        // "-" stands for a call that produced no entry.
        return heartbeat.entryFor(progress).value_or(QStringLiteral("-"));
    };
    // Trace for batch 12: no entry at 0 or 4 min, one at 5 min, none at 9 min (only 4 min after
    // the last), one at 10 min. At 12 min the finished count comes without a time left. Batch 13
    // wrote no entry, so its finish writes nothing either.
    const QStringList entries{entryAt(QStringLiteral("12"), 0ms, 0),
                              entryAt(QStringLiteral("12"), 4min, 900),
                              entryAt(QStringLiteral("12"), 5min, 1'000),
                              entryAt(QStringLiteral("12"), 9min, 1'900),
                              entryAt(QStringLiteral("12"), 10min, 2'000),
                              entryAt(QStringLiteral("12"), 12min, 2'500, true),
                              entryAt(QStringLiteral("13"), 0ms, 0),
                              entryAt(QStringLiteral("13"), 4min, 40'000, true)};
    EXPECT_EQ(
        entries,
        (QStringList{
            "-", "-", "Batch No: 12: 1,000 of 50,000 transactions posted, about 1 h 20 min left",
            "-", "Batch No: 12: 2,000 of 50,000 transactions posted, about 1 h 20 min left",
            "Batch No: 12: 2,500 of 50,000 transactions posted", "-", "-"}));
}

// A posting run in this process on a demo link folder with one generated batch, the driver
// answering at a fixed latency.
TEST(PostingProgress, TheTimeLeftComesWithinAFifthOfTheRealTimeLeftAtAFixedLatency) {
    test::DemoLinkFolder folder;
    folder.useInThisProcess();
    test::ensureCoreApplication();
    folder.mapEveryCostCentre();
    // One generated batch, numbered 901, of 60 transactions.
    folder.useGeneratedBatch(60, 901);
    // The driver's waits dwarf the link's own work, which a busy machine slows down.
    qputenv("ODBCMYOB_LATENCY_INSERT", "10");
    qputenv("ODBCMYOB_LATENCY_COMMIT", "80");
    test::RecordingUserInterface ui;
    {
        BackgroundLog log;
        LinkSession session(RunModes::fromArguments({QStringLiteral("tervanomyob")}), folder.dir(),
                            ui, log);
        PostingRun run(session);
        // The history a minute stands for, shortened so that the test takes seconds.
        constexpr auto kHistory = 2s;
        // A zero interval lets every update reach the interface, which gives the many points the
        // estimate is judged at.
        run.setProgressOptions({kHistory, 0ms, {}});
        session.startAfterFirstShow();
        run.post();
        session.myob().connection().close();
    }
    qunsetenv("ODBCMYOB_LATENCY_INSERT");
    qunsetenv("ODBCMYOB_LATENCY_COMMIT");

    ASSERT_FALSE(ui.runProgress.isEmpty());
    const RunProgress& end = ui.runProgress.last();
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.total, 60);
    EXPECT_EQ(end.done, 60);
    EXPECT_EQ(end.posted, 60);
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 60);
    // A shorter run leaves too few points past the first two seconds to judge.
    ASSERT_GT(end.elapsed, 4s) << "too fast to judge the estimate";
    int judged = 0;
    for (const RunProgress& progress : ui.runProgress) {
        const auto realLeft = end.elapsed - progress.elapsed;
        // After the first history, while enough is left for a fifth of it to mean something.
        if (progress.finished || progress.elapsed < 2s || realLeft < 1s) {
            continue;
        }
        ASSERT_TRUE(progress.timeLeft) << progress.elapsed.count();
        const double estimated = std::chrono::duration<double>(*progress.timeLeft).count();
        const double real = std::chrono::duration<double>(realLeft).count();
        // Each judged estimate must fall within 20% of the time the run really still took from
        // that point.
        EXPECT_NEAR(estimated, real, real * 0.2)
            << "at " << progress.elapsed.count() << " ms, done " << progress.done;
        ++judged;
    }
    // More than ten judged points, so a few lucky estimates cannot pass the test.
    EXPECT_GT(judged, 10);
}

} // namespace
