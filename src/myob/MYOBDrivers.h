#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// Whether a registered driver library is MYOB's ODBC driver: its path, lower-cased, holds
// "odbcmyob" or "odbcabss" followed by the platform's library suffix (".dll" on Windows,
// ".so" here, which also matches versioned names such as libodbcmyob.so.1.0.0).
bool isMYOBDriverLibrary(const QString& libraryPath);

// The installed MYOB drivers by name, in the order the ODBC installer lists them.
QStringList listMYOBDrivers();

// The library registered for the named driver, or empty when no such driver is registered.
QString getDriverLibraryPath(const QString& driverName);

// The text of the driver version label for the named driver: the library's product version
// as "%d.%d.%d.%d", or labelText unchanged when there is no library or no version to read.
QString driverVersionText(const QString& driverName, const QString& labelText);

} // namespace tervano
