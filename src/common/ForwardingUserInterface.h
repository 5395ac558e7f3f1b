#pragma once

#include "common/UserInterface.h"

namespace tervano {

// A user interface in front of another: every call goes on to the one behind it. A step that
// changes how some messages are handled derives from it and overrides only those.
class ForwardingUserInterface : public UserInterface {
public:
    explicit ForwardingUserInterface(UserInterface& next) : next_(next) {}

    void showInformation(const QString& text) override { next_.showInformation(text); }
    void showError(const QString& text) override { next_.showError(text); }
    bool askYesNo(const QString& question, const QString& backgroundText) override {
        return next_.askYesNo(question, backgroundText);
    }
    void addToBackgroundLog(const QString& text) override { next_.addToBackgroundLog(text); }
    void showProgress(const QString& caption, int maximum, bool cancellable) override {
        next_.showProgress(caption, maximum, cancellable);
    }
    void showWait(const QString& caption) override { next_.showWait(caption); }
    bool stepProgress(int position) override { return next_.stepProgress(position); }
    void setProgressCaption(const QString& caption, bool withHint) override {
        next_.setProgressCaption(caption, withHint);
    }
    void hideProgress() override { next_.hideProgress(); }
    void showRunProgress(const RunProgress& progress) override { next_.showRunProgress(progress); }
    void pumpEvents() override { next_.pumpEvents(); }
    void showSettingsTab() override { next_.showSettingsTab(); }
    void requestQuit() override { next_.requestQuit(); }
    bool isBackground() const override { return next_.isBackground(); }

protected:
    UserInterface& next() { return next_; }

private:
    UserInterface& next_;
};

} // namespace tervano
