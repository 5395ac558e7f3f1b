#pragma once

#include "app/BackgroundLog.h"
#include "app/ProgressHeartbeat.h"
#include "common/UserInterface.h"

namespace tervano {

// Background mode: every message becomes one background log entry; questions take no action
// and progress does nothing, but for the progress of a long batch, which the heartbeat writes
// into the log now and then.
class BackgroundUserInterface final : public UserInterface {
public:
    explicit BackgroundUserInterface(BackgroundLog& log,
                                     ProgressHeartbeat heartbeat = ProgressHeartbeat())
        : log_(log), heartbeat_(heartbeat) {}

    void ShowInformation(const QString& text) override { log_.Add(text); }
    void ShowError(const QString& text) override { log_.Add(text); }
    bool AskYesNo(const QString& question, const QString& backgroundText) override {
        log_.Add(backgroundText.isEmpty() ? question : backgroundText);
        return false;
    }
    void AddToBackgroundLog(const QString& text) override { log_.Add(text); }
    void ShowProgress(const QString&, int, bool) override {}
    void ShowWait(const QString&) override {}
    bool StepProgress(int) override { return true; }
    void SetProgressCaption(const QString&, bool) override {}
    void HideProgress() override {}
    void ShowRunProgress(const RunProgress& progress) override {
        if (const auto entry = heartbeat_.EntryFor(progress)) {
            log_.Add(*entry);
        }
    }
    void PumpEvents() override {}
    void ShowSettingsTab() override {}
    void RequestQuit() override { quitRequested_ = true; }
    bool isBackground() const override { return true; }

    bool quitRequested() const { return quitRequested_; }

private:
    BackgroundLog& log_;
    ProgressHeartbeat heartbeat_;
    bool quitRequested_ = false;
};

} // namespace tervano
