#include "app/UpdateCheckRunner.h"

#include "common/ScopedFlag.h"

#include "update/UpdateCheck.h"
#include "update/UpdateOffer.h"
#include "update/UpdatePrompts.h"

#include <QTimer>

namespace tervano {

UpdateCheckRunner::UpdateCheckRunner(UpdateCheck& check, UpdatePrompts& prompts, bool background)
    : check_(check), prompts_(prompts), background_(background) {}

void UpdateCheckRunner::tmrUpdateTimer(QTimer& tmrUpdate) {
    tmrUpdate.stop();
    Run(false);
}

void UpdateCheckRunner::btnUpdatesClick() {
    Run(true);
}

void UpdateCheckRunner::Abandon() {
    if (checking_) {
        check_.Abandon();
    }
}

void UpdateCheckRunner::Run(bool manual) {
    // The page request waits in a local event loop, where the button can be pressed again.
    if (background_ || checking_) {
        return;
    }
    const ScopedFlag checking(checking_);
    QString updatePath;
    if (check_.CheckForUpdates(updatePath, manual)) {
        UpdateOffer offer = check_.OfferFor(updatePath);
        prompts_.ShowUpdateDialog(offer);
    }
}

} // namespace tervano
