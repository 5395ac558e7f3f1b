#pragma once

#include "app/BackgroundLog.h"
#include "app/LinkFolderLock.h"
#include "app/LinkSettings.h"
#include "app/RunModes.h"
#include "checks/SupplierIndexes.h"
#include "intake/PendingQueue.h"
#include "mapping/CodeMapping.h"
#include "myob/MYOBLink.h"
#include "staging/StagingDatabase.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <functional>

class QThread;

namespace tervano {

class UserInterface;

// What the shell calls that tests may replace: the list of installed MYOB drivers.
struct LinkServices {
    std::function<QStringList()> listMYOBDrivers;
};

// The program's state that outlives a single run, which the window owns and shows: run
// modes, link folder, settings, the staging database, the MYOB connection with its import
// query, the code mappings, the background and debug logs, and the pending count.
class LinkSession {
public:
    // log is where background mode's messages go; the background interface writes into it too.
    LinkSession(RunModes modes, QString linkFolder, UserInterface& ui, BackgroundLog& log,
                LinkServices services = {});
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    const RunModes& modes() const { return modes_; }
    const QString& linkFolder() const { return linkFolder_; }
    UserInterface& ui() { return ui_; }
    LinkSettings& settings() { return settings_; }
    StagingDatabase& stagingDatabase() { return staging_; }
    MYOBLink& myob() { return myob_; }
    CodeMapping& mapping() { return mapping_; }
    BackgroundLog& backgroundLog() { return backgroundLog_; }
    QStringList& debugLog() { return debugLog_; }
    LinkServices& services() { return services_; }
    const PendingCount& pendingCount() const { return pendingCount_; }
    // The supplier cards MYOB knows; they grow while the program runs.
    SupplierIndexes& supplierIndexes() { return supplierIndexes_; }
    // Held by a posting run, so that no second program runs on the same link folder.
    LinkFolderLock& runLock() { return runLock_; }
    // Called each time the links were opened: the embedded database engine sets up its own
    // signal handling when it first starts, which the program's own must come after.
    void setAfterLinksOpened(std::function<void()> handler) {
        afterLinksOpened_ = std::move(handler);
    }

    // (Re)opens both links: the staging database (upgrading its schema), the MYOB company
    // file (detecting its edition), then takes over new lookup files and reloads the mapping
    // files. Returns whether MYOB is connected; a failed connection still reloads the
    // lookups and mappings.
    bool openLinks();
    // What the latest opening of the links told the user, in order, with what a background
    // run tells only once and so did not tell again: why a run could not start.
    const QStringList& openingTexts() const { return openingTexts_; }

    // Hands both links to target: a database connection may only be used by the thread it
    // belongs to, so a run on a thread of its own takes them along and gives them back. Call
    // it on the thread that has them now, with no statement running on them.
    void moveLinksToThread(QThread* target);

    // countsText the pending batch files of the settings' pending folder.
    void updatePendingCount();

    // What another program of the link may have changed in the folders (a background run,
    // the ERP): the pending count, the time of the last run and, when the pending folder
    // changed, new lookup files, which are taken over when the link folder is free. Returns
    // whether lookup files were taken over.
    bool refreshFromFolders(bool pendingFolderChanged);

    // The window's show: load the settings, refresh the pending count, auto-select the only
    // driver, check completeness and open the links. Returns whether the settings are
    // complete (the window then starts its update timer; otherwise it shows the settings tab).
    bool startAfterFirstShow();

    // Background mode's part of closing: writes the log; a failure goes to standard error,
    // since nobody is there to see it.
    QString writeBackgroundLog(const QDateTime& now);
    // The debug log of committed MYOB statements (debug log mode), written on closing beside
    // the background logs as DDMMYYYY_HHMM_debug.log when it holds anything.
    QString writeDebugLog(const QDateTime& now);

private:
    RunModes modes_;
    QString linkFolder_;
    UserInterface& ui_;
    LinkServices services_;
    LinkSettings settings_;
    BackgroundLog& backgroundLog_;
    QStringList debugLog_;
    StagingDatabase staging_;
    MYOBLink myob_;
    CodeMapping mapping_;
    PendingCount pendingCount_;
    SupplierIndexes supplierIndexes_;
    LinkFolderLock runLock_;
    std::function<void()> afterLinksOpened_;
    // What the openings of the links have said in background mode, said only once.
    QSet<QString> reportedAtOpening_;
    QStringList openingTexts_;
};

} // namespace tervano
