#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

namespace tervano::test {

// The ODBC installer folder of this test program. unixODBC reads ODBCSYSINI once per
// process, so one folder serves every test; each test writes the odbcinst.ini it needs.
QString odbcFolder();

// Writes odbcinst.ini with these drivers (section name, library), in this order; no drivers
// removes the file.
void registerDrivers(const QList<QPair<QString, QString>>& drivers);

// Registers the stand-in driver through myob-sandbox and returns the name it was given.
QString registerSandboxDriver();

} // namespace tervano::test
