#include "app/BackgroundLog.h"
#include "app/BackgroundUserInterface.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/RunModes.h"
#include "common/LinkError.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tervano;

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
        const RunModes modes = RunModes::FromArguments(c.args);
        EXPECT_EQ(modes.BackgroundMode, c.background)
            << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(modes.DebugLogMode, c.debugLog) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(modes.FullDebug, c.fullDebug) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(BackgroundLog, WritesOneEntryPerCrLfLineNamedByTheMinute) {
    test::TempFolder folder;
    BackgroundLog log;
    log.Add(QStringLiteral("first"));
    log.Add(QStringLiteral("two\rlines"));
    const QDateTime when(QDate(2026, 12, 11), QTime(18, 5, 42));
    const QString path = log.WriteFile(folder.path(), when);
    EXPECT_EQ(path, folder.file(QStringLiteral("Background_Logs/11122026_1805.log")));
    EXPECT_EQ(test::readBytes(path), QByteArray("first\r\ntwo\rlines\r\n"));

    // A second run in the same minute overwrites the first one's file.
    BackgroundLog second;
    second.Add(QStringLiteral("second run"));
    second.WriteFile(folder.path(), when.addSecs(10));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("Background_Logs"))).entryList(QDir::Files).size(),
              1);
    EXPECT_EQ(test::readBytes(path), QByteArray("second run\r\n"));
}

TEST(SilentRun, IncompleteSettingsEndInALogAndNoRun) {
    test::TempFolder folder;
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    bool ran = false;
    LinkServices services;
    services.ListMYOBDrivers = [] { return QStringList(); };
    LinkSession session(RunModes::FromArguments({"p", "BACKGROUND"}), folder.path(), ui, log,
                        services);
    const QString written = SilentRun(
        session, [&] { ran = true; }, QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    EXPECT_TRUE(ran) << "the run itself checks the settings again and stops";
    EXPECT_EQ(test::readBytes(written),
              QByteArray("Please complete Configuration Settings (Cutover Date)\r\n"));
}

TEST(SilentRun, AnEscapingErrorIsLoggedAndTheLogStillWritten) {
    test::TempFolder folder;
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    LinkServices services;
    services.ListMYOBDrivers = [] { return QStringList(); };
    LinkSession session(RunModes{}, folder.path(), ui, log, services);
    const QString written =
        SilentRun(session, [] { throw LinkError(QStringLiteral("Unexpected failure")); });
    EXPECT_TRUE(test::readBytes(written).contains("Unexpected failure\r\n"));
}

TEST(SilentRun, TheProgramRunsWithoutADisplayAndWritesItsLog) {
    test::TempFolder folder;
    const auto result = test::runProgram(
        test::binPath(QStringLiteral("tervanomyob")), {QStringLiteral("background")},
        {QStringLiteral("TERVANOMYOB_HOME=") + folder.path(), QStringLiteral("QT_QPA_PLATFORM="),
         QStringLiteral("DISPLAY=")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList logs =
        QDir(folder.file(QStringLiteral("Background_Logs"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(test::readBytes(folder.file(QStringLiteral("Background_Logs/") + logs.first()))
                    .contains("Please complete Configuration Settings (Cutover Date)\r\n"));
}
