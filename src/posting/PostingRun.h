#pragma once

#include "posting/ProgressGrid.h"

#include <QString>

namespace tervano {

class LinkSession;

// A posting run: every batch file waiting in the pending folder, one after the other, is
// loaded into the staging database, checked against MYOB, posted module by module, validated
// and disposed of (acknowledgement file written, batch moved into the history folder).
class PostingRun {
public:
    explicit PostingRun(LinkSession& session);

    // The run over every pending batch (reconcileMode false, no file) or, for a
    // reconciliation, over the one file at filePath without writing to MYOB.
    void ProcessPendingBatches(bool reconcileMode = false, const QString& filePath = {});

    const ProgressGrid& grid() const { return grid_; }
    // Whether "Process" may be clicked: false while a run is on; after a run as the pending
    // count says.
    bool processEnabled() const { return processEnabled_; }
    bool ReconcileMode() const { return reconcileMode_; }

private:
    // Run start, steps 2 to 6; false stops the run.
    bool StartRun();
    // The stages of one batch file; false ends the whole run.
    bool RunBatch(const QString& pendingFolder, const QString& fileName);
    void EndRun(bool completed);

    LinkSession& session_;
    ProgressGrid grid_;
    bool processEnabled_ = true;
    bool reconcileMode_ = false;
};

} // namespace tervano
