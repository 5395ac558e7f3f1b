/*
 * Backs the update dialog: days reads the stored interval, getUpdateFromWebsite opens the update
 * page through UpdateSite and UpdatePrompts, and closed stores the chosen days and schedules the
 * next check with them.
 */
#include "update/UpdateOffer.h"

#include "common/UserInterface.h"
#include "update/UpdatePrompts.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateSite.h"

#include <algorithm>

namespace tervano {

UpdateOffer::UpdateOffer(QString updatePath, UpdateSchedule& schedule, const UpdateSite& site,
                         UserInterface& ui, UpdatePrompts& prompts)
    : updatePath_(std::move(updatePath)), schedule_(schedule), site_(site), ui_(ui),
      prompts_(prompts) {}

int UpdateOffer::days() const {
    // A negative stored value is shown as 0.
    return std::max(0, schedule_.getUpdateDaysInRegistry());
}

bool UpdateOffer::getUpdateFromWebsite() {
    const std::optional<QUrl> address = site_.updateAddress(updatePath_);
    // No address means updateAddress refused the path, so an error is shown and nothing is opened.
    if (!address) {
        ui_.showError(kInvalidAddressMessage);
        return false;
    }
    return prompts_.openDocument(*address);
}

void UpdateOffer::closed(int days) {
    // Clamped once, so the stored interval and the next check use the same value.
    days = std::max(0, days);
    schedule_.setUpdateDaysInRegistry(days);
    schedule_.setNextUpdateInRegistry(days);
}

} // namespace tervano
