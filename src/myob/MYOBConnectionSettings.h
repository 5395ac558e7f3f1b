#pragma once

#include <QString>

namespace tervano {

// What the MYOB connection takes from the link's settings: the stored values of the "MYOB ODBC"
// box, and the network protocol they give. The password is in it: never log or show it.
struct MYOBConnectionSettings {
    QString DriverName;
    QString CompanyFile;
    QString MYOBApp;
    QString UserName;
    QString Pwd;
    QString NetworkProtocol; // "NONET", "NETBIOS" or "TCPIP"
};

} // namespace tervano
