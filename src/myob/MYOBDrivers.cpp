#include "myob/MYOBDrivers.h"

#include "platform/FileVersion.h"
#include "platform/OdbcInstaller.h"

namespace tervano {

namespace {

const QString DriverEntry = QStringLiteral("Driver");
// Some registrations name the 64-bit library only under this entry.
const QString Driver64Entry = QStringLiteral("Driver64");

QString registeredLibrary(const QString& driverName) {
    const QString library = OdbcDriverEntry(driverName, DriverEntry);
    return library.isEmpty() ? OdbcDriverEntry(driverName, Driver64Entry) : library;
}

} // namespace

bool IsMYOBDriverLibrary(const QString& libraryPath) {
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".dll");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    const QString lower = libraryPath.toLower();
    return lower.contains(QStringLiteral("odbcmyob") + suffix) ||
           lower.contains(QStringLiteral("odbcabss") + suffix);
}

QStringList ListMYOBDrivers() {
    QStringList drivers;
    for (const QString& name : InstalledOdbcDrivers()) {
        if (IsMYOBDriverLibrary(registeredLibrary(name))) {
            drivers.append(name);
        }
    }
    return drivers;
}

QString GetDriverLibraryPath(const QString& driverName) {
    return registeredLibrary(driverName);
}

QString ShowDriverVersion(const QString& driverName, const QString& labelText) {
    const QString library = GetDriverLibraryPath(driverName);
    FileVersion version;
    // An empty path would ask for the program's own version, which is not the driver's.
    if (library.isEmpty() || !ReadFileProductVersion(library, version)) {
        return labelText;
    }
    return version.dotted();
}

} // namespace tervano
