#pragma once

#include "app/window/LastReport.h"
#include "posting/ProgressGrid.h"

#include <QList>
#include <QWidget>
#include <atomic>

class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tervano {

class LinkSession;
class PostingRun;
class ProgressGridModel;
class RunProgressView;
class WindowDialogs;
struct RunProgress;

// The Process tab: the last run and the pending count, the module bar and the batch's
// progress, the progress grid with each row's error list; and the run buttons beside the
// tabs (Process, Preview, View report), which the window places in its button column.
class ProcessPage final : public QWidget {
    Q_OBJECT
public:
    // tabs and tabIndex: where the page sits, whose tab text names the batch during a run.
    ProcessPage(LinkSession& session, PostingRun& run, WindowDialogs& dialogs, QTabWidget* tabs,
                int tabIndex);

    // Process, Preview and View report, in that order.
    QList<QPushButton*> runButtons() const;
    void showRunButtons(bool shown);

    // The last run, the pending count, the buttons and (between runs) the grid as they are now.
    void refresh();
    // A run starts or ends: the buttons go grey or come back, the bar starts over or rests.
    void setRunning(bool running);
    // A preview processes nothing: its rows carry no "Processed" marks.
    void setPreview(bool preview);
    // The run's pump; called on the run's thread as well as the window's.
    void runPumped(int position);
    void showRunProgress(const RunProgress& progress);

    // "View report": the last run's (or preview's) report in the viewer; returns the viewer.
    ReportViewer* viewReport();
    // The viewer open now, if any.
    ReportViewer* reportViewer() const { return lastReport_.viewer(); }
    // Opens the pop-up with the whole error list of a grid row; returns it (owned by the window).
    QDialog* showErrorList(int row);

Q_SIGNALS:
    void processClicked();
    void previewClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeRunButtons();
    void updateRunButtons();
    void showRows(const QList<ProgressRow>& rows, int position);

    LinkSession& session_;
    PostingRun& run_;
    LastReport lastReport_;
    QLineEdit* lastRunField_ = nullptr;
    QLabel* pendingCountLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    RunProgressView* runProgress_ = nullptr;
    QTableView* progressGrid_ = nullptr;
    ProgressGridModel* progressModel_ = nullptr;
    QPushButton* processButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* viewReportButton_ = nullptr;
    // The window's record of a run, as the run's flag belongs to the run's thread.
    bool running_ = false;
    std::atomic<bool> rowsOnTheWay_{false};
};

} // namespace tervano
