#include "app/window/DialogUserInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

namespace tervano {

namespace {
const QString kProgramTitle = QStringLiteral("Tervano MYOB Link");
const QString kCancelHint = QStringLiteral(" (ESC to Cancel)");
} // namespace

DialogUserInterface::~DialogUserInterface() {
    HideProgress();
}

void DialogUserInterface::ShowInformation(const QString& text) {
    QMessageBox::information(parent_, kProgramTitle, text);
}

void DialogUserInterface::ShowError(const QString& text) {
    QMessageBox::critical(parent_, kProgramTitle, text);
}

bool DialogUserInterface::AskYesNo(const QString& question, const QString&) {
    return QMessageBox::question(parent_, kProgramTitle, question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DialogUserInterface::ShowProgress(const QString& caption, int maximum, bool cancellable) {
    canCancel_ = cancellable;
    if (!progress_) {
        progress_ = new QProgressDialog(parent_);
        progress_->setMinimumDuration(0);
        progress_->setAutoReset(false);
        progress_->setAutoClose(false);
    }
    progress_->setWindowTitle(cancellable ? caption + kCancelHint : caption);
    progress_->setLabelText(QString());
    progress_->setCancelButton(nullptr);
    progress_->setRange(0, static_cast<int>(static_cast<quint16>(maximum)));
    progress_->setValue(0);
    progress_->show();
    PumpEvents();
}

void DialogUserInterface::ShowWait(const QString& caption) {
    ShowProgress(caption, 100, canCancel_);
    progress_->setWindowTitle(caption);
    progress_->setLabelText(QStringLiteral("Please Wait..."));
    PumpEvents();
}

bool DialogUserInterface::StepProgress(int position) {
    PumpEvents();
    if (!progress_) {
        return true;
    }
    progress_->setValue(static_cast<int>(static_cast<quint16>(position)));
    return !(canCancel_ && progress_->wasCanceled());
}

void DialogUserInterface::SetProgressCaption(const QString& caption, bool withHint) {
    if (progress_) {
        progress_->setWindowTitle(withHint && canCancel_ ? caption + kCancelHint : caption);
        PumpEvents();
    }
}

void DialogUserInterface::HideProgress() {
    delete progress_.data();
}

void DialogUserInterface::PumpEvents() {
    QApplication::processEvents();
}

void DialogUserInterface::ShowSettingsTab() {
    if (showSettingsTab_) {
        showSettingsTab_();
    }
}

void DialogUserInterface::RequestQuit() {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace tervano
