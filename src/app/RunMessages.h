#pragma once

#include "common/ForwardingUserInterface.h"

#include <QStringList>

namespace tervano {

// The user interface of one run, in front of the session's: it keeps every error the run
// reports, for the run's report. A quiet one (a preview) shows none of them and asks nothing
// (the answer is No, so nothing is changed), leaves the window and the program as they are,
// and lets the report say it all.
class RunMessages final : public ForwardingUserInterface {
public:
    RunMessages(UserInterface& ui, bool quiet) : ForwardingUserInterface(ui), quiet_(quiet) {}

    const QStringList& errors() const { return errors_; }
    // Every message the run showed (or, quiet, would have), information too.
    const QStringList& shown() const { return shown_; }

    void showInformation(const QString& text) override {
        shown_.append(text);
        if (!quiet_) {
            next().showInformation(text);
        }
    }
    void showError(const QString& text) override {
        errors_.append(text);
        shown_.append(text);
        if (!quiet_) {
            next().showError(text);
        }
    }
    bool askYesNo(const QString& question, const QString& backgroundText) override {
        if (quiet_) {
            errors_.append(backgroundText.isEmpty() ? question : backgroundText);
            return false;
        }
        return next().askYesNo(question, backgroundText);
    }
    void showSettingsTab() override {
        if (!quiet_) {
            next().showSettingsTab();
        }
    }
    void requestQuit() override {
        if (!quiet_) {
            next().requestQuit();
        }
    }

private:
    bool quiet_;
    QStringList errors_;
    QStringList shown_;
};

} // namespace tervano
