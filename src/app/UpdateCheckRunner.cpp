/*
 * Starts the update check for the timer (automatic) and the button (manual) and shows the update
 * dialog only when the check returns true with a path.
 */
#include "app/UpdateCheckRunner.h"

#include "common/ScopedFlag.h"

#include "update/UpdateCheck.h"
#include "update/UpdateOffer.h"
#include "update/UpdatePrompts.h"

#include <QTimer>

namespace tervano {

UpdateCheckRunner::UpdateCheckRunner(UpdateCheck& check, UpdatePrompts& prompts, bool background)
    : check_(check), prompts_(prompts), background_(background) {}

void UpdateCheckRunner::updateTimerFired(QTimer& updateTimer) {
    // Stopped before the check, so the timer cannot fire again while the check waits in its event
    // loop.
    updateTimer.stop();
    run(false);
}

void UpdateCheckRunner::checkForUpdates() {
    run(true);
}

void UpdateCheckRunner::abandon() {
    if (checking_) {
        check_.abandon();
    }
}

// checking_ is the guard here and in abandon: it is held by the ScopedFlag while checkForUpdates
// runs, so a second press or tick meanwhile returns at once.
void UpdateCheckRunner::run(bool manual) {
    // The page request waits in a local event loop, where the button can be pressed again.
    if (background_ || checking_) {
        return;
    }
    const ScopedFlag checking(checking_);
    QString updatePath;
    if (check_.checkForUpdates(updatePath, manual)) {
        UpdateOffer offer = check_.offerFor(updatePath);
        prompts_.showUpdateDialog(offer);
    }
}

} // namespace tervano
