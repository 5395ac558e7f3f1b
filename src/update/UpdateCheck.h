#pragma once

#include <QString>
#include <functional>

namespace tervano {

class UpdateOffer;
class UpdatePageFetcher;
class UpdatePrompts;
class UpdateSchedule;
class UpdateSite;
class UserInterface;

// Where the check learns the versions in use and whether the machine is online.
struct UpdateCheckSources {
    // The running release's version ("%d.%d.%d.%d"), empty when unknown.
    std::function<QString()> runningVersion;
    // The installed MYOB ODBC driver's version, empty when unknown.
    std::function<QString()> driverVersion;
    std::function<bool()> isConnectedToInternet;
};

// The look at the maker's update page, automatic (on schedule) or on demand. It finds the
// update of the running release and tells the user about a newer MYOB ODBC driver.
class UpdateCheck {
public:
    static inline const QString kNoUpdatesMessage =
        QStringLiteral("No updates were found for this version");
    static inline const QString kCheckAsVersionPrefill = QStringLiteral("2007.1.0.");

    // fullDebug: the developer switch, with which the version to check as is asked for.
    UpdateCheck(UpdateSchedule& schedule, const UpdatePageFetcher& fetcher, const UpdateSite& site,
                UpdateCheckSources sources, UserInterface& ui, UpdatePrompts& prompts,
                bool fullDebug);

    // True when an update of the link was found; updatePath is its page's path then. An
    // automatic check (manual false) runs only when due and always schedules the next one
    // once it has asked the site; a check on demand says when it found nothing. Without a
    // connection nothing happens and nothing is said.
    bool checkForUpdates(QString& updatePath, bool manual);

    // Gives up the check that waits for the site: it ends at once, says nothing and leaves the
    // schedule as it was, so the next start checks again.
    void abandon();

    // The dialog's side of an update found at updatePath.
    UpdateOffer offerFor(const QString& updatePath);

private:
    QString currentVersion();

    UpdateSchedule& schedule_;
    const UpdatePageFetcher& fetcher_;
    const UpdateSite& site_;
    UpdateCheckSources sources_;
    UserInterface& ui_;
    UpdatePrompts& prompts_;
    bool fullDebug_;
};

} // namespace tervano
