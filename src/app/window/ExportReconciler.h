#pragma once

#include "posting/MatchRecorder.h"

#include <QObject>
#include <functional>

class QVBoxLayout;
class QWidget;

namespace tervano {

class LinkSession;
class PostingRun;
class WindowDialogs;

// What the reconciliation asks of the window: whether a run is working, the Process tab
// shown, and a tool run with the run controls locked.
struct ReconcileSteps {
    std::function<bool()> running;
    std::function<void()> showProcessTab;
    std::function<void(const std::function<void()>& tool)> runTool;
};

// The reconciliation of batches against a MYOB export: the settings tab's two boxes, and the
// match files alone for the structure tab's buttons.
class ExportReconciler final : public QObject {
public:
    // Dialogs show over window, which the reconciler's lifetime follows.
    ExportReconciler(LinkSession& session, PostingRun& run, WindowDialogs& dialogs, QWidget* window,
                     ReconcileSteps steps);

    // The two boxes, each with its button and the note on the export it needs.
    void addBoxesTo(QVBoxLayout* area);
    // Asks for the batches and the export file, then reconciles them; with matchFileOnly
    // only the match files are written.
    void reconcileWithExport(ReconcileKind kind, bool matchFileOnly = false);

private:
    LinkSession& session_;
    PostingRun& run_;
    WindowDialogs& dialogs_;
    QWidget* window_;
    ReconcileSteps steps_;
};

} // namespace tervano
