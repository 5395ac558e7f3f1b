#pragma once

#include "common/UserInterface.h"

namespace tervano {

// A user interface in front of another: every call goes on to the one behind it. A step that
// changes how some messages are handled derives from it and overrides only those.
class ForwardingUserInterface : public UserInterface {
public:
    explicit ForwardingUserInterface(UserInterface& next) : next_(next) {}

    void ShowInformation(const QString& text) override { next_.ShowInformation(text); }
    void ShowError(const QString& text) override { next_.ShowError(text); }
    bool AskYesNo(const QString& question, const QString& backgroundText) override {
        return next_.AskYesNo(question, backgroundText);
    }
    void AddToBackgroundLog(const QString& text) override { next_.AddToBackgroundLog(text); }
    void ShowProgress(const QString& caption, int maximum, bool cancellable) override {
        next_.ShowProgress(caption, maximum, cancellable);
    }
    void ShowWait(const QString& caption) override { next_.ShowWait(caption); }
    bool StepProgress(int position) override { return next_.StepProgress(position); }
    void SetProgressCaption(const QString& caption, bool withHint) override {
        next_.SetProgressCaption(caption, withHint);
    }
    void HideProgress() override { next_.HideProgress(); }
    void ShowRunProgress(const RunProgress& progress) override { next_.ShowRunProgress(progress); }
    void PumpEvents() override { next_.PumpEvents(); }
    void ShowSettingsTab() override { next_.ShowSettingsTab(); }
    void RequestQuit() override { next_.RequestQuit(); }
    bool isBackground() const override { return next_.isBackground(); }

protected:
    UserInterface& next() { return next_; }

private:
    UserInterface& next_;
};

} // namespace tervano
