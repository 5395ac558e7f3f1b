/*
 * Drives one lazily made progress window over the owner. showProgress or showWait opens it,
 * stepProgress and showPosition move the bar, and hideProgress destroys it. Esc in the window
 * reaches escapePressed, which clears continue_ so the next stepProgress returns false. Showing
 * and updating do nothing while the owner is hidden.
 */
#include "app/forms/ProgressWindowController.h"

#include "app/forms/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace tervano {

namespace {
const QString kCancelHint = QStringLiteral(" (ESC to Cancel)");
} // namespace

ProgressWindowController::~ProgressWindowController() {
    // Destroying the window here keeps its Esc handler, which captures this, from running after
    // the controller is gone.
    hideProgress();
}

bool ProgressWindowController::ownerShown() const {
    return owner_ != nullptr && owner_->isVisible();
}

ProgressWindow& ProgressWindowController::ensureWindow() {
    if (ProgressWindow* existing = window_.data()) {
        return *existing;
    }
    auto* window = new ProgressWindow(owner_);
    window->setEscapeHandler([this] { escapePressed(); });
    // The window is centred on the owner's screen, or on the primary screen when there is no
    // owner.
    if (const QScreen* screen = owner_ ? owner_->screen() : QApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window_ = window;
    return *window;
}

void ProgressWindowController::showProgress(const QString& caption, int maximum, bool cancellable) {
    if (!ownerShown()) {
        return;
    }
    canCancel_ = cancellable;
    continue_ = true;
    ProgressWindow& window = ensureWindow();
    window.setCaption(cancellable ? caption + kCancelHint : caption);
    window.waitLabel()->hide();
    window.progressBar()->show();
    // The maximum is cut to 16 bits, so 70000 becomes a range of 0 to 4464.
    window.progressBar()->setRange(0, static_cast<int>(static_cast<quint16>(maximum)));
    window.progressBar()->setValue(0);
    window.show();
    window.raise();
    // Activating gives the window the keyboard focus, so Esc reaches its keyPressEvent.
    window.activateWindow();
    // repaint paints at once, as the caller may keep the event loop busy until its next step.
    window.repaint();
}

void ProgressWindowController::showWait(const QString& caption) {
    if (!ownerShown()) {
        return;
    }
    continue_ = true;
    ProgressWindow& window = ensureWindow();
    window.setCaption(caption);
    window.progressBar()->setRange(0, 100);
    window.progressBar()->setValue(0);
    window.progressBar()->hide();
    window.waitLabel()->show();
    window.show();
    window.raise();
    window.repaint();
}

bool ProgressWindowController::stepProgress(int position) {
    // A hidden owner never cancels: this answers true without pumping events.
    if (!ownerShown()) {
        return true;
    }
    QApplication::processEvents();
    const bool goOn = continue_;
    showPosition(position);
    return goOn;
}

void ProgressWindowController::showPosition(int position) {
    ProgressWindow* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    window->progressBar()->setValue(static_cast<int>(static_cast<quint16>(position)));
    window->progressBar()->repaint();
}

void ProgressWindowController::setProgressCaption(const QString& caption, bool withHint) {
    ProgressWindow* window = window_.data();
    if (!ownerShown() || window == nullptr) {
        return;
    }
    window->setCaption(withHint && canCancel_ ? caption + kCancelHint : caption);
    window->repaint();
}

void ProgressWindowController::hideProgress() {
    // QPointer clears window_ when the window dies, so a second call deletes null and a later show
    // builds a new window.
    delete window_.data();
}

void ProgressWindowController::escapePressed() {
    // showWait leaves canCancel_ as the last showProgress set it, so Esc during a wait cancels
    // only if that progress was cancellable.
    if (canCancel_) {
        continue_ = false;
        if (onCancel_) {
            onCancel_();
        }
        setProgressCaption(QStringLiteral("Cancelling... please wait"), false);
    }
}

} // namespace tervano
