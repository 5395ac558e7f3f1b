/*
 * Runs one look at the update page. An automatic check first needs its schedule to be due, and
 * both kinds need a connection when a connection source is given. The fetched page is walked
 * against the running version, driver messages are shown, and a found update's path is handed
 * back. Afterwards, an abandoned fetch ends the check silently, an automatic check schedules the
 * next one, and a manual check reports when nothing was found.
 */
#include "update/UpdateCheck.h"

#include "common/UserInterface.h"
#include "update/UpdateOffer.h"
#include "update/UpdatePage.h"
#include "update/UpdatePageFetcher.h"
#include "update/UpdatePrompts.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateSite.h"

namespace tervano {

UpdateCheck::UpdateCheck(UpdateSchedule& schedule, const UpdatePageFetcher& fetcher,
                         const UpdateSite& site, UpdateCheckSources sources, UserInterface& ui,
                         UpdatePrompts& prompts, bool fullDebug)
    : schedule_(schedule), fetcher_(fetcher), site_(site), sources_(std::move(sources)), ui_(ui),
      prompts_(prompts), fullDebug_(fullDebug) {}

QString UpdateCheck::currentVersion() {
    // The running version is compiled into the program itself, so the developer switch
    // always lets the developer pretend to be another release.
    if (fullDebug_) {
        return prompts_.askCheckAsVersion(kCheckAsVersionPrefill);
    }
    // An unset source gives an empty version.
    return sources_.runningVersion ? sources_.runningVersion() : QString();
}

bool UpdateCheck::checkForUpdates(QString& updatePath, bool manual) {
    if (!manual && !schedule_.nextUpdateDue()) {
        return false;
    }
    // Without a connection source, the machine counts as online.
    if (sources_.isConnectedToInternet && !sources_.isConnectedToInternet()) {
        return false;
    }
    bool found = false;
    if (const std::optional<QByteArray> page = fetcher_.get(site_.pageUrl())) {
        const QString current = currentVersion();
        // The driver version is passed as a callable rather than read beforehand.
        const UpdatePageFindings findings = walkUpdatePage(updatePageLines(*page), current, [this] {
            return sources_.driverVersion ? sources_.driverVersion() : QString();
        });
        for (const QString& message : findings.driverMessages) {
            ui_.showInformation(message);
        }
        if (findings.found) {
            updatePath = findings.updatePath;
            found = true;
        }
    }
    // Checked after the fetch, so an abandoned check neither reschedules nor reports anything.
    if (fetcher_.abandoned()) {
        return false;
    }
    if (!manual) {
        // Rescheduled even when the page could not be fetched.
        schedule_.setNextUpdateInRegistry(UpdateSchedule::kDefaultDays);
    } else if (!found) {
        ui_.showInformation(kNoUpdatesMessage);
    }
    return found;
}

void UpdateCheck::abandon() {
    fetcher_.abandon();
}

UpdateOffer UpdateCheck::offerFor(const QString& updatePath) {
    return UpdateOffer(updatePath, schedule_, site_, ui_, prompts_);
}

} // namespace tervano
