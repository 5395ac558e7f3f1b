#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// The ODBC drivers registered with the system's ODBC installer, in the order it lists them:
// the registry's ODBCINST.INI on Windows, odbcinst.ini here (whose folder ODBCSYSINI may
// name). Empty when nothing is registered or the list cannot be read.
QStringList installedOdbcDrivers();

// One entry of a registered driver's section ("Driver" is its library), or empty when the
// driver or the entry is missing.
QString odbcDriverEntry(const QString& driver, const QString& entry);

} // namespace tervano
