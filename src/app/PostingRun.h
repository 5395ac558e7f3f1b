#pragma once

#include "app/RunReport.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tervano {

class LinkSession;
class MatchRecorder;

// A posting run: every batch file waiting in the pending folder, one after the other, is
// posted (see BatchPosting). The run reopens the links and checks MYOB's tax codes and the tax
// code mapping before the first batch; at its end it logs its completion, refreshes the
// pending count and stores the time of the run.
class PostingRun {
public:
    explicit PostingRun(LinkSession& session);

    // The run over every pending batch (reconcileMode false, no file) or, for a
    // reconciliation, over the one file at filePath without writing to MYOB, its composed
    // lines going to matchLines.
    void ProcessPendingBatches(bool reconcileMode = false, const QString& filePath = {},
                               MatchRecorder* matchLines = nullptr);

    const ProgressGrid& grid() const { return grid_; }
    // Whether "Process" may be clicked: false while a run is on; after a run as the pending
    // count says.
    bool processEnabled() const { return processEnabled_; }
    bool running() const { return running_; }
    bool ReconcileMode() const { return reconcileMode_; }
    // How the last run ended and what became of its batches.
    const RunReport& report() const { return report_; }
    // The stop request and the lock retries of every later run.
    void setControl(RunControl control) { control_ = std::move(control); }

private:
    // Opens the links, logs the start and checks the tax codes; false stops the run.
    bool StartRun();
    void EndRun(bool completed);
    // The batches themselves; false when the run ended before the last one.
    bool PostBatches(bool reconcileMode, const QString& filePath, MatchRecorder* matchLines);
    // The folders a posting run needs before anything is posted: the pending folder, its
    // history folder (created when missing) and a processed folder that can be written.
    // Reports what is wrong and returns false.
    bool CheckRunFolders();

    LinkSession& session_;
    ProgressGrid grid_;
    bool processEnabled_ = true;
    bool running_ = false;
    bool reconcileMode_ = false;
    RunReport report_;
    RunControl control_;
};

struct SilentRunResult {
    QString logFile;           // empty when none could be written
    bool refused = false;      // another run held the link folder; nothing was done
    bool errorEscaped = false; // an error escaped the run
    QString error;             // its text
};

// The silent run of background mode: the window's show without a window, one posting run over
// every pending batch, then the close, which writes the background log. The link folder is
// held from before the show to the close, so that a second program opens nothing of it. An
// error that escapes is logged and the program still ends.
SilentRunResult SilentRun(LinkSession& session, const std::function<void()>& processPendingBatches,
                          const QDateTime& closingTime = {});

} // namespace tervano
