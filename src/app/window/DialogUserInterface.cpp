#include "app/window/DialogUserInterface.h"

#include "app/window/WindowDialogs.h"

#include <QApplication>
#include <QTimer>

namespace tervano {

DialogUserInterface::DialogUserInterface(WindowDialogs& dialogs, QWidget* parent)
    : dialogs_(dialogs), parent_(parent), progress_(parent) {}

DialogUserInterface::~DialogUserInterface() {
    progress_.HideProgress();
}

void DialogUserInterface::setParent(QWidget* parent) {
    parent_ = parent;
    progress_.setOwner(parent);
}

void DialogUserInterface::ShowInformation(const QString& text) {
    dialogs_.information(parent_, text);
}

void DialogUserInterface::ShowError(const QString& text) {
    dialogs_.error(parent_, text);
}

bool DialogUserInterface::AskYesNo(const QString& question, const QString&) {
    return dialogs_.question(parent_, question);
}

void DialogUserInterface::ShowProgress(const QString& caption, int maximum, bool cancellable) {
    progress_.ShowProgress(caption, maximum, cancellable);
}

void DialogUserInterface::ShowWait(const QString& caption) {
    progress_.ShowWait(caption);
}

bool DialogUserInterface::StepProgress(int position) {
    if (onPump_) {
        onPump_(position);
    }
    return progress_.StepProgress(position);
}

void DialogUserInterface::SetProgressCaption(const QString& caption, bool withHint) {
    progress_.SetProgressCaption(caption, withHint);
}

void DialogUserInterface::HideProgress() {
    progress_.HideProgress();
}

void DialogUserInterface::ShowRunProgress(const RunProgress& progress) {
    if (onRunProgress_) {
        onRunProgress_(progress);
    }
}

void DialogUserInterface::PumpEvents() {
    if (onPump_) {
        onPump_(-1);
    }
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
