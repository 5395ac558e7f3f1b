/*
 * Stands in for the engine's user interface without showing anything. Each message, question,
 * progress step and run-progress report is appended to a public list for the test to read
 * afterwards, and settings-tab and quit requests only count or set a flag. Its only state is these
 * public members, so a test sets answer and background before the engine runs.
 */
#pragma once

#include "common/RunProgress.h"
#include "common/UserInterface.h"

#include <QList>
#include <QStringList>

namespace tervano::test {

// Records what the engine said, for tests to compare. Questions are answered with answer.
class RecordingUserInterface final : public UserInterface {
public:
    QStringList information;
    QStringList errors;
    QStringList questions;
    QStringList backgroundEntries;
    QStringList progress; // "show:<caption>", "wait:<caption>", "caption:<caption>", "hide"
    QList<RunProgress> runProgress;
    // What every askYesNo returns; set it before the call that asks.
    bool answer = false;
    int settingsTabRequests = 0;
    bool quitRequested = false;
    bool background = false;

    void showInformation(const QString& text) override { information.append(text); }
    void showError(const QString& text) override { errors.append(text); }
    // The question is recorded and the second text is ignored.
    bool askYesNo(const QString& question, const QString&) override {
        questions.append(question);
        return answer;
    }
    void addToBackgroundLog(const QString& text) override { backgroundEntries.append(text); }
    void showProgress(const QString& caption, int, bool) override {
        progress.append(QStringLiteral("show:") + caption);
    }
    void showWait(const QString& caption) override {
        progress.append(QStringLiteral("wait:") + caption);
    }
    // Always returns true and records no step.
    bool stepProgress(int) override { return true; }
    void setProgressCaption(const QString& caption, bool) override {
        progress.append(QStringLiteral("caption:") + caption);
    }
    void hideProgress() override { progress.append(QStringLiteral("hide")); }
    void showRunProgress(const RunProgress& shown) override { runProgress.append(shown); }
    void pumpEvents() override {}
    void showSettingsTab() override { ++settingsTabRequests; }
    void requestQuit() override { quitRequested = true; }
    // Reports whatever the test put in background.
    bool isBackground() const override { return background; }

    // Every message in the order given, whatever its kind.
    QStringList all() const { return information + errors + questions; }
};

} // namespace tervano::test
