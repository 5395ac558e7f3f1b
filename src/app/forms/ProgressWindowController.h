#pragma once

#include "app/forms/ProgressWindow.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace tervano {

// The progress operations of the interactive program over ProgressWindow: the window is made on
// the first show and destroyed by HideProgress. Nothing is shown while the main window
// (owner) is not visible, which is the case in background mode.
class ProgressWindowController {
public:
    explicit ProgressWindowController(QWidget* owner = nullptr) : owner_(owner) {}
    ~ProgressWindowController();
    ProgressWindowController(const ProgressWindowController&) = delete;
    ProgressWindowController& operator=(const ProgressWindowController&) = delete;

    void setOwner(QWidget* owner) { owner_ = owner; }
    // Told when Esc cancels a cancellable progress.
    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

    void showProgress(const QString& caption, int maximum, bool cancellable);
    void showWait(const QString& caption);
    // Pumps events first, so that an Esc pressed meanwhile counts; false once cancelled.
    bool stepProgress(int position);
    // Moves the bar only, for a step made elsewhere.
    void showPosition(int position);
    void setProgressCaption(const QString& caption, bool withHint);
    void hideProgress();

    ProgressWindow* window() const { return window_; }
    bool canCancel() const { return canCancel_; }

private:
    bool ownerShown() const;
    ProgressWindow& ensureWindow();
    void escapePressed();

    QWidget* owner_;
    QPointer<ProgressWindow> window_;
    std::function<void()> onCancel_;
    bool canCancel_ = false;
    bool continue_ = true;
};

} // namespace tervano
