#include "app/window/MainWindow.h"

#include "app/UpdateCheckRunner.h"
#include "app/WorkerThread.h"

#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/ReportArchive.h"
#include "app/window/DialogUserInterface.h"
#include "app/window/ErrorListDelegate.h"
#include "app/window/MappingPage.h"
#include "app/window/ProgressGridModel.h"
#include "app/window/ReportViewer.h"
#include "app/window/RunProgressView.h"
#include "app/window/SettingsPage.h"
#include "app/window/StructurePage.h"
#include "app/window/WindowDialogs.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "diagnostics/BatchInspection.h"
#include "diagnostics/StandaloneValidation.h"
#include "platform/FileVersion.h"
#include "reconcile/Reconciliation.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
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

    pageTabs_ = new QTabWidget;
    pageTabs_->setObjectName(QStringLiteral("pcMaster"));
    pageTabs_->addTab(makeProcessPage(), QStringLiteral("Pr&ocess"));
    mappingPage_ = new MappingPage(session_, dialogs_);
    connect(mappingPage_, &MappingPage::edited, this, &MainWindow::updateRecordButtons);
    connect(mappingPage_, &MappingPage::editTableChanged, this, [this] {
        if (currentTab_ == TabMapping) {
            currentEditTable_ = mappingPage_->currentEditTable();
            updateRecordButtons();
        }
    });
    pageTabs_->addTab(mappingPage_, QStringLiteral("&Mapping"));
    SettingsPageOptions options;
    options.listDrivers = [this] { return session_.services().listMYOBDrivers(); };
    options.freeDriverText = session_.modes().fullDebug;
    options.linkFolder = session_.linkFolder();
    settingsPage_ = new SettingsPage(session_.settings(), dialogs_, options);
    settingsPage_->setObjectName(QStringLiteral("tsSetup"));
    connect(settingsPage_, &SettingsPage::edited, this, &MainWindow::updateRecordButtons);
    connect(settingsPage_->checkForUpdatesButton(), &QPushButton::clicked, this,
            &MainWindow::checkForUpdates);
    pageTabs_->addTab(settingsPage_, QStringLiteral("Configuration Se&ttings"));
    addReconcileBoxes();
    inspection_ = std::make_unique<BatchInspection>(session_.stagingDatabase(), session_.ui(),
                                                    session_.linkFolder());
    structurePage_ =
        new StructurePage(session_.myob().connection(), dialogs_, session_.linkFolder(),
                          StructurePageActions{
                              [this] { fillStagingDatabase(); },
                              [this] { reconcileWithExport(ReconcileKind::Journals, true); },
                              [this] { reconcileWithExport(ReconcileKind::Purchases, true); },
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
    refreshProcessPage();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::makeProcessPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsProcess"));
    dteLastRun_ = new QLineEdit;
    dteLastRun_->setObjectName(QStringLiteral("dteLastRun"));
    dteLastRun_->setReadOnly(true);
    dteLastRun_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 PM")) + 16);
    dteLastRun_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pendingCountLabel_ = new QLabel(QStringLiteral("There are [] files waiting to be processed"));
    pendingCountLabel_->setObjectName(QStringLiteral("lblCount"));
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Last Run")));
    strip->addWidget(dteLastRun_);
    strip->addSpacing(12);
    strip->addWidget(pendingCountLabel_, 1);

    progressModel_ = new ProgressGridModel(run_.grid(), this);
    progressGrid_ = new QTableView;
    progressGrid_->setObjectName(QStringLiteral("gridProgress"));
    progressGrid_->setModel(progressModel_);
    progressGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progressGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    progressGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    progressGrid_->setWordWrap(false);
    progressGrid_->verticalHeader()->hide();
    progressGrid_->horizontalHeader()->setStretchLastSection(true);
    progressGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    progressGrid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    for (int column = 0; column < ProgressColumnCount; ++column) {
        // Never narrower than the caption, whatever the font.
        const int caption = progressGrid_->horizontalHeader()->sectionSizeHint(column);
        progressGrid_->setColumnWidth(column,
                                      std::max(ProgressGridModel::defaultWidth(column), caption));
        progressGrid_->setColumnHidden(column, !ProgressGridModel::shownByDefault(column));
    }
    // Tab goes on to the buttons; Enter or F2 opens the row's error list.
    progressGrid_->setTabKeyNavigation(false);
    progressGrid_->installEventFilter(this);
    auto* errorList = new ErrorListDelegate(progressGrid_);
    progressGrid_->setItemDelegateForColumn(ColumnErrorList, errorList);
    connect(errorList, &ErrorListDelegate::popupRequested, this,
            [this](const QModelIndex& index) { showErrorList(index.row()); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(strip);
    runProgress_ = new RunProgressView(pageTabs_, TabProcess, this);
    auto* progressStrip = new QHBoxLayout;
    progressStrip->addWidget(progressBar_, 1);
    progressStrip->addWidget(runProgress_->label(), 1);
    layout->addLayout(progressStrip);
    layout->addWidget(progressGrid_, 1);
    return page;
}

QPushButton* MainWindow::makeActionButton(QAction* action) {
    auto* button = new QPushButton(action->text());
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
    button->setToolTip(action->toolTip());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    auto sync = [button, action] {
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    connect(action, &QAction::changed, button, sync);
    sync();
    return button;
}

QWidget* MainWindow::makeButtonColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    closeButton_ = new QPushButton(QStringLiteral("&Close"));
    closeButton_->setObjectName(QStringLiteral("btnClose"));
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    processButton_ = new QPushButton(QStringLiteral("&Process"));
    processButton_->setObjectName(QStringLiteral("btnProcess"));
    connect(processButton_, &QPushButton::clicked, this, &MainWindow::processPending);
    previewButton_ = new QPushButton(QStringLiteral("Pre&view"));
    previewButton_->setObjectName(QStringLiteral("btnPreview"));
    previewButton_->setToolTip(
        QStringLiteral("Check the pending batches as a run would, without posting anything"));
    connect(previewButton_, &QPushButton::clicked, this, &MainWindow::previewPending);
    viewReportButton_ = new QPushButton(QStringLiteral("View &report"));
    viewReportButton_->setObjectName(QStringLiteral("btnViewReport"));
    viewReportButton_->setToolTip(QStringLiteral("The report of the last run"));
    connect(viewReportButton_, &QPushButton::clicked, this, [this] { viewReport(); });
    layout->addWidget(closeButton_);
    layout->addWidget(processButton_);
    layout->addWidget(previewButton_);
    layout->addWidget(viewReportButton_);

    auto makeAction = [this](const QString& name, const QString& text, const QKeySequence& key,
                             void (MainWindow::*handler)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
            action->setToolTip(QString(text).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                               key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        }
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    addRecordAction_ =
        makeAction(QStringLiteral("acAdd"), QStringLiteral("&Add"), {}, &MainWindow::addRecord);
    saveRecordAction_ = makeAction(QStringLiteral("acSave"), QStringLiteral("&Save"),
                                   QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::saveRecord);
    cancelEditAction_ = makeAction(QStringLiteral("acCancel"), QStringLiteral("Canc&el"),
                                   QKeySequence(Qt::Key_Escape), &MainWindow::cancelRecordEdit);
    deleteRecordAction_ = makeAction(QStringLiteral("acDelete"), QStringLiteral("&Delete"), {},
                                     &MainWindow::deleteRecord);
    recordButtonsPanel_ = new QWidget;
    recordButtonsPanel_->setObjectName(QStringLiteral("pnlDBButtons"));
    auto* panel = new QVBoxLayout(recordButtonsPanel_);
    panel->setContentsMargins(0, 12, 0, 0);
    for (QAction* action :
         {addRecordAction_, saveRecordAction_, cancelEditAction_, deleteRecordAction_}) {
        panel->addWidget(makeActionButton(action));
    }
    layout->addWidget(recordButtonsPanel_);

    const struct {
        const char* name;
        const char* text;
        void (MainWindow::*handler)();
    } developer[] = {
        {"btnSAValid", "Run Valid", &MainWindow::validateChosenBatch},
        {"btnJournalsLoad", "load Jou", &MainWindow::loadJournals},
        {"btnSaveJournals", "Save Journals", &MainWindow::saveJournals},
        {"btnReadBatch", "Read Batch", &MainWindow::readBatchFile},
    };
    layout->addSpacing(12);
    for (const auto& [name, text, handler] : developer) {
        auto* button = new QPushButton(QString::fromLatin1(text));
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
        button->setVisible(session_.modes().fullDebug);
        developerButtons_.append(button);
        layout->addWidget(button);
    }
    layout->addStretch();
    return column;
}

void MainWindow::attach(DialogUserInterface& ui) {
    ui.setParent(this);
    ui.setShowSettingsTab([this] { showSettingsTab(); });
    ui.setOnPump([this](int position) { runPumped(position); });
    ui.setOnRunProgress([this](const RunProgress& progress) { runProgress_->show(progress); });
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
    refreshProcessPage();
    if (complete) {
        updateTimer_.start();
    } else {
        showSettingsTab();
    }
    updateRecordButtons();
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
    refreshProcessPage();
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
    recordButtonsPanel_->hide();
    processButton_->setVisible(index == TabProcess);
    previewButton_->setVisible(index == TabProcess);
    viewReportButton_->setVisible(index == TabProcess);
    addRecordAction_->setVisible(index != TabSetup);
    deleteRecordAction_->setVisible(index != TabSetup);
    currentEditTable_ = nullptr;
    if (index == TabSetup) {
        currentEditTable_ = &session_.settings();
        recordButtonsPanel_->show();
    } else if (index == TabMapping) {
        mappingPage_->enter();
        currentEditTable_ = mappingPage_->currentEditTable();
        recordButtonsPanel_->show();
    }
    updateRecordButtons();
}

void MainWindow::recordActionDone() {
    if (currentTab_ == TabMapping) {
        mappingPage_->refresh();
    }
    updateRecordButtons();
}

void MainWindow::updateRecordButtons() {
    // Nothing may change the settings or reopen the links under a running statement.
    if (!currentEditTable_ || running_) {
        for (QAction* action :
             {addRecordAction_, saveRecordAction_, cancelEditAction_, deleteRecordAction_}) {
            action->setEnabled(false);
        }
        return;
    }
    const RecordButtonStates states =
        currentEditTable_->editState().buttons(currentEditTable_->recordCount());
    addRecordAction_->setEnabled(states.add);
    saveRecordAction_->setEnabled(states.save);
    cancelEditAction_->setEnabled(states.cancel);
    deleteRecordAction_->setEnabled(states.del);
}

void MainWindow::addRecord() {
    if (currentEditTable_ && !running_ && currentEditTable_->editState().buttons(0).add) {
        try {
            currentEditTable_->append();
        } catch (const LinkError& error) {
            dialogs_.error(this, error.message());
        }
        recordActionDone();
    }
}

void MainWindow::saveRecord() {
    if (!currentEditTable_ || running_ || !currentEditTable_->editState().editing()) {
        return;
    }
    if (currentEditTable_ == &session_.settings() && !settingsPage_->confirmSave()) {
        return;
    }
    try {
        currentEditTable_->post();
    } catch (const LinkError& error) {
        dialogs_.error(this, error.message());
    }
    if (currentEditTable_ == &session_.settings()) {
        // The pending folder may be another one now.
        session_.updatePendingCount();
        settingsPage_->load();
        refreshProcessPage();
        watchFolders();
    }
    recordActionDone();
}

void MainWindow::cancelRecordEdit() {
    if (!currentEditTable_ || running_ || !currentEditTable_->editState().editing()) {
        return;
    }
    currentEditTable_->cancel();
    if (currentEditTable_ == &session_.settings()) {
        settingsPage_->load();
    }
    recordActionDone();
}

void MainWindow::deleteRecord() {
    if (!currentEditTable_ || running_ ||
        !currentEditTable_->editState().buttons(currentEditTable_->recordCount()).del) {
        return;
    }
    if (dialogs_.question(this, QStringLiteral("Are you sure you wish to delete this Record?"))) {
        try {
            currentEditTable_->deleteCurrent();
        } catch (const LinkError& error) {
            dialogs_.error(this, error.message());
        }
    }
    recordActionDone();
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
    progressModel_->setPreview(false);
    if (!runWhenIdle([this] { run_.post(); })) {
        return;
    }
    settingsPage_->load();
    refreshProcessPage();
    if (closeAfterRun_) {
        close();
    }
}

void MainWindow::previewPending() {
    if (running_) {
        return;
    }
    progressModel_->setPreview(true);
    if (!runWhenIdle([this] { run_.preview(); })) {
        return;
    }
    refreshProcessPage();
    if (run_.lastReport().started.isValid()) {
        viewReport();
    }
}

ReportViewer* MainWindow::reportViewer() const {
    return reportViewer_.data();
}

QString MainWindow::newestReportFile() const {
    const QString folder = QDir(session_.linkFolder()).filePath(QStringLiteral("Reports"));
    const QStringList reports = ReportArchive(folder).reportFiles();
    return reports.isEmpty() ? QString() : QDir(folder).filePath(reports.last());
}

ReportViewer* MainWindow::viewReport() {
    const PostingReport& report = run_.lastReport();
    const QString newest = newestReportFile();
    // This session's last run or preview, unless a report was written after it (a background
    // run, or this session's own run, whose file is the same report).
    const bool shownFromMemory =
        report.started.isValid() &&
        (newest.isEmpty() ||
         (newest != run_.lastReportPath() && QFileInfo(newest).lastModified() <= report.ended));
    QString title;
    QString html;
    QString pdfName;
    QByteArray csv;
    if (shownFromMemory) {
        title =
            report.preview ? QStringLiteral("Posting preview") : QStringLiteral("Posting report");
        html = postingReportHtml(report);
        csv = ReportArchive::csvFileBytes(postingReportCsv(report));
        pdfName = (report.preview ? QStringLiteral("PostingPreview_")
                                  : QStringLiteral("PostingReport_")) +
                  report.started.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    } else if (!newest.isEmpty()) {
        QFile file(newest);
        if (!file.open(QIODevice::ReadOnly)) {
            dialogs_.error(this, QStringLiteral("The report %1 cannot be read: %2")
                                     .arg(QDir::toNativeSeparators(newest), file.errorString()));
            return nullptr;
        }
        title = QStringLiteral("Posting report - ") + QDir::toNativeSeparators(newest);
        html = QString::fromUtf8(file.readAll());
        pdfName = QFileInfo(newest).completeBaseName();
        // A report kept from before its figures were written beside it has none.
        QFile figures(ReportArchive::csvBeside(newest));
        if (figures.open(QIODevice::ReadOnly)) {
            csv = figures.readAll();
        }
    } else {
        return nullptr;
    }
    if (reportViewer_) {
        reportViewer_->close();
    }
    reportViewer_ = new ReportViewer(title, html, dialogs_, this);
    reportViewer_->setPdfName(pdfName + QStringLiteral(".pdf"));
    reportViewer_->setCsv(csv, pdfName + QStringLiteral(".csv"));
    reportViewer_->setAttribute(Qt::WA_DeleteOnClose);
    reportViewer_->show();
    return reportViewer_;
}

void MainWindow::updateRunButtons(bool running) {
    const bool idle = !running;
    processButton_->setEnabled(idle && session_.pendingCount().processEnabled);
    previewButton_->setEnabled(idle && session_.pendingCount().processEnabled);
    viewReportButton_->setEnabled(
        idle && (run_.lastReport().started.isValid() || !newestReportFile().isEmpty()));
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
    updateRunButtons(running);
    settingsPage_->setRunning(running);
    if (running) {
        progressBar_->setRange(0, 1);
        progressBar_->setValue(0);
        runProgress_->runStarted();
    } else {
        runProgress_->runEnded();
        progressBar_->setRange(0, 1);
        progressBar_->setValue(run_.grid().rowCount() > 0 ? 1 : 0);
    }
    updateRecordButtons();
}

void MainWindow::runPumped(int position) {
    if (QThread::currentThread() != thread()) {
        // On the run's thread, where the rows are written: a copy goes to the window, one at
        // a time, so that a fast run does not queue more than the window can show.
        if (!rowsOnTheWay_.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, rows = run_.grid().rows(), position] {
                    rowsOnTheWay_ = false;
                    showRunProgress(rows, position);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    showRunProgress(run_.grid().rows(), position);
    if (running_) {
        refreshProcessPage();
    }
}

void MainWindow::showRunProgress(const QList<ProgressRow>& rows, int position) {
    progressModel_->show(rows);
    // The module being posted: begun, not yet done.
    for (const ProgressRow& row : rows) {
        if (row.progressMaximum >= 0 && !row.processed) {
            progressBar_->setRange(0, std::max(row.progressMaximum, 1));
            if (position >= 0) {
                progressBar_->setValue(std::min(position, progressBar_->maximum()));
            }
            break;
        }
    }
}

void MainWindow::refreshProcessPage() {
    const QDateTime lastRun = session_.settings().lastRun();
    dteLastRun_->setText(lastRun.isValid() ? DateText().renderDateTime(lastRun) : QString());
    const QString label = session_.pendingCount().label;
    if (!label.isEmpty()) {
        pendingCountLabel_->setText(label);
    }
    updateRunButtons(running_);
    if (!running_) {
        progressModel_->refresh(); // during a run the rows come as copies from its thread
    }
}

QDialog* MainWindow::showErrorList(int row) {
    // The rows shown, not the run's: during a run those belong to the run's thread.
    const QList<ProgressRow>& rows = progressModel_->rows();
    if (row < 0 || row >= rows.size()) {
        return nullptr;
    }
    const ProgressRow& progressRow = rows.at(row);
    auto* popup = new ErrorListPopup(QStringLiteral("Error List - ") + progressRow.module,
                                     progressRow.errorList, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->show();
    return popup;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == progressGrid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = progressGrid_->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
            current.isValid()) {
            showErrorList(current.row());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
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

void MainWindow::addReconcileBoxes() {
    const struct {
        const char* box;
        const char* button;
        const char* text;
        const char* note;
        ReconcileKind kind;
    } boxes[] = {
        {"Reconcile a batch by matching to MYOB journal export file (GL Journals)",
         "btnCreateMatch", "Reconcile batch to MYOB e&xport file",
         "Note: MYOB Export file must include Date,Memo in that order (CSV format and set first "
         "record as Header record)",
         ReconcileKind::Journals},
        {"Reconcile a batch by matching to MYOB Service Purchases export file (Purchase Bills)",
         "btnMatchPO", "Reconcile batch to MYOB export &file",
         "Note: MYOB Export file must include Purchase No.,Date in that order (CSV format and "
         "set first record as Header record)",
         ReconcileKind::Purchases},
    };
    for (const auto& entry : boxes) {
        auto* box = new QGroupBox(QString::fromLatin1(entry.box));
        auto* button = new QPushButton(QString::fromLatin1(entry.text));
        button->setObjectName(QString::fromLatin1(entry.button));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const ReconcileKind kind = entry.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { reconcileWithExport(kind); });
        auto* note = new QLabel(QString::fromLatin1(entry.note));
        note->setWordWrap(true);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(button);
        layout->addWidget(note);
        settingsPage_->reconcileArea()->addWidget(box);
    }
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
    refreshProcessPage();
}

void MainWindow::reconcileWithExport(ReconcileKind kind, bool matchFileOnly) {
    if (running_) {
        return;
    }
    ReconcileRequest request;
    request.kind = kind;
    request.matchFileOnly = matchFileOnly;
    request.batchFiles = dialogs_.chooseOpenFiles(
        this, QStringLiteral("Open"), session_.settings().inPath(),
        QStringLiteral("Tervano Batch Files (*.dat);;All Files (*)"), QString(), true);
    if (request.batchFiles.isEmpty()) {
        return;
    }
    pageTabs_->setCurrentIndex(TabProcess);
    const QStringList exportFile = dialogs_.chooseOpenFiles(
        this, QStringLiteral("Open MYOB Export File"),
        QFileInfo(session_.settings().companyFile()).absolutePath(),
        QStringLiteral("Comma Separated File (*.csv);;Text Files (*.txt);;All Files (*)"),
        QStringLiteral("Text Files (*.txt)"), false);
    if (exportFile.isEmpty()) {
        return;
    }
    request.exportFile = exportFile.first();
    runTool([this, &request] {
        Reconciliation reconciliation(
            session_.ui(), session_.linkFolder(),
            [this](const QString& batchPath, MatchRecorder& recorder) {
                run_.reconcile(batchPath, recorder);
            },
            [this](const QString& path) {
                // Asked on the run's thread; the desktop is the window's to talk to.
                QMetaObject::invokeMethod(
                    this, [this, path] { dialogs_.openDocument(path); }, Qt::QueuedConnection);
            });
        reconciliation.run(request);
    });
}

QString MainWindow::chooseBatchFile() {
    const QStringList chosen =
        dialogs_.chooseOpenFiles(this, QStringLiteral("Open"), session_.settings().inPath(),
                                 QStringLiteral("*.dat (*.dat)"), QString(), false);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void MainWindow::validateChosenBatch() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    runTool([this, &path] {
        const LinkSettings& settings = session_.settings();
        validateBatchFile(
            path, session_.stagingDatabase(), session_.myob(), session_.supplierIndexes(),
            session_.mapping().resolver(settings.useJobNo()), settings.cutover(), session_.ui());
    });
}

void MainWindow::loadJournals() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    runTool([this, &path] {
        inspection_->loadJournals(path, session_.myob().connection());
        journalsLoaded_ = true;
    });
}

void MainWindow::saveJournals() {
    if (!journalsLoaded_) {
        return; // nothing read yet: no empty lists are written over earlier files
    }
    runTool([this] { inspection_->saveJournals(); });
}

void MainWindow::readBatchFile() {
    const QString path = chooseBatchFile();
    if (path.isEmpty()) {
        return;
    }
    runTool([this, &path] { inspection_->readBatch(path); });
}

void MainWindow::fillStagingDatabase() {
    runTool([this] { inspection_->fillTempDb(session_.settings().inPath()); });
}

} // namespace tervano
