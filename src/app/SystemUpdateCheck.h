#pragma once

#include "app/UpdateCheckRunner.h"
#include "platform/UpdateScheduleStore.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePageFetcher.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateSite.h"

#include <QString>
#include <functional>

namespace tervano {

class UpdatePrompts;
class UserInterface;

// The update check put together from this machine's parts: the schedule in the registry (the
// user's settings outside Windows), the maker's site (TERVANOMYOB_UPDATE_SITE or the
// compiled-in default), HTTP with a 15 s time-out, the program's compiled-in version, the
// version of the selected MYOB driver and the system's connection state. The main window
// owns one and calls its runner.
class SystemUpdateCheck {
public:
    // driverName gives the settings' MYOB driver at the time of the check.
    SystemUpdateCheck(UserInterface& ui, UpdatePrompts& prompts, bool fullDebug, bool background,
                      std::function<QString()> driverName);
    SystemUpdateCheck(const SystemUpdateCheck&) = delete;
    SystemUpdateCheck& operator=(const SystemUpdateCheck&) = delete;

    UpdateCheckRunner& runner() { return runner_; }
    const UpdateSite& site() const { return site_; }

private:
    UpdateScheduleStore store_;
    UpdateSchedule schedule_;
    UpdatePageFetcher fetcher_;
    UpdateSite site_;
    UpdateCheck check_;
    UpdateCheckRunner runner_;
};

} // namespace tervano
