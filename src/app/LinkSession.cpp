#include "app/LinkSession.h"

#include "common/ForwardingUserInterface.h"
#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "myob/MYOBDrivers.h"
#include "staging/StagingOpening.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <cstdio>

namespace tervano {

namespace {

// What the openings of the links report, each text once per program run in background mode:
// a background run opens the links at the window's show and again when its run starts, and
// the same problem logged twice reads as two. The window says it again at every opening, where
// someone has just asked for something that cannot be done.
class OncePerRun final : public ForwardingUserInterface {
public:
    OncePerRun(UserInterface& ui, QSet<QString>& reported, QStringList* told = nullptr)
        : ForwardingUserInterface(ui), reported_(reported), told_(told) {}

    void showInformation(const QString& text) override {
        note(text);
        if (firstTime(text)) {
            next().showInformation(text);
        }
    }
    void showError(const QString& text) override {
        note(text);
        if (firstTime(text)) {
            next().showError(text);
        }
    }

private:
    void note(const QString& text) {
        if (told_ != nullptr && !told_->contains(text)) {
            told_->append(text);
        }
    }
    bool firstTime(const QString& text) {
        if (!isBackground()) {
            return true;
        }
        const bool first = !reported_.contains(text);
        reported_.insert(text);
        return first;
    }

    QSet<QString>& reported_;
    QStringList* told_;
};

} // namespace

LinkSession::LinkSession(RunModes modes, QString linkFolder, UserInterface& ui, BackgroundLog& log,
                         LinkServices services)
    : modes_(modes), linkFolder_(std::move(linkFolder)), ui_(ui), services_(std::move(services)),
      settings_(linkFolder_), backgroundLog_(log), myob_(modes_.debugLogMode, debugLog_),
      mapping_(linkFolder_), runLock_(linkFolder_) {
    if (!services_.listMYOBDrivers) {
        services_.listMYOBDrivers = [] { return listMYOBDrivers(); };
    }
    settings_.setAfterSave([this] { openLinks(); });
    // An idle window holds nothing another program of the link needs: the embedded engine
    // keeps an open database to its own process, so the staging database is open only while
    // the lock is held.
    runLock_.setOnReleased([this] { staging_.close(); });
}

bool LinkSession::openLinks() {
    openingTexts_.clear();
    OncePerRun ui(ui_, reportedAtOpening_, &openingTexts_);
    // Inside a run the lock is held already and this adds a level; otherwise it is held for
    // the opening only and the staging database is let go again when it ends.
    const LinkFolderLockHold hold(runLock_);
    if (!hold.held()) {
        // Another program runs on the link folder: the staging database and the lookup files
        // are its own until it ends; the window meanwhile works with MYOB and the mappings it
        // has.
        myob_.connection().close();
        return settings_.missingItem().isEmpty() &&
               myob_.connection().open(settings_.connectionSettings(), ui);
    }
    mapping_.closeMappingTables();
    staging_.close();
    const StagingOpenOutcome opened = openStagingForLink(staging_, linkFolder_, ui);
    if (afterLinksOpened_) {
        afterLinksOpened_();
    }
    if (opened == StagingOpenOutcome::Missing) {
        return false;
    }
    // A database that failed to open has asked the program to quit; the routine still runs
    // to its end, as the program only ends once control is back in the event loop.
    myob_.connection().close();
    if (!settings_.missingItem().isEmpty()) {
        settings_.checkSettingsComplete(ui);
        return false;
    }
    const bool connected = myob_.connection().open(settings_.connectionSettings(), ui);
    try {
        for (const QString& problem : mapping_.loadLookupsAndMappings(settings_.inPath())) {
            ui.showError(problem);
        }
    } catch (const MappingFilesDamaged& damaged) {
        for (const QString& problem : damaged.problems()) {
            ui.showError(problem);
        }
    } catch (const LinkError& error) {
        ui.showError(error.message());
    }
    return connected;
}

void LinkSession::moveLinksToThread(QThread* target) {
    // Qt ties a connection to the thread of its driver object; moving the driver moves the
    // connection (the database handles themselves may be used from any one thread at a time).
    for (const QSqlDatabase& link : {staging_.connection(), myob_.connection().database()}) {
        QSqlDriver* driver = link.driver();
        if (link.isValid() && driver != nullptr && driver->thread() == QThread::currentThread()) {
            driver->moveToThread(target);
        }
    }
}

void LinkSession::updatePendingCount() {
    pendingCount_ = tervano::updatePendingCount(settings_.inPath());
}

bool LinkSession::refreshFromFolders(bool pendingFolderChanged) {
    updatePendingCount();
    settings_.takeLastRunFromFile();
    const QString pendingFolder = settings_.inPath();
    const QDir pending(pendingFolder);
    // Only a change there can bring a new file; a file left there as unreadable is not tried
    // again until it changes, so the lock file taken for it cannot set off another look.
    if (!pendingFolderChanged || pendingFolder.isEmpty() ||
        (!pending.exists(LookupTables::kCostCentreFile) &&
         !pending.exists(LookupTables::kTaxCodeFile))) {
        return false;
    }
    // Held only for the take-over itself: a run that starts meanwhile takes the files over.
    const LinkFolderLockHold hold(runLock_);
    if (!hold.held()) {
        return false;
    }
    try {
        for (const QString& problem : mapping_.lookups().loadLookupFiles(pendingFolder)) {
            ui_.showError(problem);
        }
    } catch (const LinkError& error) {
        ui_.showError(error.message());
    }
    return true;
}

bool LinkSession::startAfterFirstShow() {
    settings_.load(ui_);
    updatePendingCount();
    try {
        settings_.selectOnlyDriver(services_.listMYOBDrivers());
    } catch (const LinkError& error) {
        ui_.showError(error.message());
    }
    OncePerRun ui(ui_, reportedAtOpening_);
    if (!settings_.checkSettingsComplete(ui)) {
        ui_.showSettingsTab();
        return false;
    }
    openLinks();
    return true;
}

QString LinkSession::writeBackgroundLog(const QDateTime& now) {
    try {
        return backgroundLog_.writeFile(linkFolder_, now);
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return {};
    }
}

QString LinkSession::writeDebugLog(const QDateTime& now) {
    if (debugLog_.isEmpty()) {
        return {};
    }
    BackgroundLog file;
    for (const QString& line : std::as_const(debugLog_)) {
        file.add(line);
    }
    QString path = BackgroundLog::filePath(linkFolder_, now);
    path.replace(path.size() - 4, 4, QStringLiteral("_debug.log"));
    try {
        file.writeFile(linkFolder_, path);
        return path;
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return {};
    }
}

} // namespace tervano
