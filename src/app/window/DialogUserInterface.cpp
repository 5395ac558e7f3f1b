/*
 * Routes the engine's UserInterface calls from a run's thread to the thread that built
 * windowThread_, and calls made on that thread act at once. Messages and questions block until
 * answered there, while progress show and hide calls are queued without waiting. Steps and
 * captions from a run's thread are merged into gathered_ under gatheredMutex_ and flushed by a
 * single queued showGatheredProgress. Its generation is checked so that a later show or hide voids
 * it. cancelled_ is set by the progress window's cancel and read back by stepProgress.
 */
#include "app/window/DialogUserInterface.h"

#include "common/RunProgress.h"

#include "app/window/WindowDialogs.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

namespace tervano {

DialogUserInterface::DialogUserInterface(WindowDialogs& dialogs, QWidget* parent)
    : dialogs_(dialogs), parent_(parent), progress_(parent) {
    // cancelled_ is atomic because it is written on the window's thread and read on the run's
    // thread.
    progress_.setOnCancel([this] { cancelled_ = true; });
}

DialogUserInterface::~DialogUserInterface() {
    progress_.hideProgress();
}

void DialogUserInterface::setParent(QWidget* parent) {
    parent_ = parent;
    progress_.setOwner(parent);
}

bool DialogUserInterface::onWindowThread() const {
    // windowThread_ is a plain member QObject, so its thread is the one that constructed this
    // object.
    return QThread::currentThread() == windowThread_.thread();
}

void DialogUserInterface::onWindowThreadAndWait(const std::function<void()>& call) {
    // The direct call is required: a blocking queued call from the receiver's own thread would
    // wait on itself.
    if (onWindowThread()) {
        call();
    } else {
        QMetaObject::invokeMethod(&windowThread_, call, Qt::BlockingQueuedConnection);
    }
}

void DialogUserInterface::showInformation(const QString& text) {
    // text is captured by reference, which holds because the call returns only after the dialog
    // has closed.
    onWindowThreadAndWait([this, &text] { dialogs_.information(parent_, text); });
}

void DialogUserInterface::showError(const QString& text) {
    onWindowThreadAndWait([this, &text] { dialogs_.error(parent_, text); });
}

// The background text is unused by the interactive answer.
bool DialogUserInterface::askYesNo(const QString& question, const QString&) {
    bool yes = false;
    onWindowThreadAndWait([this, &question, &yes] { yes = dialogs_.question(parent_, question); });
    return yes;
}

void DialogUserInterface::postProgressChange(std::function<void()> change) {
    {
        const std::lock_guard lock(gatheredMutex_);
        // What was gathered belongs to the progress being replaced or hidden.
        gathered_ = Gathered{-1, false, {}, false, false, gathered_.generation + 1};
    }
    QMetaObject::invokeMethod(&windowThread_, std::move(change), Qt::QueuedConnection);
}

void DialogUserInterface::gatherProgress(const std::function<void()>& store) {
    const std::lock_guard lock(gatheredMutex_);
    store();
    // Only the first store since the last flush posts one; later stores overwrite the fields, so a
    // thousand steps before the window runs end in one flush showing the last position.
    if (!gathered_.posted) {
        gathered_.posted = true;
        const unsigned generation = gathered_.generation;
        QMetaObject::invokeMethod(
            &windowThread_, [this, generation] { showGatheredProgress(generation); },
            Qt::QueuedConnection);
    }
}

void DialogUserInterface::showGatheredProgress(unsigned generation) {
    Gathered taken;
    {
        const std::lock_guard lock(gatheredMutex_);
        if (gathered_.generation != generation) {
            return;
        }
        // Copied and reset under the lock, then applied outside it, so the progress window never
        // runs while the mutex is held; keeping the generation lets the next gather post again.
        taken = gathered_;
        gathered_ = Gathered{-1, false, {}, false, false, generation};
    }
    if (taken.hasCaption) {
        progress_.setProgressCaption(taken.caption, taken.withHint);
    }
    // -1 means no step was gathered since the last flush.
    if (taken.position >= 0) {
        progress_.showPosition(taken.position);
    }
}

void DialogUserInterface::showProgress(const QString& caption, int maximum, bool cancellable) {
    if (onWindowThread()) {
        progress_.showProgress(caption, maximum, cancellable);
        return;
    }
    // Cleared before the show is posted, so a cancel of the previous progress does not stop the
    // new one.
    cancelled_ = false;
    postProgressChange([this, caption, maximum, cancellable] {
        progress_.showProgress(caption, maximum, cancellable);
    });
}

void DialogUserInterface::showWait(const QString& caption) {
    if (onWindowThread()) {
        progress_.showWait(caption);
        return;
    }
    cancelled_ = false;
    postProgressChange([this, caption] { progress_.showWait(caption); });
}

bool DialogUserInterface::stepProgress(int position) {
    if (onPump_) {
        // The pump hook runs on the caller's thread, before the step is shown or gathered.
        onPump_(position);
    }
    if (onWindowThread()) {
        return progress_.stepProgress(position);
    }
    gatherProgress([this, position] { gathered_.position = position; });
    // Returns false once cancelled, even if the gathered step has not been painted yet.
    return !cancelled_;
}

void DialogUserInterface::setProgressCaption(const QString& caption, bool withHint) {
    if (onWindowThread()) {
        progress_.setProgressCaption(caption, withHint);
        return;
    }
    // caption is captured by reference; the store runs inside gatherProgress under the lock and
    // copies it into gathered_.
    gatherProgress([this, &caption, withHint] {
        gathered_.hasCaption = true;
        gathered_.caption = caption;
        gathered_.withHint = withHint;
    });
}

void DialogUserInterface::hideProgress() {
    if (onWindowThread()) {
        progress_.hideProgress();
        return;
    }
    postProgressChange([this] { progress_.hideProgress(); });
}

void DialogUserInterface::showRunProgress(const RunProgress& progress) {
    if (!onRunProgress_) {
        return;
    }
    if (onWindowThread()) {
        onRunProgress_(progress);
        return;
    }
    // A run on its own thread hands the window a copy; it never waits for the window.
    QMetaObject::invokeMethod(
        &windowThread_, [this, progress] { onRunProgress_(progress); }, Qt::QueuedConnection);
}

void DialogUserInterface::pumpEvents() {
    if (onPump_) {
        // A plain pump passes -1 as the position, unlike a step.
        onPump_(-1);
    }
    // A run on its own thread leaves the window's events to the window's thread.
    if (onWindowThread()) {
        QApplication::processEvents();
    }
}

void DialogUserInterface::showSettingsTab() {
    // The hook may be unset; it is tested on the window's thread, where it is called.
    onWindowThreadAndWait([this] {
        if (showSettingsTab_) {
            showSettingsTab_();
        }
    });
}

void DialogUserInterface::requestQuit() {
    // Quit is deferred to the event loop by a zero-delay timer instead of being called inside this
    // call.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace tervano
