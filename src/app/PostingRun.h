#pragma once

#include "app/PostingReport.h"
#include "app/RunReport.h"
#include "posting/PostingProgress.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace tervano {

class LinkSession;
class MatchRecorder;
class PostingDestination;
class PostingTally;
class RunMessages;
class UserInterface;

// A posting run: every batch file waiting in the pending folder, one after the other, is
// posted (see BatchPosting). The run reopens the links and checks MYOB's tax codes and the tax
// code mapping before the first batch; at its end it logs its completion, refreshes the
// pending count and stores the time of the run.
//
// Every posting run writes its report into the link folder's reportFiles folder; a preview
// composes and checks the pending batches as a run would, writes nothing anywhere and keeps
// its report for the window to show.
class PostingRun {
public:
    explicit PostingRun(LinkSession& session);

    // The posting run over every pending batch.
    void post();
    // A reconciliation of the one batch file at batchPath: composed as a posting would
    // compose it, without record tags, its lines going to matchLines; nothing is written to
    // MYOB and no file is touched.
    void reconcile(const QString& batchPath, MatchRecorder& matchLines);
    // Every pending batch checked as a posting run checks it: nothing is written to MYOB, no
    // acknowledgement is written and no file is moved. Its report is lastReport(), marked as
    // a preview.
    void preview();

    const ProgressGrid& grid() const { return grid_; }
    // Whether "Process" may be clicked: false while a run is on; after a run as the pending
    // count says.
    bool processEnabled() const { return processEnabled_; }
    bool running() const { return running_; }
    // How the last run ended and what became of its batches.
    const RunReport& report() const { return report_; }
    // The posting report of the last run or preview, and where the last run's went (empty
    // for a preview, or when it could not be written).
    const PostingReport& lastReport() const { return lastReport_; }
    const QString& lastReportPath() const { return lastReportPath_; }
    // The stop request and the lock retries of every later run.
    void setControl(RunControl control) { control_ = std::move(control); }
    // How the progress of a posting run's batches is estimated and how often it is shown.
    void setProgressOptions(PostingProgress::Options options) {
        progressOptions_ = std::move(options);
    }

private:
    enum class Kind { Posting, Reconciliation, Preview };

    void run(Kind kind, const QString& filePath, MatchRecorder* matchLines);
    // Opens the links, logs the start and checks the tax codes; false stops the run.
    bool startRun(Kind kind, UserInterface& ui);
    void endRun(Kind kind, bool completed);
    // Where the run's transactions go, by its kind.
    std::unique_ptr<PostingDestination> makeDestination(Kind kind, UserInterface& ui,
                                                        MatchRecorder* matchLines);
    // A run that could not start: why, in the words it showed, and the batches that were
    // waiting and stay pending.
    void noteWhyNotStarted(const RunMessages& messages);
    // The batches themselves; false when the run ended before the last one.
    bool postBatches(Kind kind, const QString& filePath, MatchRecorder* matchLines,
                     UserInterface& ui);
    // The report of the run just ended; written into the reportFiles folder unless a preview.
    void makeReport(bool preview, const QDateTime& started, const RunMessages& messages);
    // The folders a posting run needs before anything is posted: the pending folder, its
    // history folder (created when missing) and a processed folder that can be written.
    // reportFiles what is wrong and returns false.
    bool checkRunFolders(UserInterface& ui);

    LinkSession& session_;
    ProgressGrid grid_;
    bool processEnabled_ = true;
    bool running_ = false;
    RunReport report_;
    QString notStartedBecause_; // a reason the start gave without showing it
    PostingReport lastReport_;
    QString lastReportPath_;
    RunControl control_;
    PostingProgress::Options progressOptions_;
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
SilentRunResult silentRun(LinkSession& session, const std::function<void()>& processPendingBatches,
                          const QDateTime& closingTime = {});

} // namespace tervano
