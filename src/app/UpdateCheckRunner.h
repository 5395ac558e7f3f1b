#pragma once

class QTimer;

namespace tervano {

class UpdateCheck;
class UpdatePrompts;

// The update check as the main window starts it: from the one-shot timer after the window
// came up with complete settings (automatic, on schedule), and from the "Check for Updates"
// button (on demand). A found update is shown in the update dialog. A background run never
// checks, and a check that is still waiting for the site is not started a second time.
class UpdateCheckRunner {
public:
    UpdateCheckRunner(UpdateCheck& check, UpdatePrompts& prompts, bool background);

    // The tick of updateTimer: stops the timer, then the automatic check.
    void updateTimerFired(QTimer& updateTimer);
    // The "Check for Updates" button.
    void checkForUpdates();

    bool isChecking() const { return checking_; }
    // Gives up a check that waits for the site (see UpdateCheck::Abandon).
    void abandon();

private:
    void run(bool manual);

    UpdateCheck& check_;
    UpdatePrompts& prompts_;
    bool background_;
    bool checking_ = false;
};

} // namespace tervano
