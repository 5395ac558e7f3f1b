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

    void showInformation(const QString& text) override { log_.add(text); }
    void showError(const QString& text) override { log_.add(text); }
    bool askYesNo(const QString& question, const QString& backgroundText) override {
        log_.add(backgroundText.isEmpty() ? question : backgroundText);
        return false;
    }
    void addToBackgroundLog(const QString& text) override { log_.add(text); }
    void showProgress(const QString&, int, bool) override {}
    void showWait(const QString&) override {}
    bool stepProgress(int) override { return true; }
    void setProgressCaption(const QString&, bool) override {}
    void hideProgress() override {}
    void showRunProgress(const RunProgress& progress) override {
        if (const auto entry = heartbeat_.entryFor(progress)) {
            log_.add(*entry);
        }
    }
    void pumpEvents() override {}
    void showSettingsTab() override {}
    void requestQuit() override { quitRequested_ = true; }
    bool isBackground() const override { return true; }

    bool quitRequested() const { return quitRequested_; }

private:
    BackgroundLog& log_;
    ProgressHeartbeat heartbeat_;
    bool quitRequested_ = false;
};

} // namespace tervano
