/*
 * Builds the Process tab: a strip with the last run time and the pending-file label, the module
 * bar beside the run's batch label, and a progress grid over the run's rows, plus the Process,
 * Preview and View report buttons. refresh and setRunning keep the buttons, fields and bar in step
 * with the session and with running_. During a run, runPumped is called on the run's thread; it
 * queues a copy of the grid's rows to the window's thread, where showRows hands the copy to the
 * model and moves the bar. Between runs the model reads the run's grid directly.
 */
#include "app/window/ProcessPage.h"

#include "app/LinkSession.h"
#include "app/PostingRun.h"
#include "app/window/ErrorListDelegate.h"
#include "app/window/ProgressGridModel.h"
#include "app/window/RunProgressView.h"
#include "common/DateText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace tervano {

ProcessPage::ProcessPage(LinkSession& session, PostingRun& run, WindowDialogs& dialogs,
                         QTabWidget* tabs, int tabIndex)
    : session_(session), run_(run), lastReport_(session, run, dialogs) {
    setObjectName(QStringLiteral("tsProcess"));
    lastRunField_ = new QLineEdit;
    lastRunField_->setObjectName(QStringLiteral("dteLastRun"));
    lastRunField_->setReadOnly(true);
    // Wide enough for a sample date-time text in the current font plus 16 pixels, so the
    // fixed-size field does not clip the rendered time.
    lastRunField_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 PM")) + 16);
    lastRunField_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The bracketed placeholder stays until refresh finds a non-empty label in the session's
    // pending count.
    pendingCountLabel_ = new QLabel(QStringLiteral("There are [] files waiting to be processed"));
    pendingCountLabel_->setObjectName(QStringLiteral("lblCount"));
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    // A range of 0..1 at value 0 shows an empty bar before any run; showRows sets the real range
    // once a module reports its maximum.
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Last Run")));
    strip->addWidget(lastRunField_);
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
    // Each column takes the larger of the model's default width and the header's size hint;
    // columns not shown by default are still given a width.
    for (int column = 0; column < ProgressColumnCount; ++column) {
        // Never narrower than the caption, whatever the font.
        const int caption = progressGrid_->horizontalHeader()->sectionSizeHint(column);
        progressGrid_->setColumnWidth(column,
                                      std::max(ProgressGridModel::defaultWidth(column), caption));
        progressGrid_->setColumnHidden(column, !ProgressGridModel::shownByDefault(column));
    }
    // Tab goes on to the buttons; Enter or F2 opens the row's error list.
    progressGrid_->setTabKeyNavigation(false);
    // The filter takes Enter, Return and F2 on the grid (see eventFilter).
    progressGrid_->installEventFilter(this);
    // The delegate is parented to the grid; its popupRequested opens the same pop-up as the keys.
    auto* errorList = new ErrorListDelegate(progressGrid_);
    progressGrid_->setItemDelegateForColumn(ColumnErrorList, errorList);
    connect(errorList, &ErrorListDelegate::popupRequested, this,
            [this](const QModelIndex& index) { showErrorList(index.row()); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    // The run label shares its strip with the bar, each with equal stretch.
    runProgress_ = new RunProgressView(tabs, tabIndex, this);
    auto* progressStrip = new QHBoxLayout;
    progressStrip->addWidget(progressBar_, 1);
    progressStrip->addWidget(runProgress_->label(), 1);
    layout->addLayout(progressStrip);
    layout->addWidget(progressGrid_, 1);

    // The buttons are created without a parent and are not added to this page's layout; runButtons
    // hands them out.
    makeRunButtons();
}

void ProcessPage::makeRunButtons() {
    processButton_ = new QPushButton(QStringLiteral("&Process"));
    processButton_->setObjectName(QStringLiteral("btnProcess"));
    connect(processButton_, &QPushButton::clicked, this, &ProcessPage::processClicked);
    previewButton_ = new QPushButton(QStringLiteral("Pre&view"));
    previewButton_->setObjectName(QStringLiteral("btnPreview"));
    previewButton_->setToolTip(
        QStringLiteral("Check the pending batches as a run would, without posting anything"));
    connect(previewButton_, &QPushButton::clicked, this, &ProcessPage::previewClicked);
    viewReportButton_ = new QPushButton(QStringLiteral("View &report"));
    viewReportButton_->setObjectName(QStringLiteral("btnViewReport"));
    viewReportButton_->setToolTip(QStringLiteral("The report of the last run"));
    connect(viewReportButton_, &QPushButton::clicked, this, [this] { viewReport(); });
}

QList<QPushButton*> ProcessPage::runButtons() const {
    return {processButton_, previewButton_, viewReportButton_};
}

void ProcessPage::showRunButtons(bool shown) {
    for (QPushButton* button : runButtons()) {
        button->setVisible(shown);
    }
}

// Process and Preview need the session's pending count to allow processing, View report needs an
// available report, and all three are off while running_ is set. With running_ false,
// processEnabled true and no report, only Process and Preview are enabled.
void ProcessPage::updateRunButtons() {
    const bool idle = !running_;
    processButton_->setEnabled(idle && session_.pendingCount().processEnabled);
    previewButton_->setEnabled(idle && session_.pendingCount().processEnabled);
    viewReportButton_->setEnabled(idle && lastReport_.available());
}

void ProcessPage::refresh() {
    const QDateTime lastRun = session_.settings().lastRun();
    // An invalid date-time leaves the field blank rather than being rendered.
    lastRunField_->setText(lastRun.isValid() ? DateText().renderDateTime(lastRun) : QString());
    const QString label = session_.pendingCount().label;
    // An empty label keeps whatever text the label already shows.
    if (!label.isEmpty()) {
        pendingCountLabel_->setText(label);
    }
    updateRunButtons();
    if (!running_) {
        progressModel_->refresh(); // during a run the rows come as copies from its thread
    }
}

void ProcessPage::setRunning(bool running) {
    // The flag is set before the buttons are updated, so they go grey at once when a run starts.
    running_ = running;
    updateRunButtons();
    if (running) {
        progressBar_->setRange(0, 1);
        progressBar_->setValue(0);
        runProgress_->runStarted();
    } else {
        runProgress_->runEnded();
        // At the end the bar rests full if the grid holds any rows and empty if not: with 3 rows
        // the range is 0..1 and the value is 1.
        progressBar_->setRange(0, 1);
        progressBar_->setValue(run_.grid().rowCount() > 0 ? 1 : 0);
    }
}

void ProcessPage::setPreview(bool preview) {
    progressModel_->setPreview(preview);
}

// position is the bar value for the module under way; a negative value leaves the bar's value as
// it is.
void ProcessPage::runPumped(int position) {
    if (QThread::currentThread() != thread()) {
        // On the run's thread, where the rows are written: a copy goes to the window, one at
        // a time, so that a fast run does not queue more than the window can show.
        if (!rowsOnTheWay_.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, rows = run_.grid().rows(), position] {
                    // Cleared on the window's thread as the copy arrives, so the next pump may
                    // queue a fresh one.
                    rowsOnTheWay_ = false;
                    showRows(rows, position);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // On the window's own thread the grid is read directly; the labels and buttons are refreshed
    // only while a run is on.
    showRows(run_.grid().rows(), position);
    if (running_) {
        refresh();
    }
}

void ProcessPage::showRows(const QList<ProgressRow>& rows, int position) {
    progressModel_->show(rows);
    // The module being posted: begun, not yet done.
    for (const ProgressRow& row : rows) {
        // The first row with a maximum of 0 or more and not yet processed sets the bar. The range
        // is at least 1, and the position is clamped to it: a maximum of 0 and a position of 5
        // give range 0..1 and value 1. If no row qualifies, the bar is left untouched.
        if (row.progressMaximum >= 0 && !row.processed) {
            progressBar_->setRange(0, std::max(row.progressMaximum, 1));
            if (position >= 0) {
                progressBar_->setValue(std::min(position, progressBar_->maximum()));
            }
            break;
        }
    }
}

void ProcessPage::showRunProgress(const RunProgress& progress) {
    runProgress_->show(progress);
}

ReportViewer* ProcessPage::viewReport() {
    return lastReport_.view(window());
}

QDialog* ProcessPage::showErrorList(int row) {
    // The rows shown, not the run's: during a run those belong to the run's thread.
    const QList<ProgressRow>& rows = progressModel_->rows();
    // An out-of-range row opens nothing and gives null.
    if (row < 0 || row >= rows.size()) {
        return nullptr;
    }
    const ProgressRow& progressRow = rows.at(row);
    auto* popup = new ErrorListPopup(QStringLiteral("Error List - ") + progressRow.module,
                                     progressRow.errorList, window());
    // The pop-up is parented to the window and deletes itself on close, so the returned pointer is
    // no longer valid once the user closes it.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->show();
    return popup;
}

bool ProcessPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == progressGrid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = progressGrid_->currentIndex();
        // Only these keys, with a current cell, are consumed by returning true; every other event
        // goes on to QWidget's handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
            current.isValid()) {
            showErrorList(current.row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tervano
