/*
 * Builds the update check from this machine's sources: the program's own file version, the chosen
 * driver's version and the connection state, each read by a lambda when the check asks for it, not
 * when the check is built.
 */
#include "app/SystemUpdateCheck.h"

#include "myob/MYOBDrivers.h"
#include "platform/FileVersion.h"
#include "platform/InternetConnection.h"

namespace tervano {

namespace {

UpdateCheckSources systemSources(std::function<QString()> driverName) {
    UpdateCheckSources sources;
    sources.runningVersion = [] { return getFileVersionText(QString()); };
    // Without a driverName function the driver version is empty.
    sources.driverVersion = [driverName = std::move(driverName)] {
        return driverName ? driverVersionText(driverName(), QString()) : QString();
    };
    sources.isConnectedToInternet = [] { return isConnectedToInternet(); };
    return sources;
}

} // namespace

// The members are built in declaration order, so the store exists before schedule_ takes it, and
// check_ has its schedule, fetcher and site before runner_ takes check_.
SystemUpdateCheck::SystemUpdateCheck(UserInterface& ui, UpdatePrompts& prompts, bool fullDebug,
                                     bool background, std::function<QString()> driverName)
    : schedule_(store_), site_(UpdateSite::fromEnvironment()),
      check_(schedule_, fetcher_, site_, systemSources(std::move(driverName)), ui, prompts,
             fullDebug),
      runner_(check_, prompts, background) {}

} // namespace tervano
