#pragma once

#include <QString>

namespace tervano {

// What the MYOB connection takes from the link's settings: the stored values of the "MYOB ODBC"
// box, and the network protocol they give. The password is in it: never log or show it.
struct MYOBConnectionSettings {
    QString driverName;
    QString companyFile;
    QString myobApp;
    QString userName;
    QString pwd;
    QString networkProtocol; // "NONET", "NETBIOS" or "TCPIP"
};

} // namespace tervano
