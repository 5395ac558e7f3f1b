#pragma once

#include "app/forms/Working.h"
#include "common/UserInterface.h"

#include <functional>

class QWidget;

namespace tervano {

class WindowDialogs;

// The interactive answer to the engine: dialogs through WindowDialogs, the progress window
// TfrmWorking, and hooks through which the main window repaints what a run changed whenever
// the run pumps events.
class DialogUserInterface final : public UserInterface {
public:
    explicit DialogUserInterface(WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~DialogUserInterface() override;

    void setParent(QWidget* parent);
    void setShowSettingsTab(std::function<void()> show) { showSettingsTab_ = std::move(show); }
    // Called at every pump and step of a run, before events are processed; position is the
    // step's position, or -1 for a plain pump.
    void setOnPump(std::function<void(int position)> onPump) { onPump_ = std::move(onPump); }
    // Called with every progress of a posting run.
    void setOnRunProgress(std::function<void(const RunProgress&)> onRunProgress) {
        onRunProgress_ = std::move(onRunProgress);
    }

    void ShowInformation(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& question, const QString& backgroundText) override;
    void AddToBackgroundLog(const QString&) override {}
    void ShowProgress(const QString& caption, int maximum, bool cancellable) override;
    void ShowWait(const QString& caption) override;
    bool StepProgress(int position) override;
    void SetProgressCaption(const QString& caption, bool withHint) override;
    void HideProgress() override;
    void ShowRunProgress(const RunProgress& progress) override;
    void PumpEvents() override;
    void ShowSettingsTab() override;
    void RequestQuit() override;
    bool isBackground() const override { return false; }

    WorkingProgress& progress() { return progress_; }

private:
    WindowDialogs& dialogs_;
    QWidget* parent_;
    WorkingProgress progress_;
    std::function<void()> showSettingsTab_;
    std::function<void(int)> onPump_;
    std::function<void(const RunProgress&)> onRunProgress_;
};

} // namespace tervano
