#pragma once

#include "app/forms/ProgressWindowController.h"
#include "common/UserInterface.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

namespace tervano {

class WindowDialogs;

// The interactive answer to the engine: dialogs through WindowDialogs, the progress window
// ProgressWindow, and hooks through which the main window repaints what a run changed whenever
// the run pumps events.
//
// A run works on a thread of its own; every call it makes here is handed to the thread that
// made this object, the window's. Messages and questions wait there until they are answered;
// progress operations go on without waiting, steps and captions gathered so that a fast run
// does not flood the window with them.
class DialogUserInterface final : public UserInterface {
public:
    explicit DialogUserInterface(WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~DialogUserInterface() override;

    void setParent(QWidget* parent);
    void setShowSettingsTab(std::function<void()> show) { showSettingsTab_ = std::move(show); }
    // Called at every pump and step of a run, before events are processed, on the run's own
    // thread; position is the step's position, or -1 for a plain pump.
    void setOnPump(std::function<void(int position)> onPump) { onPump_ = std::move(onPump); }
    // Called with every progress of a posting run.
    void setOnRunProgress(std::function<void(const RunProgress&)> onRunProgress) {
        onRunProgress_ = std::move(onRunProgress);
    }

    void showInformation(const QString& text) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& question, const QString& backgroundText) override;
    void addToBackgroundLog(const QString&) override {}
    void showProgress(const QString& caption, int maximum, bool cancellable) override;
    void showWait(const QString& caption) override;
    bool stepProgress(int position) override;
    void setProgressCaption(const QString& caption, bool withHint) override;
    void hideProgress() override;
    void showRunProgress(const RunProgress& progress) override;
    void pumpEvents() override;
    void showSettingsTab() override;
    void requestQuit() override;
    bool isBackground() const override { return false; }

    ProgressWindowController& progress() { return progress_; }

private:
    bool onWindowThread() const;
    // Runs call on the window's thread and returns once it is done there.
    void onWindowThreadAndWait(const std::function<void()>& call);
    // A show or hide from a run's thread: steps gathered for the window before it are dropped.
    void postProgressChange(std::function<void()> change);
    // A step or caption from a run's thread: kept until the window takes it.
    void gatherProgress(const std::function<void()>& store);
    void showGatheredProgress(unsigned generation);

    WindowDialogs& dialogs_;
    QWidget* parent_;
    ProgressWindowController progress_;
    std::function<void()> showSettingsTab_;
    std::function<void(int)> onPump_;
    QObject windowThread_; // the receiver of what a run hands over

    // Set by Esc on a cancellable progress of a run's thread; cleared by each show.
    std::atomic<bool> cancelled_{false};
    std::mutex gatheredMutex_;
    struct Gathered {
        int position = -1;
        bool hasCaption = false;
        QString caption;
        bool withHint = false;
        bool posted = false;
        unsigned generation = 0;
    } gathered_;
    std::function<void(const RunProgress&)> onRunProgress_;
};

} // namespace tervano
