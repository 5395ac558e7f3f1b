#pragma once

#include "common/UserInterface.h"

#include <QStringList>

namespace tervano {

// The user interface of one run, in front of the session's: it keeps every error the run
// reports, for the run's report. A quiet one (a preview) shows none of them and asks nothing
// (the answer is No, so nothing is changed), leaves the window and the program as they are,
// and lets the report say it all.
class RunMessages final : public UserInterface {
public:
    RunMessages(UserInterface& ui, bool quiet) : ui_(ui), quiet_(quiet) {}

    const QStringList& errors() const { return errors_; }

    void ShowInformation(const QString& text) override {
        if (!quiet_) {
            ui_.ShowInformation(text);
        }
    }
    void ShowError(const QString& text) override {
        errors_.append(text);
        if (!quiet_) {
            ui_.ShowError(text);
        }
    }
    bool AskYesNo(const QString& question, const QString& backgroundText) override {
        if (quiet_) {
            errors_.append(backgroundText.isEmpty() ? question : backgroundText);
            return false;
        }
        return ui_.AskYesNo(question, backgroundText);
    }
    void AddToBackgroundLog(const QString& text) override { ui_.AddToBackgroundLog(text); }
    void ShowProgress(const QString& caption, int maximum, bool cancellable) override {
        ui_.ShowProgress(caption, maximum, cancellable);
    }
    void ShowWait(const QString& caption) override { ui_.ShowWait(caption); }
    bool StepProgress(int position) override { return ui_.StepProgress(position); }
    void SetProgressCaption(const QString& caption, bool withHint) override {
        ui_.SetProgressCaption(caption, withHint);
    }
    void HideProgress() override { ui_.HideProgress(); }
    void PumpEvents() override { ui_.PumpEvents(); }
    void ShowSettingsTab() override {
        if (!quiet_) {
            ui_.ShowSettingsTab();
        }
    }
    void RequestQuit() override {
        if (!quiet_) {
            ui_.RequestQuit();
        }
    }
    bool isBackground() const override { return ui_.isBackground(); }

private:
    UserInterface& ui_;
    bool quiet_;
    QStringList errors_;
};

} // namespace tervano
