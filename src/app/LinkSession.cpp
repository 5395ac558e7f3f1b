#include "app/LinkSession.h"

#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "myob/MYOBDrivers.h"
#include "tablefile/TableFile.h"

#include <QDir>
#include <cstdio>

namespace tervano {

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
    mapping_.CloseMappingTables();
    staging_.close();
    const StagingOpenOutcome opened = staging_.OpenForLink(linkFolder_, ui_);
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
        settings_.CheckSettingsComplete(ui_);
        return false;
    }
    const bool connected = myob_.connection().Open(settings_.ConnectionSettings(), ui_);
    try {
        for (const QString& problem : mapping_.LoadLookupsAndMappings(settings_.InPath())) {
            ui_.ShowError(problem);
        }
    } catch (const LinkError& error) {
        ui_.ShowError(error.message());
    }
    return connected;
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
    if (!settings_.CheckSettingsComplete(ui_)) {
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
