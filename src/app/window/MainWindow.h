#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>

class QFileSystemWatcher;
class QPushButton;
class QTabWidget;

namespace tervano {

class DeveloperTools;
class DialogUserInterface;
class ExportReconciler;
class LinkSession;
class MappingPage;
class PostingRun;
class ProcessPage;
class RecordButtons;
class SettingsPage;
class StructurePage;
class UpdateCheckRunner;
class WindowDialogs;

// TfrmMYOBInterface: the main window. It owns none of the engine's state; it shows the
// session and the run it is given and hands every action to them. Its own part is the frame:
// the tabs, the first show and the close, the watched folders, the update check, and whether
// a run is working; the pages and the buttons beside them do the rest.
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

    // "Process": the pending batches posted.
    void processPending();
    // "Preview": the pending batches checked as a run would, shown as a report; nothing posted.
    void previewPending();

    // The update check: the one-shot update timer starts its automatic check and the "Check
    // for Updates" button its check on demand. Without one, the button stays disabled.
    void setUpdateCheck(UpdateCheckRunner* runner);
    // The "Check for Updates" button.
    void checkForUpdates();
    // How Close asks a running run to stop at its next safe point.
    void setRequestStop(std::function<void()> requestStop) {
        requestStop_ = std::move(requestStop);
    }

    QTabWidget* pageTabs() const { return pageTabs_; }
    ProcessPage* processPage() const { return processPage_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    StructurePage* structurePage() const { return structurePage_; }
    MappingPage* mappingPage() const { return mappingPage_; }
    RecordButtons* recordButtons() const { return recordButtons_; }
    QTimer& updateTimer() { return updateTimer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    RecordButtons* makeRecordButtons();
    QWidget* makeButtonColumn();
    void tabChanged(int index);
    bool tabChanging(int from);
    void showButtonsForTab(int index);
    void updateTimerFired();
    bool updateCheckWaiting() const;
    void closeIfAskedDuringCheck();
    // Watches the pending folder and the link folder, as the settings name them now.
    void watchFolders();
    // After a change in a watched folder: what a background run or the ERP changed.
    void foldersChanged();
    void setRunning(bool running);
    // Runs work as a posting run when none runs and the update check is not waiting; false
    // when it was refused.
    bool runWhenIdle(const std::function<void()>& work);
    // Runs a tool with the run controls locked; its errors go to an error dialog.
    void runTool(const std::function<void()>& tool);

    LinkSession& session_;
    PostingRun& run_;
    WindowDialogs& dialogs_;

    QTabWidget* pageTabs_ = nullptr;
    int currentTab_ = TabProcess;
    bool revertingTab_ = false;
    ProcessPage* processPage_ = nullptr;
    MappingPage* mappingPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    StructurePage* structurePage_ = nullptr;
    RecordButtons* recordButtons_ = nullptr;
    ExportReconciler* exportReconciler_ = nullptr;
    DeveloperTools* developerTools_ = nullptr;
    QPushButton* closeButton_ = nullptr;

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
    bool closeAfterCheck_ = false;
    std::function<void()> requestStop_;
};

} // namespace tervano
