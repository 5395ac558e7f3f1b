/*
 * Tests the unattended run path: turning command-line arguments into run modes, the CRLF log kept
 * under Background_Logs in a file named by the minute, how silentRun handles incomplete settings
 * and errors thrown from the run, the built program run with no display, and RunReport's exit
 * status and summary lines. The silent-run tests build one BackgroundLog and hand it to both a
 * BackgroundUserInterface and a LinkSession, so messages from the run end up in the log. They then
 * check the file that silentRun or writeFile returns. Each test works in its own TempFolder.
 */
#include "app/BackgroundLog.h"
#include "app/BackgroundUserInterface.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "app/RunReport.h"
#include "common/LinkError.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tervano;

// Each argument list starts with a program name "p", and only the argument after it is read. That
// argument counts in either case, but only as a whole word: "/BACKGROUND", "BACKGROUNDS" and a
// keyword in third place leave every mode off. With "FULLDEBUG" in the read position, fullDebug is
// set and the later "DEBUGLOG" does not set debugLogMode.
TEST(RunModes, OnlyTheWholeFirstArgumentCounts) {
    const struct {
        QStringList args;
        bool background, debugLog, fullDebug;
    } cases[] = {
        {{"p"}, false, false, false},
        {{"p", "background"}, true, false, false},
        {{"p", "BACKGROUND"}, true, false, false},
        {{"p", "/BACKGROUND"}, false, false, false},
        {{"p", "x", "BACKGROUND"}, false, false, false},
        {{"p", "FULLDEBUG", "DEBUGLOG"}, false, false, true},
        {{"p", "debuglog"}, false, true, false},
        {{"p", "BACKGROUNDS"}, false, false, false},
    };
    for (const auto& c : cases) {
        const RunModes modes = RunModes::fromArguments(c.args);
        // The joined arguments are streamed into each expectation so that a failure names its
        // case.
        EXPECT_EQ(modes.backgroundMode, c.background)
            << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(modes.debugLogMode, c.debugLog) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(modes.fullDebug, c.fullDebug) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(BackgroundLog, WritesOneEntryPerCrLfLineNamedByTheMinute) {
    test::TempFolder folder;
    BackgroundLog log;
    log.add(QStringLiteral("first"));
    log.add(QStringLiteral("two\rlines"));
    // The file name is day, month and year, then hour and minute, with seconds dropped: 11 Dec
    // 2026 at 18:05:42 gives 11122026_1805.log.
    const QDateTime when(QDate(2026, 12, 11), QTime(18, 5, 42));
    const QString path = log.writeFile(folder.path(), when);
    EXPECT_EQ(path, folder.file(QStringLiteral("Background_Logs/11122026_1805.log")));
    // Each entry ends with CR LF. A lone CR inside an entry is kept as is, so "two\rlines" stays
    // one entry.
    EXPECT_EQ(test::readBytes(path), QByteArray("first\r\ntwo\rlines\r\n"));

    // A second run in the same minute adds its entries to the first one's file.
    BackgroundLog second;
    second.add(QStringLiteral("second run"));
    // 18:05:52 falls in the same minute, so these entries are appended to the first file; the
    // count of one file below checks that no second file appears.
    second.writeFile(folder.path(), when.addSecs(10));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("Background_Logs"))).entryList(QDir::Files).size(),
              1);
    EXPECT_EQ(test::readBytes(path), QByteArray("first\r\ntwo\rlines\r\nsecond run\r\n"));
}

TEST(BackgroundLog, AKeptLogIsOnDiskAtEachEntryAndEndsUnderTheMinuteOfTheClose) {
    test::TempFolder folder;
    const QDateTime start(QDate(2026, 12, 11), QTime(18, 5, 50));
    // filePath gives the name writeFile would use for that moment, here 11122026_1805.log, without
    // writing anything.
    const QString startFile = BackgroundLog::filePath(folder.path(), start);
    // The folder is made by hand so that an earlier run's file exists before keepFrom is called.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Background_Logs"))));
    test::writeBytes(startFile, "earlier run\r\n");
    BackgroundLog log;
    log.add(QStringLiteral("made before keeping"));
    // keepFrom appends the entries already added to the existing file. As the next check shows,
    // each later add goes to disk at once, after the earlier run's text.
    log.keepFrom(folder.path(), start);
    log.add(QStringLiteral("second"));
    EXPECT_EQ(test::readBytes(startFile),
              QByteArray("earlier run\r\nmade before keeping\r\nsecond\r\n"));

    // Closed a minute later: this run's entries move to the close's file, the earlier run's
    // stay where they were.
    const QString closed = log.writeFile(folder.path(), start.addSecs(20));
    // 18:05:50 plus 20 seconds is 18:06:10, so the close names 11122026_1806.log. Only this run's
    // two entries go there, and they are taken back out of the start file.
    EXPECT_EQ(closed, folder.file(QStringLiteral("Background_Logs/11122026_1806.log")));
    EXPECT_EQ(test::readBytes(closed), QByteArray("made before keeping\r\nsecond\r\n"));
    EXPECT_EQ(test::readBytes(startFile), QByteArray("earlier run\r\n"));
}

TEST(SilentRun, IncompleteSettingsEndInALogAndNoRun) {
    test::TempFolder folder;
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    bool ran = false;
    LinkServices services;
    // The driver lister is replaced by one that returns no drivers.
    services.listMYOBDrivers = [] { return QStringList(); };
    LinkSession session(RunModes::fromArguments({"p", "BACKGROUND"}), folder.path(), ui, log,
                        services);
    // silentRun takes the session, the work to run and the time that names the log file. The
    // result's logFile is the path that was written.
    const QString written =
        silentRun(
            session, [&] { ran = true; }, QDateTime(QDate(2026, 12, 11), QTime(9, 0)))
            .logFile;
    EXPECT_TRUE(ran) << "the run itself checks the settings again and stops";
    // These settings lack a Cutover Date, and the message reaches the file as a single CRLF-ended
    // line.
    EXPECT_EQ(test::readBytes(written),
              QByteArray("Please complete Configuration Settings (Cutover Date)\r\n"));
}

TEST(SilentRun, AnEscapingErrorIsLoggedAndTheLogStillWritten) {
    test::TempFolder folder;
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    LinkServices services;
    services.listMYOBDrivers = [] { return QStringList(); };
    // Default run modes, not background, still give a written log.
    LinkSession session(RunModes{}, folder.path(), ui, log, services);
    const SilentRunResult result =
        silentRun(session, [] { throw LinkError(QStringLiteral("Unexpected failure")); });
    EXPECT_TRUE(test::readBytes(result.logFile).contains("Unexpected failure\r\n"));
    EXPECT_TRUE(result.errorEscaped);
    EXPECT_EQ(result.error, QStringLiteral("Unexpected failure"));
}

TEST(SilentRun, TheProgramRunsWithoutADisplayAndWritesItsLog) {
    test::TempFolder folder;
    // The program is started with the lowercase "background" argument. TERVANOMYOB_HOME points at
    // the temp folder, and QT_QPA_PLATFORM and DISPLAY are blanked so that no display is
    // available.
    const auto result = test::runProgram(
        test::binPath(QStringLiteral("tervanomyob")), {QStringLiteral("background")},
        {QStringLiteral("TERVANOMYOB_HOME=") + folder.path(), QStringLiteral("QT_QPA_PLATFORM="),
         QStringLiteral("DISPLAY=")});
    // Settings incomplete: the run cannot start, which a scheduler sees as status 2.
    ASSERT_EQ(result.exitCode, 2) << result.err.toStdString();
    // Standard output begins with the report's total line.
    EXPECT_TRUE(result.out.startsWith("Total: 0 batches;")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("run could not start")) << result.out.toStdString();
    const QStringList logs =
        QDir(folder.file(QStringLiteral("Background_Logs"))).entryList(QDir::Files);
    // Exactly one log file is expected for the run.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(test::readBytes(folder.file(QStringLiteral("Background_Logs/") + logs.first()))
                    .contains("Please complete Configuration Settings (Cutover Date)\r\n"));
}

TEST(RunReport, TheExitStatusTellsHowTheRunEndedAndWhatBecameOfItsBatches) {
    using Fate = BatchResult::Fate;
    using Ending = RunReport::Ending;
    // Builds batch number 7 with the given fate and failure flag.
    const auto batch = [](Fate fate, bool failed) {
        BatchResult result;
        result.number = QStringLiteral("7");
        result.fate = fate;
        result.batchFailed = failed;
        return result;
    };
    struct Case {
        const char* name;
        Ending ending;
        QList<BatchResult> batches;
        int status;
    };
    // A Completed run gives 0 when every batch was acknowledged or skipped, and 1 when any batch
    // failed, stayed pending or was acknowledged but still pending. EndedByError also gives 1.
    // NotStarted, Refused and Stopped give 2, even with acknowledged batches, and Escaped gives 3.
    const QList<Case> cases{
        {"nothing pending", Ending::Completed, {}, 0},
        {"succeeded and skipped",
         Ending::Completed,
         {batch(Fate::Acknowledged, false), batch(Fate::Skipped, false)},
         0},
        {"one failed", Ending::Completed, {batch(Fate::Acknowledged, true)}, 1},
        {"one left pending", Ending::Completed, {batch(Fate::LeftPending, false)}, 1},
        {"acknowledged but not moved",
         Ending::Completed,
         {batch(Fate::AcknowledgedStillPending, false)},
         1},
        {"ended inside a batch", Ending::EndedByError, {batch(Fate::LeftPending, false)}, 1},
        {"could not start", Ending::NotStarted, {}, 2},
        {"refused", Ending::Refused, {}, 2},
        {"stopped", Ending::Stopped, {batch(Fate::Acknowledged, false)}, 2},
        {"escaped", Ending::Escaped, {batch(Fate::Acknowledged, false)}, 3},
    };
    for (const Case& c : cases) {
        RunReport report;
        report.ending = c.ending;
        report.batches = c.batches;
        EXPECT_EQ(report.exitStatus(), c.status) << c.name;
        const QStringList lines = report.summaryLines(QStringLiteral("/logs/x.log"));
        // The report has one line per batch plus a total line, and that total line ends with the
        // exit status and the log path.
        ASSERT_EQ(lines.size(), c.batches.size() + 1) << c.name;
        EXPECT_TRUE(
            lines.last().endsWith(QStringLiteral("exit status %1; log /logs/x.log").arg(c.status)))
            << lines.last().toStdString();
    }
}

TEST(RunReport, TheSummaryCountsInTheRightNumberAndKeepsATwoLineErrorOnItsLine) {
    RunReport report;
    report.ending = RunReport::Ending::EndedByError;
    // The lone CR becomes " - " in the summary and the trailing CRLF is dropped, so the error
    // stays on the total line.
    report.error = QStringLiteral("Signature incorrect\rThe file maybe a processed file\r\n");
    BatchResult batch;
    batch.number = QStringLiteral("7");
    batch.step = QStringLiteral("loading\rtable SALESINVOICES");
    report.batches = {batch};
    const QStringList lines = report.summaryLines(QStringLiteral("/logs/x.log"));
    ASSERT_EQ(lines.size(), 2);
    // A batch left with its default fate reads as not acknowledged and left pending, with zero
    // counts. The CR in its step also becomes " - ".
    EXPECT_EQ(lines.first(), QStringLiteral("Batch 7: Not acknowledged, left pending (loading - "
                                            "table SALESINVOICES); 0 posted, 0 already in MYOB, "
                                            "0 refused"));
    EXPECT_TRUE(lines.last().startsWith(
        QStringLiteral("Total: 1 batch; 0 posted, 0 already in MYOB, 0 refused; run ended by an "
                       "error: Signature incorrect - The file maybe a processed file; exit")))
        << lines.last().toStdString();
    report.batches.append(batch);
    // Two batches make the total read "batches" in the plural; an empty log path is accepted.
    EXPECT_TRUE(report.summaryLines({}).last().startsWith(QStringLiteral("Total: 2 batches;")));
}
