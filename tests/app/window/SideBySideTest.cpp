// The window and a scheduled background run on one link folder: the window's session in this
// process, the background run as the real program in another, both on a demo link folder.

#include "support/WindowTestSupport.h"

#include "common/DateText.h"
#include "mapping/LookupTables.h"
#include "tablefile/MemTable.h"
#include "tablefile/TableFile.h"
#include "update/UpdateSchedule.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <optional>

using namespace tervano;

namespace {

QStringList pendingBatches(const test::DemoLinkFolder& folder) {
    return QDir(folder.file(QStringLiteral("pending")))
        .entryList({QStringLiteral("*.dat")}, QDir::Files);
}

test::ProcessResult runBackground(const test::DemoLinkFolder& folder) {
    return test::runProgram(test::binPath(QStringLiteral("tervanomyob")),
                            {QStringLiteral("BACKGROUND")}, folder.environment());
}

const QString kProcessTag = QStringLiteral("process %1");

} // namespace

// The window stays idle in this process while the real program posts the demo folder in a child
// process. The window must notice the change without a restart.
TEST(SideBySide, AnIdleWindowLetsTheBackgroundRunPostAndShowsWhatItChanged) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    const auto* lastRun = program.window.findChild<QLineEdit*>(QStringLiteral("dteLastRun"));
    const auto* count = program.window.findChild<QLabel*>(QStringLiteral("lblCount"));
    ASSERT_TRUE(lastRun && count);
    // The demo folder starts with three pending batches. Every test below expects none to be left
    // once a run ends.
    ASSERT_EQ(pendingBatches(folder).size(), 3);
    // The label text is captured now so the wait below can detect any change to it.
    const QString countBefore = count->text();

    const test::ProcessResult run = runBackground(folder);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString(); // the demo's batch 102 fails
    // Even the failing batch leaves the pending folder.
    EXPECT_TRUE(pendingBatches(folder).isEmpty());
    // A count above zero shows the background run wrote journals.
    EXPECT_GT(folder.count(QStringLiteral("select count(*) from GeneralJournals")), 0);

    // Without a restart: the count and Last Run follow what the run did.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() != countBefore; }, 2000));
    // With nothing left pending, the session turns processing off.
    EXPECT_FALSE(program.session.pendingCount().processEnabled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lastRun->text().isEmpty(); }, 2000));
    EXPECT_TRUE(program.session.settings().lastRun().isValid());

    // A cost centre lookup the ERP drops into the pending folder shows on the Mapping tab.
    program.window.pageTabs()->setCurrentIndex(MainWindow::TabMapping);
    // A one-row cost centre table with code NEWCC9 is saved into the pending folder under the
    // lookup file's name. The ERP would drop it there the same way.
    MemTable costCentres(LookupTables::costCentreFields());
    costCentres.appendRow();
    costCentres.setValue(0, QStringLiteral("CostCentreCode"), QStringLiteral("NEWCC9"));
    saveTableFile(costCentres,
                  folder.file(QStringLiteral("pending/")) + LookupTables::kCostCentreFile);
    // This is a reference, so each poll of listed reads the session's live mapping. A snapshot
    // would never change.
    const MappingTable& accounts = program.session.mapping().accounts();
    const auto listed = [&] {
        for (int row = 0; row < accounts.rowCount(); ++row) {
            if (accounts.text(row, MappingTable::kCodeField) == QLatin1String("NEWCC9")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(listed, 2000));
    // The lookup file is taken out of the pending folder once it has been read.
    EXPECT_FALSE(
        QFile::exists(folder.file(QStringLiteral("pending/")) + LookupTables::kCostCentreFile));
}

// The background run is launched from inside the window's own run. It must be refused with exit
// code 2, and the window's run must carry on.
TEST(SideBySide, ARunInTheWindowMakesABackgroundRunExitTwo) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    const QAbstractItemModel* grid =
        program.window.findChild<QTableView*>(QStringLiteral("gridProgress"))->model();
    // The optional stays empty until the first row appears in the grid while a run is going. This
    // guarantees only one background run is started.
    std::optional<test::ProcessResult> background;
    // The slot runs while processPending is still inside the window's run. runBackground blocks,
    // so the window's run waits until the refused child has exited.
    QObject::connect(grid, &QAbstractItemModel::rowsInserted, [&] {
        if (program.run.running() && !background) {
            background = runBackground(folder);
        }
    });
    // processPending returns only after the whole run. The checks below therefore need no waiting.
    program.window.processPending();

    // An empty optional would mean no grid row was inserted while the run was going.
    ASSERT_TRUE(background.has_value());
    EXPECT_EQ(background->exitCode, 2);
    const QString out = QString::fromLocal8Bit(background->out);
    EXPECT_TRUE(out.contains(QStringLiteral("run refused: Another posting run is in progress")))
        << out.toStdString();
    // The window's run went on and posted every batch once.
    EXPECT_TRUE(pendingBatches(folder).isEmpty());
    EXPECT_EQ(program.dialogs.informationShown.count(QStringLiteral("Processing Completed")), 1);
    const QDir logs(folder.file(QStringLiteral("Background_Logs")));
    const QStringList names = logs.entryList({QStringLiteral("*.log")}, QDir::Files);
    // Exactly one log is expected in Background_Logs.
    ASSERT_EQ(names.size(), 1);
    const QString log = QString::fromLatin1(test::readBytes(logs.filePath(names.first())));
    // The log must name this test process's id, the process in which the window's run holds the
    // folder.
    EXPECT_TRUE(log.contains(kProcessTag.arg(QCoreApplication::applicationPid())))
        << log.toStdString();
}

// Here the roles are reversed. A held background run owns the folder, and the window's Process
// must be refused with no journals written.
TEST(SideBySide, ABackgroundRunMakesProcessRefuseWithTheSameWords) {
    test::WindowDemoFolder folder;
    test::WindowProgram program(folder.dir());
    program.show();
    const QString marker = folder.file(QStringLiteral("pause-marker"));
    QProcess background;
    // The child gets the system environment with the folder's entries laid over it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry :
         folder.environment({QStringLiteral("TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL=") + marker})) {
        // Each entry is split at its first '='. For example, "A=b=c" gives the key "A" and the
        // value "b=c".
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    background.setProcessEnvironment(env);
    // The -held build is started asynchronously, so the test can act while it is paused.
    background.start(test::binPath(QStringLiteral("tervanomyob-held")),
                     {QStringLiteral("BACKGROUND")});
    ASSERT_TRUE(background.waitForStarted());
    // The marker file appearing is the sign that the background run has reached its pause. The
    // wait allows up to 60 s for the child to get there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 60000));
    // The journal count is captured so that the refusal can be shown to have written nothing.
    const int journals = folder.count(QStringLiteral("select count(*) from GeneralJournals"));

    program.window.processPending();
    // On failure, all the error texts shown are joined with '|' for the message.
    ASSERT_EQ(program.dialogs.errorsShown.size(), 1)
        << program.dialogs.errorsShown.join('|').toStdString();
    const QString refusal = program.dialogs.errorsShown.first();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Another posting run is in progress")));
    // The refusal must name the background process's id.
    EXPECT_TRUE(refusal.contains(kProcessTag.arg(background.processId()))) << refusal.toStdString();
    EXPECT_EQ(folder.count(QStringLiteral("select count(*) from GeneralJournals")), journals);

    // The background run goes on to its end undisturbed.
    while (background.state() == QProcess::Running) {
        // Removing the marker lets the held run go on. It is removed again on every pass, with 50
        // ms waits in between, until the child ends.
        QFile::remove(marker);
        background.waitForFinished(50);
    }
    // This is the same exit code of 1 that an unheld background run gives on the demo folder.
    EXPECT_EQ(background.exitCode(), 1);
    EXPECT_TRUE(pendingBatches(folder).isEmpty());
}

// messageParent gives the window while no modal dialog is up. It gives the modal dialog once one
// is on top.
TEST(SideBySide, AMessageBoxOpensAboveTheModalDialogOnTop) {
    QWidget window;
    window.show();
    EXPECT_EQ(messageParent(&window), &window);
    QDialog dialog(&window);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setModal(true);
    dialog.show();
    // This uses qWaitFor's default time-out of 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &dialog; }));
    EXPECT_EQ(messageParent(&window), &dialog);
}

// SIGTERM must close the real program promptly while its automatic update check is waiting on a
// server that never replies.
TEST(SideBySide, TheWindowClosesOnOneSigtermWhileAnUpdateCheckWaits) {
    test::DemoLinkFolder folder;
    // An update site that takes the request and never answers.
    QTcpServer site;
    // The server listens on localhost, on whatever port is free.
    ASSERT_TRUE(site.listen(QHostAddress::LocalHost));
    // Accepted sockets are kept and never read or written. The connection stays open and the
    // request stays unanswered.
    QList<QTcpSocket*> held;
    QObject::connect(&site, &QTcpServer::newConnection, [&] {
        while (site.hasPendingConnections()) {
            held.append(site.nextPendingConnection());
        }
    });
    // A temporary home holds the program's settings file, so the real user settings are never
    // touched.
    const test::TempFolder home;
    {
        // An automatic check that is due.
        QSettings schedule(home.file(QStringLiteral("Venmoral Limited/TervanoMYOB.conf")),
                           QSettings::IniFormat);
        // A check date of yesterday makes the automatic check due. The block scope destroys the
        // QSettings, which writes the file before the program starts.
        schedule.setValue(UpdateSchedule::kCheckForUpdateOn,
                          DateText().render(QDate::currentDate().addDays(-1)));
    }
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program runs offscreen and sends its update request to the local server's port. HOME and
    // XDG_CONFIG_HOME both point at the temporary home holding the settings.
    for (const QString& entry : folder.environment(
             {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
              QStringLiteral("TERVANOMYOB_UPDATE_SITE=http://127.0.0.1:%1/").arg(site.serverPort()),
              QStringLiteral("XDG_CONFIG_HOME=") + home.path(),
              QStringLiteral("HOME=") + home.path()})) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    window.setProcessEnvironment(env);
    window.start(test::binPath(QStringLiteral("tervanomyob")), {});
    ASSERT_TRUE(window.waitForStarted());
    // The test waits up to 30 s for the request to reach the server. The program's stderr is shown
    // if it never arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isEmpty(); }, 30000))
        << window.readAllStandardError().toStdString();

    // kill returns 0 once the signal has been sent.
    ASSERT_EQ(::kill(static_cast<pid_t>(window.processId()), SIGTERM), 0);
    // Well before the check's own 15 s time-out would have let a second request work.
    EXPECT_TRUE(window.waitForFinished(8000));
    // QProcess reports a crash exit when a signal kills the process. A normal exit with code 0
    // means the program handled SIGTERM and quit by itself.
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
    // The child is killed if it is still running, so a failing test leaves no process behind.
    if (window.state() != QProcess::NotRunning) {
        window.kill();
        window.waitForFinished();
    }
}
