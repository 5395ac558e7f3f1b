/*
 * Builds the attribute string for MYOB's ODBC driver from the stored settings. Each stored value
 * goes through odbcConnectionValue, which leaves plain text alone and braces any value holding ";"
 * or a brace. The driver name is always braced, and the network protocol is written as it is
 * stored.
 */
#include "myob/MYOBConnectionString.h"

namespace tervano {

namespace {

// Every "}" becomes "}}", so "a}b" turns into "a}}b", and inside braces the one lone "}" is the
// brace that ends the value.
QString doubledClosingBraces(QString text) {
    return text.replace(QLatin1Char('}'), QStringLiteral("}}"));
}

} // namespace

// For example, "My;Co.myo" comes back as "{My;Co.myo}", and "x{y" as "{x{y}": an opening brace is
// kept as it is, since only closing braces are doubled.
QString odbcConnectionValue(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}'))) {
        return value;
    }
    return QLatin1Char('{') + doubledClosingBraces(value) + QLatin1Char('}');
}

QString myobConnectionString(const MYOBConnectionSettings& settings) {
    // The driver name is always braced; only a closing brace inside it needs doubling.
    return QStringLiteral("Driver={") + doubledClosingBraces(settings.driverName) +
           QStringLiteral("};") + QStringLiteral("DATABASE=") +
           odbcConnectionValue(settings.companyFile) + QStringLiteral(";") +
           QStringLiteral("TYPE=MYOB; UID=") + odbcConnectionValue(settings.userName) +
           QStringLiteral("; PWD=") + odbcConnectionValue(settings.pwd) + QStringLiteral(";") +
           QStringLiteral("ACCESS_TYPE=READ_WRITE;") +
           // Where no MYOB program is installed, the driver is not told of one.
           (settings.myobApp.isEmpty()
                ? QString()
                : QStringLiteral("HOST_EXE_PATH=") + odbcConnectionValue(settings.myobApp) +
                      QStringLiteral(";")) +
           QStringLiteral("NETWORK_PROTOCOL=") + settings.networkProtocol + QStringLiteral(";") +
           QStringLiteral("INSERT_TYPE=UPDATE_DUPLICATES;") +
           QStringLiteral("IDENTIFY_BY=CARD_ID;") + QStringLiteral("SUPPRESS_WARNINGS=True;") +
           QStringLiteral("DRIVER_COMPLETION=DRIVER_NOPROMPT;");
}

} // namespace tervano
