#include "app/LinkSession.h"

#include "app/UserInterface.h"
#include "common/LinkError.h"

#include <cstdio>

namespace tervano {

LinkSession::LinkSession(RunModes modes, QString linkFolder, UserInterface& ui,
                         BackgroundLog& log, LinkServices services)
    : modes_(modes), linkFolder_(std::move(linkFolder)), ui_(ui), services_(std::move(services)),
      settings_(linkFolder_), backgroundLog_(log) {
    settings_.setAfterSave([this] {
        if (services_.OpenLinks) {
            services_.OpenLinks();
        }
    });
}

bool LinkSession::FormShow() {
    settings_.Load(ui_);
    if (services_.UpdatePendingCount) {
        services_.UpdatePendingCount();
    }
    if (services_.ListMYOBDrivers) {
        try {
            settings_.SelectOnlyDriver(services_.ListMYOBDrivers());
        } catch (const LinkError& error) {
            ui_.ShowError(error.message());
        }
    }
    if (!settings_.CheckSettingsComplete(ui_)) {
        ui_.ShowSettingsTab();
        return false;
    }
    if (services_.OpenLinks) {
        services_.OpenLinks();
    }
    return true;
}

QString LinkSession::SilentRun(const QDateTime& closingTime) {
    try {
        FormShow();
        if (services_.ProcessPendingBatches) {
            services_.ProcessPendingBatches();
        }
    } catch (const LinkError& error) {
        ui_.ShowError(error.message());
    } catch (const std::exception& error) {
        ui_.ShowError(QString::fromLocal8Bit(error.what()));
    }
    return WriteBackgroundLog(closingTime.isValid() ? closingTime : QDateTime::currentDateTime());
}

QString LinkSession::WriteBackgroundLog(const QDateTime& now) {
    try {
        return backgroundLog_.WriteFile(linkFolder_, now);
    } catch (const LinkError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return {};
    }
}

} // namespace tervano
