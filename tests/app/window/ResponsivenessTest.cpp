// The window keeps answering while a run works: a Process over one batch of 5,000 generated
// transactions, with an event posted to the window every 10 ms from another thread. How late
// each was handled, per phase of the run, is what bench_window_latency reports; here the
// window may never keep one waiting for a second.

#include "support/WindowTestSupport.h"

#include "app/forms/ProgressWindow.h"
#include "app/forms/ProgressWindowController.h"
#include "support/LatencyProbe.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// The demo folder with its batches replaced by one generated batch of sales invoices.
void generateBatch(const test::DemoLinkFolder& folder, int transactions) {
    QDir pending(folder.file(QStringLiteral("pending")));
    for (const QString& name : pending.entryList({QStringLiteral("*.dat")}, QDir::Files)) {
        ASSERT_TRUE(pending.remove(name));
    }
    // Every cost centre the generator uses, on a postable account of the demo company file.
    const test::ProcessResult mapping = test::runProgram(
        test::binPath(QStringLiteral("tablefile")),
        {QStringLiteral("build"),
         test::sourcePath(QStringLiteral("tests/support/generated-sales-accmap.json")),
         folder.file(QStringLiteral("accmap.cfg"))});
    ASSERT_EQ(mapping.exitCode, 0) << mapping.err.toStdString();
    const test::ProcessResult generated = test::runProgram(
        test::binPath(QStringLiteral("tervano-export")),
        {QStringLiteral("--generate"), QStringLiteral("--seed"), QStringLiteral("7"),
         QStringLiteral("--transactions"), QString::number(transactions),
         QStringLiteral("--modules"), QStringLiteral("SALESINVOICES"),
         QStringLiteral("--no-lookups"), QStringLiteral("--batch"), QStringLiteral("901"),
         QStringLiteral("--date"), QStringLiteral("2026-03-05"), QStringLiteral("--out"),
         pending.path()});
    ASSERT_EQ(generated.exitCode, 0) << generated.err.toStdString();
}

} // namespace

TEST(Responsiveness, TheWindowNeverStopsAnsweringForASecondDuringA5000TransactionRun) {
    test::WindowDemoFolder folder;
    generateBatch(folder, 5000);
    test::WindowProgram program(folder.dir());
    program.show();
    const int journalsBefore = folder.count(QStringLiteral("select count(*) from GeneralJournals"));

    test::LatencyProbe probe([&program] {
        const ProgressWindow* working = program.ui.progress().window();
        return working != nullptr && working->isVisible() ? working->windowTitle()
                                                          : QStringLiteral("posting");
    });
    probe.start();
    program.window.processPending();
    probe.stop();

    EXPECT_TRUE(program.dialogs.errorsShown.isEmpty())
        << program.dialogs.errorsShown.join('|').toStdString();
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")) - journalsBefore,
              5000);
    // The probe ran through the whole run, and through its phases.
    EXPECT_GT(probe.samples().size(), 50);
    EXPECT_LT(probe.longestMilliseconds(), 1000.0) << probe.distribution().toStdString();
}
