/*
 * Picks MYOB's drivers out of those the system ODBC installer registers, by the file name of the
 * library each registration names, and reads a driver's version for its label. Every public
 * function finds the library through registeredLibrary, so the "Driver64" fallback applies to all
 * of them.
 */
#include "myob/MYOBDrivers.h"

#include "platform/FileVersion.h"
#include "platform/OdbcInstaller.h"

namespace tervano {

namespace {

const QString kDriverEntry = QStringLiteral("Driver");
// Some registrations name the 64-bit library only under this entry.
const QString kDriver64Entry = QStringLiteral("Driver64");

QString registeredLibrary(const QString& driverName) {
    const QString library = odbcDriverEntry(driverName, kDriverEntry);
    // The "Driver" entry wins when it is set; "Driver64" is read only when "Driver" is empty or
    // missing.
    return library.isEmpty() ? odbcDriverEntry(driverName, kDriver64Entry) : library;
}

} // namespace

bool isMYOBDriverLibrary(const QString& libraryPath) {
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".dll");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    const QString lower = libraryPath.toLower();
    return lower.contains(QStringLiteral("odbcmyob") + suffix) ||
           lower.contains(QStringLiteral("odbcabss") + suffix);
}

QStringList listMYOBDrivers() {
    QStringList drivers;
    for (const QString& name : installedOdbcDrivers()) {
        // A registration that names no library gives an empty path, which matches neither name and
        // is left out.
        if (isMYOBDriverLibrary(registeredLibrary(name))) {
            drivers.append(name);
        }
    }
    return drivers;
}

QString getDriverLibraryPath(const QString& driverName) {
    return registeredLibrary(driverName);
}

QString driverVersionText(const QString& driverName, const QString& labelText) {
    const QString library = getDriverLibraryPath(driverName);
    FileVersion version;
    // An empty path would ask for the program's own version, which is not the driver's.
    if (library.isEmpty() || !readFileProductVersion(library, version)) {
        return labelText;
    }
    return version.dotted();
}

} // namespace tervano
