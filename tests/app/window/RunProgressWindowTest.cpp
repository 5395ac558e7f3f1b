// The Process page during a slow run: beside the module bar the batch's transactions done of
// its total, the rate and the time left; on the Process tab which batch of how many.

#include "support/WindowTestSupport.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tervano;
using namespace std::chrono_literals;

TEST(RunProgressWindow, TheProcessPageShowsCountsRateAndTimeLeftWhileASlowBatchPosts) {
    test::WindowDemoFolder folder;
    folder.mapEveryCostCentre();
    folder.useGeneratedBatch(30, 906);
    qputenv("ODBCMYOB_LATENCY_COMMIT", "80");
    test::WindowProgram program(folder.dir());
    // Half a second stands for the minute of history before a time left is shown.
    program.run.setProgressOptions({500ms, 0ms, {}});
    program.show();
    const auto* label = program.window.findChild<QLabel*>(QStringLiteral("lblRunProgress"));
    ASSERT_NE(label, nullptr);
    const QTabWidget* tabs = program.window.pageTabs();
    const QString processTab = tabs->tabText(MainWindow::TabProcess);

    QStringList texts;
    QStringList tabTexts;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (!program.run.running()) {
            return;
        }
        if (texts.isEmpty() || texts.last() != label->text()) {
            texts.append(label->text());
        }
        tabTexts.append(tabs->tabText(MainWindow::TabProcess));
    });
    reader.start();
    program.window.processPending();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.run.running(); }, 60000));
    reader.stop();
    qunsetenv("ODBCMYOB_LATENCY_COMMIT");

    const QRegularExpression early(QStringLiteral(
        "^Batch No: 906: ([0-9]+) of 30 transactions done, time left after the first minute$"));
    const QRegularExpression estimated(
        QStringLiteral("^Batch No: 906: ([0-9]+) of 30 transactions done, [0-9.,]+ a minute, "
                       "(about [0-9]+ min left|less than a minute left)$"));
    int earlyTexts = 0;
    int estimatedTexts = 0;
    QList<int> done;
    for (const QString& text : std::as_const(texts)) {
        QRegularExpressionMatch match = early.match(text);
        earlyTexts += match.hasMatch() ? 1 : 0;
        if (!match.hasMatch()) {
            match = estimated.match(text);
            estimatedTexts += match.hasMatch() ? 1 : 0;
        }
        if (match.hasMatch()) {
            done.append(match.captured(1).toInt());
        }
    }
    const std::string seen = texts.join('\n').toStdString();
    EXPECT_GT(earlyTexts, 0) << seen;
    EXPECT_GT(estimatedTexts, 0) << seen;
    ASSERT_FALSE(done.isEmpty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << seen;
    EXPECT_LT(done.first(), done.last()) << seen;
    EXPECT_TRUE(tabTexts.contains(processTab + QStringLiteral(" - Batch 1 of 1")))
        << tabTexts.join('\n').toStdString();

    // After the run: the tab as before, the label with the batch's end.
    EXPECT_EQ(tabs->tabText(MainWindow::TabProcess), processTab);
    EXPECT_EQ(label->text(), "Batch No: 906: 30 of 30 transactions done");
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 30);
}
