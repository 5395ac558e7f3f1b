#include "app/LinkSession.h"

#include "common/ForwardingUserInterface.h"
#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "myob/MYOBDrivers.h"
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
    OncePerRun(UserInterface& ui, QSet<QString>& reported)
        : ForwardingUserInterface(ui), reported_(reported) {}

    void ShowInformation(const QString& text) override {
        if (firstTime(text)) {
            next().ShowInformation(text);
        }
    }
    void ShowError(const QString& text) override {
        if (firstTime(text)) {
            next().ShowError(text);
        }
    }

private:
    bool firstTime(const QString& text) {
        if (!isBackground()) {
            return true;
        }
        const bool first = !reported_.contains(text);
        reported_.insert(text);
        return first;
    }

    QSet<QString>& reported_;
};

} // namespace

LinkSession::LinkSession(RunModes modes, QString linkFolder, UserInterface& ui, BackgroundLog& log,
                         LinkServices services)
    : modes_(modes), linkFolder_(std::move(linkFolder)), ui_(ui), services_(std::move(services)),
      settings_(linkFolder_), backgroundLog_(log), myob_(modes_.DebugLogMode, debugLog_),
      mapping_(linkFolder_), runLock_(linkFolder_) {
    if (!services_.ListMYOBDrivers) {
        services_.ListMYOBDrivers = [] { return ListMYOBDrivers(); };
    }
    settings_.setAfterSave([this] { OpenLinks(); });
}

bool LinkSession::OpenLinks() {
    OncePerRun ui(ui_, reportedAtOpening_);
    mapping_.CloseMappingTables();
    staging_.close();
    const StagingOpenOutcome opened = staging_.OpenForLink(linkFolder_, ui);
    if (afterLinksOpened_) {
        afterLinksOpened_();
    }
    if (opened == StagingOpenOutcome::Missing) {
        return false;
    }
    // A database that failed to open has asked the program to quit; the routine still runs
    // to its end, as the program only ends once control is back in the event loop.
    myob_.connection().Close();
    if (!settings_.MissingItem().isEmpty()) {
        settings_.CheckSettingsComplete(ui);
        return false;
    }
    const bool connected = myob_.connection().Open(settings_.ConnectionSettings(), ui);
    try {
        for (const QString& problem : mapping_.LoadLookupsAndMappings(settings_.InPath())) {
            ui.ShowError(problem);
        }
    } catch (const MappingFilesDamaged& damaged) {
        for (const QString& problem : damaged.problems()) {
            ui.ShowError(problem);
        }
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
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

void LinkSession::UpdatePendingCount() {
    pendingCount_ = tervano::UpdatePendingCount(settings_.InPath());
}

bool LinkSession::FormShow() {
    settings_.Load(ui_);
    UpdatePendingCount();
    try {
        settings_.SelectOnlyDriver(services_.ListMYOBDrivers());
    } catch (const LinkError& error) {
        ui_.ShowError(error.message());
    }
    OncePerRun ui(ui_, reportedAtOpening_);
    if (!settings_.CheckSettingsComplete(ui)) {
        ui_.ShowSettingsTab();
        return false;
    }
    OpenLinks();
    return true;
}

QString LinkSession::WriteBackgroundLog(const QDateTime& now) {
    try {
        return backgroundLog_.WriteFile(linkFolder_, now);
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return {};
    }
}

QString LinkSession::WriteDebugLog(const QDateTime& now) {
    if (debugLog_.isEmpty()) {
        return {};
    }
    BackgroundLog file;
    for (const QString& line : std::as_const(debugLog_)) {
        file.Add(line);
    }
    QString path = BackgroundLog::FilePath(linkFolder_, now);
    path.replace(path.size() - 4, 4, QStringLiteral("_debug.log"));
    try {
        file.WriteFile(linkFolder_, path);
        return path;
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return {};
    }
}

} // namespace tervano
