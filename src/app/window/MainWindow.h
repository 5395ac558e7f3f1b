#pragma once

#include "posting/MatchRecorder.h"
#include "posting/ProgressGrid.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tervano {

class BatchInspection;
class DialogUserInterface;
class EditTable;
class LinkSession;
class MappingPage;
class PostingRun;
class ProgressGridModel;
class ReportViewer;
class RunProgressView;
class SettingsPage;
class StructurePage;
class UpdateCheckRunner;
class WindowDialogs;

// TfrmMYOBInterface: the main window. It owns none of the engine's state; it shows the
// session and the run it is given and hands every action to them.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    enum Tab { TabProcess, TabMapping, TabSetup, TabStructure };

    MainWindow(LinkSession& session, PostingRun& run, WindowDialogs& dialogs,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Lets the window repaint what a run changed whenever the run pumps events, and shows
    // the settings tab when the engine asks for it.
    void attach(DialogUserInterface& ui);

    void showSettingsTab();
    // The window's show: settings, completeness, links; runs once, just after the first show.
    void startAfterFirstShow();
    bool formShown() const { return formShown_; }

    // The handlers the buttons and actions call.
    void processPending();
    // "Preview": the pending batches checked as a run would, shown as a report; nothing posted.
    void previewPending();
    // "View report": the last run's (or preview's) report in the viewer; returns the viewer.
    ReportViewer* viewReport();
    // The viewer open now, if any.
    ReportViewer* reportViewer() const;
    void addRecord();
    void saveRecord();
    void cancelRecordEdit();
    void deleteRecord();
    // Opens the pop-up with the whole error list of a grid row; returns it (owned by the window).
    QDialog* showErrorList(int row);

    // The update check: the one-shot update timer starts its automatic check and the "Check
    // for Updates" button its check on demand. Without one, the button stays disabled.
    void setUpdateCheck(UpdateCheckRunner* runner);
    // The "Check for Updates" button.
    void checkForUpdates();
    // How Close asks a running run to stop at its next safe point.
    void setRequestStop(std::function<void()> requestStop) {
        requestStop_ = std::move(requestStop);
    }
    // The reconciliation against a MYOB export: the two buttons of the settings tab, and
    // with matchFileOnly the structure tab's "CVS-J" and "CVS-P".
    void reconcileWithExport(ReconcileKind kind, bool matchFileOnly = false);
    // The developer tools (FULLDEBUG). Each asks for what it works on; a cancelled dialog,
    // or "Save Journals" before "load Jou", does nothing.
    void validateChosenBatch();
    void loadJournals();
    void saveJournals();
    void readBatchFile();
    void fillStagingDatabase();

    QTabWidget* pageTabs() const { return pageTabs_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    StructurePage* structurePage() const { return structurePage_; }
    MappingPage* mappingPage() const { return mappingPage_; }
    QTimer& updateTimer() { return updateTimer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeProcessPage();
    QWidget* makeButtonColumn();
    QPushButton* makeActionButton(QAction* action);
    void tabChanged(int index);
    bool tabChanging(int from);
    void showButtonsForTab(int index);
    void updateTimerFired();
    bool updateCheckWaiting() const;
    void closeIfAskedDuringCheck();
    void updateRecordButtons();
    // After a record button acted on a mapping table: the grids show the table again.
    void recordActionDone();
    void refreshProcessPage();
    // Watches the pending folder and the link folder, as the settings name them now.
    void watchFolders();
    // After a change in a watched folder: what a background run or the ERP changed.
    void foldersChanged();
    // The run's pump and step hook; called on the run's thread.
    void runPumped(int position);
    void showRunProgress(const QList<ProgressRow>& rows, int position);
    void setRunning(bool running);
    // Runs work as a posting run when none runs and the update check is not waiting; false
    // when it was refused.
    bool runWhenIdle(const std::function<void()>& work);
    // The run buttons of the Process tab as the run and the pending count allow.
    void updateRunButtons(bool running);
    // The newest posting report in the link folder's reportFiles folder, or empty.
    QString newestReportFile() const;
    void addReconcileBoxes();
    // One batch file from the pending folder, or empty when the user cancelled.
    QString chooseBatchFile();
    // Runs a tool with the run controls locked; its errors go to an error dialog.
    void runTool(const std::function<void()>& tool);

    LinkSession& session_;
    PostingRun& run_;
    WindowDialogs& dialogs_;
    EditTable* currentEditTable_ = nullptr;

    QTabWidget* pageTabs_ = nullptr;
    int currentTab_ = TabProcess;
    bool revertingTab_ = false;
    QLineEdit* dteLastRun_ = nullptr;
    QLabel* pendingCountLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    RunProgressView* runProgress_ = nullptr;
    QTableView* progressGrid_ = nullptr;
    ProgressGridModel* progressModel_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    StructurePage* structurePage_ = nullptr;
    std::unique_ptr<BatchInspection> inspection_; // keeps what "load Jou" read
    bool journalsLoaded_ = false;
    MappingPage* mappingPage_ = nullptr;

    QPushButton* closeButton_ = nullptr;
    QPushButton* processButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* viewReportButton_ = nullptr;
    QPointer<ReportViewer> reportViewer_;
    QWidget* recordButtonsPanel_ = nullptr;
    QAction* addRecordAction_ = nullptr;
    QAction* saveRecordAction_ = nullptr;
    QAction* cancelEditAction_ = nullptr;
    QAction* deleteRecordAction_ = nullptr;
    QList<QPushButton*> developerButtons_;

    QFileSystemWatcher* folderWatcher_ = nullptr;
    QTimer folderSettle_; // one refresh for a burst of changes
    bool pendingFolderChanged_ = false;
    QTimer updateTimer_;
    UpdateCheckRunner* updateCheck_ = nullptr;
    bool shownOnce_ = false;
    bool formShown_ = false;
    bool closeAfterRun_ = false;
    // A run, preview, reconciliation or tool is working on its thread; the window's own
    // record of it, as the run's flag belongs to the run's thread.
    bool running_ = false;
    std::atomic<bool> rowsOnTheWay_{false};
    bool closeAfterCheck_ = false;
    std::function<void()> requestStop_;
};

} // namespace tervano
