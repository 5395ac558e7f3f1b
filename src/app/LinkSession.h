#pragma once

#include "app/BackgroundLog.h"
#include "app/LinkSettings.h"
#include "app/RunModes.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

namespace tervano {

class UserInterface;

// What the shell calls in the subsystems it starts: the MYOB driver list, the opening of
// both links, and the posting run. Each is optional; an unset one does nothing.
struct LinkServices {
    std::function<QStringList()> ListMYOBDrivers;
    std::function<bool()> OpenLinks;
    std::function<void()> ProcessPendingBatches;
    std::function<void()> UpdatePendingCount;
};

// The program's state that outlives a single run: run modes, link folder, settings, the
// background and debug logs. The window and the silent run both drive it.
class LinkSession {
public:
    // log is where background mode's messages go; the background interface writes into it too.
    LinkSession(RunModes modes, QString linkFolder, UserInterface& ui, BackgroundLog& log,
                LinkServices services);

    const RunModes& modes() const { return modes_; }
    const QString& linkFolder() const { return linkFolder_; }
    UserInterface& ui() { return ui_; }
    LinkSettings& settings() { return settings_; }
    BackgroundLog& backgroundLog() { return backgroundLog_; }
    QStringList& debugLog() { return debugLog_; }
    LinkServices& services() { return services_; }

    // The window's show: load the settings, refresh the pending count, auto-select the only
    // driver, check completeness and open the links. Returns whether the settings are
    // complete (the window then starts its update timer; otherwise it shows the settings tab).
    bool FormShow();

    // The silent run of background mode: the show, one posting run over every pending
    // batch, then the close, which writes the background log. An error that escapes is
    // logged and the program still ends. Returns the log file written (empty if none).
    QString SilentRun(const QDateTime& closingTime = {});

    // Background mode's part of closing: writes the log; a failure goes to standard error,
    // since there is nobody to show it to.
    QString WriteBackgroundLog(const QDateTime& now);

private:
    RunModes modes_;
    QString linkFolder_;
    UserInterface& ui_;
    LinkServices services_;
    LinkSettings settings_;
    BackgroundLog& backgroundLog_;
    QStringList debugLog_;
};

} // namespace tervano
