#include "app/PostingRun.h"

#include "app/LinkSession.h"
#include "checks/TaxCodeChecks.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "posting/BatchPosting.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/PendingQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tervano {

namespace {

// Clears the running flag however the run is left.
struct RunningFlag {
    bool& running;
    explicit RunningFlag(bool& flag) : running(flag) { running = true; }
    ~RunningFlag() { running = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

} // namespace

PostingRun::PostingRun(LinkSession& session) : session_(session) {}

bool PostingRun::StartRun() {
    UserInterface& ui = session_.ui();
    if (!session_.OpenLinks()) {
        return false;
    }
    processEnabled_ = false;
    if (ui.isBackground()) {
        QDir(session_.linkFolder()).mkpath(QStringLiteral("Background_Logs"));
        ui.AddToBackgroundLog(QStringLiteral("Started processing at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    }
    if (!reconcileMode_ && !CheckRunFolders()) {
        return false;
    }
    if (CheckTaxCodeAccounts(session_.myob().connection(), ui)) {
        return false;
    }
    if (CheckTaxCodeMapping(session_.mapping().taxCodes(), ui)) {
        return false;
    }
    return true;
}

bool PostingRun::CheckRunFolders() {
    UserInterface& ui = session_.ui();
    const QString pendingFolder = session_.settings().InPath();
    if (pendingFolder.isEmpty() || !QFileInfo(pendingFolder).isDir()) {
        ui.ShowError(QStringLiteral("The pending folder %1 does not exist; no batch file can be "
                                    "taken up")
                         .arg(pendingFolder));
        return false;
    }
    const QString history = PendingQueue(pendingFolder).HistoryFolder();
    if (!QFileInfo(history).isDir()) {
        if (!QDir().mkpath(history)) {
            ui.ShowError(
                QStringLiteral("The history folder %1 does not exist and cannot be created")
                    .arg(history));
            return false;
        }
        ui.AddToBackgroundLog(
            QStringLiteral("The history folder %1 did not exist and was created").arg(history));
    }
    // A probe file, not the permission bits: they do not tell what an administrator, a network
    // share or a read-only mount allows.
    const QString processed = session_.settings().OutPath();
    QTemporaryFile probe(QDir(processed).filePath(QStringLiteral("tervano-probe-XXXXXX")));
    if (processed.isEmpty() || !QFileInfo(processed).isDir() || !probe.open()) {
        ui.ShowError(QStringLiteral("The processed folder %1 does not exist or cannot be written; "
                                    "no batch is posted until the ERP's acknowledgements can be "
                                    "written there")
                         .arg(processed));
        return false;
    }
    return true;
}

void PostingRun::ProcessPendingBatches(bool reconcileMode, const QString& filePath,
                                       MatchRecorder* matchLines) {
    if (running_) {
        return; // one run at a time: a second start from inside the first does nothing
    }
    const RunningFlag flag(running_);
    reconcileMode_ = reconcileMode;
    UserInterface& ui = session_.ui();
    bool started = false;
    try {
        started = StartRun();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
    if (!started) {
        // Re-enabled at once: a stopped run leaves nothing that "Process" must wait for.
        session_.UpdatePendingCount();
        processEnabled_ = session_.pendingCount().processEnabled;
        return;
    }
    bool completed = true;
    try {
        grid_.clear();
        QList<Batch> batches;
        if (reconcileMode) {
            batches.append(Batch::AtPath(filePath));
        } else {
            const QString pendingFolder = session_.settings().InPath();
            for (const QString& fileName : PendingQueue(pendingFolder).PendingFiles()) {
                batches.append(Batch::InFolder(pendingFolder, fileName));
            }
        }
        const LinkSettings& settings = session_.settings();
        BatchPosting posting(
            BatchPostingContext{session_.stagingDatabase(), session_.myob(),
                                session_.supplierIndexes(),
                                session_.mapping().resolver(settings.UseJobNo()), ui,
                                settings.Cutover(), settings.InPath(), settings.OutPath(),
                                QDir(session_.linkFolder()).filePath(QStringLiteral("Runs")),
                                session_.modes().DebugLogMode, reconcileMode, matchLines},
            grid_);
        for (const Batch& batch : std::as_const(batches)) {
            if (posting.Post(batch) == BatchPosting::Outcome::StopRun) {
                completed = false;
                break;
            }
        }
    } catch (const BatchLoadAbandoned&) {
        completed = false; // reported by the loader already
    } catch (const LinkError& error) {
        completed = false;
        ui.ShowError(error.message());
    }
    EndRun(completed);
}

void PostingRun::EndRun(bool completed) {
    UserInterface& ui = session_.ui();
    if (!reconcileMode_ && completed) {
        if (ui.isBackground()) {
            if (session_.backgroundLog().entries().size() == 1) {
                ui.AddToBackgroundLog(QStringLiteral("No accounting batch files were processed"));
            }
            ui.AddToBackgroundLog(QStringLiteral("Processing Completed at: ") +
                                  DateText().renderDateTime(QDateTime::currentDateTime()));
        } else {
            ui.ShowInformation(QStringLiteral("Processing Completed"));
        }
    }
    session_.UpdatePendingCount();
    processEnabled_ = session_.pendingCount().processEnabled;
    try {
        session_.settings().SetLastRun();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
}

QString SilentRun(LinkSession& session, const std::function<void()>& processPendingBatches,
                  const QDateTime& closingTime) {
    UserInterface& ui = session.ui();
    try {
        session.FormShow();
        processPendingBatches();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    } catch (const std::exception& error) {
        ui.ShowError(QString::fromLocal8Bit(error.what()));
    }
    session.myob().connection().Close();
    return session.WriteBackgroundLog(closingTime.isValid() ? closingTime
                                                            : QDateTime::currentDateTime());
}

} // namespace tervano
