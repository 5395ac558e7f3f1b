/*
 * Asks Qt's network information whether the network can be reached, and answers yes whenever it
 * cannot tell.
 */
#include "platform/InternetConnection.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace tervano {

bool isConnectedToInternet() {
    if (QCoreApplication::instance() == nullptr) {
        return true;
    }
    if (QNetworkInformation::instance() == nullptr && !QNetworkInformation::loadDefaultBackend()) {
        return true;
    }
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (information == nullptr ||
        !information->supports(QNetworkInformation::Feature::Reachability)) {
        return true;
    }
    // Only Disconnected gives false; an unknown or partial reachability counts as connected.
    return information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace tervano
