/*
 * Shows a run's progress in two places: a plain-text, word-wrapped label, and a suffix on the
 * Process tab's text. The first show remembers the tab's own text, and runEnded restores it.
 * runStarted only clears the label.
 */
#include "app/window/RunProgressView.h"

#include "common/RunProgress.h"

#include <QLabel>
#include <QTabWidget>

namespace tervano {

RunProgressView::RunProgressView(QTabWidget* tabs, int processTab, QObject* parent)
    : QObject(parent), tabs_(tabs), processTab_(processTab), label_(new QLabel) {
    label_->setObjectName(QStringLiteral("lblRunProgress"));
    label_->setTextFormat(Qt::PlainText);
    // Wrapped rather than widening the window at its smallest.
    label_->setWordWrap(true);
}

void RunProgressView::show(const RunProgress& progress) {
    label_->setText(QStringLiteral("Batch No: ") + progress.batchNumber + QStringLiteral(": ") +
                    progress.windowText());
    // The text is remembered only once per run, so later shows replace the suffix rather than
    // stacking it.
    if (processTabText_.isEmpty()) {
        processTabText_ = tabs_->tabText(processTab_);
    }
    tabs_->setTabText(processTab_,
                      processTabText_ + QStringLiteral(" - ") + progress.batchPlaceText());
}

void RunProgressView::runStarted() {
    label_->clear();
}

void RunProgressView::runEnded() {
    if (!processTabText_.isEmpty()) {
        tabs_->setTabText(processTab_, processTabText_);
        processTabText_.clear();
    }
}

} // namespace tervano
