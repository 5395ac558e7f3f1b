#include "app/window/MainWindow.h"

#include "app/UpdateCheckRunner.h"
#include "app/WorkerThread.h"

#include "app/EditState.h"
#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/window/DeveloperTools.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/ExportReconciler.h"
#include "app/window/MappingPage.h"
#include "app/window/ProcessPage.h"
#include "app/window/RecordButtons.h"
#include "app/window/SettingsPage.h"
#include "app/window/StructurePage.h"
#include "app/window/WindowDialogs.h"
#include "common/LinkError.h"
#include "platform/FileVersion.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace tervano {

namespace {
constexpr int kUpdateDelayMs = 1000;
// A run moves several files in a row; the window looks once they have settled.
constexpr int kFolderSettleMs = 300;
} // namespace

MainWindow::MainWindow(LinkSession& session, PostingRun& run, WindowDialogs& dialogs,
                       QWidget* parent)
    : QMainWindow(parent), session_(session), run_(run), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMYOBInterface"));
    setWindowTitle(QStringLiteral("Tervano - MYOB Accounting Link"));
    setMinimumSize(708, 580);
    resize(860, 620);
    recordButtons_ = makeRecordButtons();

    pageTabs_ = new QTabWidget;
    pageTabs_->setObjectName(QStringLiteral("pcMaster"));
    processPage_ = new ProcessPage(session_, run_, dialogs_, pageTabs_, TabProcess);
    connect(processPage_, &ProcessPage::processClicked, this, &MainWindow::processPending);
    connect(processPage_, &ProcessPage::previewClicked, this, &MainWindow::previewPending);
    pageTabs_->addTab(processPage_, QStringLiteral("Pr&ocess"));
    mappingPage_ = new MappingPage(session_, dialogs_);
    connect(mappingPage_, &MappingPage::edited, recordButtons_, &RecordButtons::updateState);
    connect(mappingPage_, &MappingPage::editTableChanged, this, [this] {
        if (currentTab_ == TabMapping) {
            recordButtons_->setTable(mappingPage_->currentEditTable());
        }
    });
    pageTabs_->addTab(mappingPage_, QStringLiteral("&Mapping"));
    SettingsPageOptions options;
    options.listDrivers = [this] { return session_.services().listMYOBDrivers(); };
    options.freeDriverText = session_.modes().fullDebug;
    options.linkFolder = session_.linkFolder();
    settingsPage_ = new SettingsPage(session_.settings(), dialogs_, options);
    settingsPage_->setObjectName(QStringLiteral("tsSetup"));
    connect(settingsPage_, &SettingsPage::edited, recordButtons_, &RecordButtons::updateState);
    connect(settingsPage_->checkForUpdatesButton(), &QPushButton::clicked, this,
            &MainWindow::checkForUpdates);
    pageTabs_->addTab(settingsPage_, QStringLiteral("Configuration Se&ttings"));
    const auto runTool = [this](const std::function<void()>& tool) { this->runTool(tool); };
    exportReconciler_ = new ExportReconciler(session_, run_, dialogs_, this,
                                             ReconcileSteps{
                                                 [this] { return running_; },
                                                 [this] { pageTabs_->setCurrentIndex(TabProcess); },
                                                 runTool,
                                             });
    exportReconciler_->addBoxesTo(settingsPage_->reconcileArea());
    developerTools_ = new DeveloperTools(session_, dialogs_, this, runTool);
    structurePage_ = new StructurePage(
        session_.myob().connection(), dialogs_, session_.linkFolder(),
        StructurePageActions{
            [this] { developerTools_->fillStagingDatabase(); },
            [this] { exportReconciler_->reconcileWithExport(ReconcileKind::Journals, true); },
            [this] { exportReconciler_->reconcileWithExport(ReconcileKind::Purchases, true); },
        });
    structurePage_->setObjectName(QStringLiteral("tsStructure"));
    pageTabs_->addTab(structurePage_, QStringLiteral("MYOB Structure (Temp)"));
    pageTabs_->setTabVisible(TabStructure, session_.modes().fullDebug);
    connect(pageTabs_, &QTabWidget::currentChanged, this, &MainWindow::tabChanged);

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(pageTabs_, 1);
    layout->addWidget(makeButtonColumn());
    setCentralWidget(central);

    folderWatcher_ = new QFileSystemWatcher(this);
    folderSettle_.setSingleShot(true);
    folderSettle_.setInterval(kFolderSettleMs);
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) {
                if (QDir(folder) == QDir(session_.settings().inPath())) {
                    pendingFolderChanged_ = true;
                }
                folderSettle_.start();
            });
    connect(&folderSettle_, &QTimer::timeout, this, &MainWindow::foldersChanged);

    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(kUpdateDelayMs);
    connect(&updateTimer_, &QTimer::timeout, this, &MainWindow::updateTimerFired);

    showButtonsForTab(TabProcess);
    processPage_->refresh();
}

MainWindow::~MainWindow() = default;

RecordButtons* MainWindow::makeRecordButtons() {
    const auto isSettings = [this](const EditTable& table) {
        return &table == &session_.settings();
    };
    RecordButtonHooks hooks;
    hooks.confirmSave = [this, isSettings](const EditTable& table) {
        return !isSettings(table) || settingsPage_->confirmSave();
    };
    hooks.saved = [this, isSettings](const EditTable& table) {
        if (isSettings(table)) {
            // The pending folder may be another one now.
            session_.updatePendingCount();
            settingsPage_->load();
            processPage_->refresh();
            watchFolders();
        }
    };
    hooks.cancelled = [this, isSettings](const EditTable& table) {
        if (isSettings(table)) {
            settingsPage_->load();
        }
    };
    hooks.acted = [this] {
        // The grids show the table again.
        if (currentTab_ == TabMapping) {
            mappingPage_->refresh();
        }
    };
    return new RecordButtons(this, dialogs_, std::move(hooks));
}

QWidget* MainWindow::makeButtonColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    closeButton_ = new QPushButton(QStringLiteral("&Close"));
    closeButton_->setObjectName(QStringLiteral("btnClose"));
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(closeButton_);
    for (QPushButton* button : processPage_->runButtons()) {
        layout->addWidget(button);
    }
    layout->addWidget(recordButtons_->panel());
    layout->addSpacing(12);
    for (QPushButton* button : developerTools_->buttons()) {
        layout->addWidget(button);
    }
    layout->addStretch();
    return column;
}

void MainWindow::attach(DialogUserInterface& ui) {
    ui.setParent(this);
    ui.setShowSettingsTab([this] { showSettingsTab(); });
    ui.setOnPump([this](int position) { processPage_->runPumped(position); });
    ui.setOnRunProgress(
        [this](const RunProgress& progress) { processPage_->showRunProgress(progress); });
}

void MainWindow::showSettingsTab() {
    pageTabs_->setCurrentIndex(TabSetup);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    }
    FileVersion version;
    if (readFileProductVersion(QString(), version)) {
        setWindowTitle(windowTitle() + QStringLiteral("    ") + programVersionCaption(version));
    }
    // After the window is on screen, so that its messages appear over it.
    QMetaObject::invokeMethod(this, &MainWindow::startAfterFirstShow, Qt::QueuedConnection);
}

void MainWindow::startAfterFirstShow() {
    if (formShown_) {
        return;
    }
    const bool complete = session_.startAfterFirstShow();
    settingsPage_->load();
    processPage_->refresh();
    if (complete) {
        updateTimer_.start();
    } else {
        showSettingsTab();
    }
    recordButtons_->updateState();
    watchFolders();
    formShown_ = true;
}

void MainWindow::watchFolders() {
    const QStringList watched = folderWatcher_->directories();
    if (!watched.isEmpty()) {
        folderWatcher_->removePaths(watched);
    }
    for (const QString& folder : {session_.linkFolder(), session_.settings().inPath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            folderWatcher_->addPath(folder);
        }
    }
}

void MainWindow::foldersChanged() {
    if (running_) {
        return; // the run's own end refreshes the window
    }
    const bool lookupsTaken =
        session_.refreshFromFolders(std::exchange(pendingFolderChanged_, false));
    processPage_->refresh();
    if (lookupsTaken && currentTab_ == TabMapping) {
        // New ERP codes are listed as a switch to the tab lists them, unless a row is being
        // edited: then they follow at the next switch.
        const EditTable* table = mappingPage_->currentEditTable();
        if (!table || !table->editState().editing()) {
            try {
                session_.mapping().seedCostCentreMappings();
            } catch (const LinkError& error) {
                dialogs_.error(this, error.message());
            }
        }
        mappingPage_->refresh();
    }
}

void MainWindow::setUpdateCheck(UpdateCheckRunner* runner) {
    updateCheck_ = runner;
    settingsPage_->checkForUpdatesButton()->setEnabled(runner != nullptr);
}

void MainWindow::updateTimerFired() {
    updateTimer_.stop();
    if (running_) {
        updateTimer_.start(); // the check reads the settings, which the run may be storing
        return;
    }
    if (updateCheck_) {
        updateCheck_->updateTimerFired(updateTimer_);
        closeIfAskedDuringCheck();
    }
}

void MainWindow::checkForUpdates() {
    if (updateCheck_ && !running_) {
        updateCheck_->checkForUpdates();
        closeIfAskedDuringCheck();
    }
}

void MainWindow::closeIfAskedDuringCheck() {
    if (closeAfterCheck_ && !updateCheckWaiting()) {
        closeAfterCheck_ = false;
        // Queued: the check's frames are gone by the time the window closes.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

bool MainWindow::updateCheckWaiting() const {
    return updateCheck_ && updateCheck_->isChecking();
}

void MainWindow::tabChanged(int index) {
    if (revertingTab_) {
        return;
    }
    const int from = currentTab_;
    if (from != index && !tabChanging(from)) {
        revertingTab_ = true;
        pageTabs_->setCurrentIndex(from);
        revertingTab_ = false;
        // Told after the tab is back, so the message shows over the page that needs the fix.
        session_.settings().checkSettingsComplete(session_.ui());
        return;
    }
    currentTab_ = index;
    showButtonsForTab(index);
}

bool MainWindow::tabChanging(int from) {
    if (from == TabMapping) {
        // Leaving the grids posts the row being edited; one that cannot be saved keeps the tab.
        return mappingPage_->postOpenEdit();
    }
    // Leaving the settings only with settings that allow a run; during a run they cannot
    // have been changed, and they are the run's to read.
    return from != TabSetup || running_ || session_.settings().missingItem().isEmpty();
}

void MainWindow::showButtonsForTab(int index) {
    recordButtons_->panel()->hide();
    processPage_->showRunButtons(index == TabProcess);
    recordButtons_->showAddAndDelete(index != TabSetup);
    recordButtons_->setTable(nullptr);
    if (index == TabSetup) {
        recordButtons_->setTable(&session_.settings());
        recordButtons_->panel()->show();
    } else if (index == TabMapping) {
        mappingPage_->enter();
        recordButtons_->setTable(mappingPage_->currentEditTable());
        recordButtons_->panel()->show();
    }
}

bool MainWindow::runWhenIdle(const std::function<void()>& work) {
    if (running_ || updateCheckWaiting()) {
        // The buttons are disabled during a run; a queued click still lands here. While the
        // update check waits for the site, a run would start inside its wait.
        return false;
    }
    setRunning(true);
    try {
        runOnWorkerThread(session_, work);
    } catch (...) {
        setRunning(false);
        throw;
    }
    setRunning(false);
    return true;
}

void MainWindow::processPending() {
    if (running_) {
        return;
    }
    processPage_->setPreview(false);
    if (!runWhenIdle([this] { run_.post(); })) {
        return;
    }
    settingsPage_->load();
    processPage_->refresh();
    if (closeAfterRun_) {
        close();
    }
}

void MainWindow::previewPending() {
    if (running_) {
        return;
    }
    processPage_->setPreview(true);
    if (!runWhenIdle([this] { run_.preview(); })) {
        return;
    }
    processPage_->refresh();
    if (run_.lastReport().started.isValid()) {
        processPage_->viewReport();
    }
}

void MainWindow::setRunning(bool running) {
    if (running && (currentTab_ == TabMapping || currentTab_ == TabStructure)) {
        // Their grids read the mapping tables and MYOB, which the run reopens under them.
        pageTabs_->setCurrentIndex(TabProcess);
    }
    running_ = running;
    for (const int tab : {TabMapping, TabStructure}) {
        pageTabs_->setTabEnabled(tab, !running);
    }
    processPage_->setRunning(running);
    settingsPage_->setRunning(running);
    recordButtons_->setLocked(running);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (updateCheckWaiting()) {
        // The check waits in a loop of its own inside this window's handlers: it is abandoned,
        // and the window closes as soon as the check has returned.
        closeAfterCheck_ = true;
        updateCheck_->abandon();
        event->ignore();
        return;
    }
    if (running_) {
        // Closing under a running statement would pull the connection from under it: the run
        // is asked to stop at its next safe point and the window closes when it is over.
        if (requestStop_) {
            requestStop_();
        }
        closeAfterRun_ = true;
        setWindowTitle(windowTitle().contains(QLatin1String(" - closing after the run"))
                           ? windowTitle()
                           : windowTitle() + QStringLiteral(" - closing after the run"));
        event->ignore();
        return;
    }
    session_.myob().connection().close();
    event->accept();
}

void MainWindow::runTool(const std::function<void()>& tool) {
    if (running_) {
        return;
    }
    // The tools work on the staging database, which is open only while the link folder is
    // held; a background run that holds it now keeps it until it ends.
    const LinkFolderLockHold hold(session_.runLock());
    if (!hold.held()) {
        dialogs_.error(this, session_.runLock().refusalText());
        return;
    }
    setRunning(true);
    try {
        runOnWorkerThread(session_, [this, &tool] {
            session_.openLinks();
            tool();
        });
    } catch (const LinkError& error) {
        session_.ui().hideProgress();
        dialogs_.error(this, error.message());
    }
    setRunning(false);
    processPage_->refresh();
}

} // namespace tervano
