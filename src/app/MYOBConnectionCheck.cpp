/*
 * Checks unsaved MYOB connection settings step by step, cheapest first, and returns at the first
 * step that fails with a message for the user. The checks run in this order: driver name, driver
 * installed, driver library, company file, user name and staging database. Only after all of them
 * pass is a connection opened; its edition is read and the connection is closed. The local helper
 * refused builds each failing result; companyFileRefused is set on those results where the company
 * file itself is at fault.
 */
#include "app/MYOBConnectionCheck.h"

#include "common/LinkFolder.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBConnectionString.h"
#include "myob/MYOBDrivers.h"
#include "staging/StagingDatabase.h"

#include <QFileInfo>

namespace tervano {

namespace {

// An edition of -1 matches the struct's default and means no edition is known.
MYOBConnectionCheck refused(const QString& message) {
    return {false, -1, message};
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Editions 0 to 3 get a description; any other number is shown bare, so 7 gives "7".
QString myobEditionText(int edition) {
    switch (edition) {
    case 0:
        return QStringLiteral("0 (general journals with GST reporting)");
    case 1:
        return QStringLiteral("1 (general journals with GST/BAS reporting)");
    case 2:
        return QStringLiteral("2 (nominal journals with VAT)");
    case 3:
        return QStringLiteral("3 (general journals without tax reporting)");
    default:
        return QString::number(edition);
    }
}

MYOBConnectionCheck checkMYOBConnection(const MYOBConnectionSettings& settings,
                                        const QString& linkFolder,
                                        const QStringList& installedDrivers) {
    // The trimmed name is used only for the emptiness test; the later checks and messages use the
    // name as it was given.
    const QString driver = settings.driverName.trimmed();
    if (driver.isEmpty()) {
        return refused(QStringLiteral("Choose the MYOB ODBC driver in \"Driver Name\" first."));
    }
    // The installed list is matched without regard to case.
    if (!installedDrivers.contains(settings.driverName, Qt::CaseInsensitive)) {
        return refused(QStringLiteral("No MYOB ODBC driver named %1 is installed on this computer.")
                           .arg(quoted(settings.driverName)));
    }
    const QString library = getDriverLibraryPath(settings.driverName);
    // A registry entry without a path and a path that is not a regular file both fail here; an
    // empty path shows as "(none)" in the message.
    if (library.isEmpty() || !QFileInfo(library).isFile()) {
        return refused(
            QStringLiteral("The driver %1 is registered, but its library %2 is missing. Install "
                           "the MYOB ODBC driver again.")
                .arg(quoted(settings.driverName),
                     library.isEmpty() ? QStringLiteral("(none)") : quoted(library)));
    }
    if (settings.companyFile.trimmed().isEmpty()) {
        return refused(QStringLiteral("Choose the MYOB company file first."));
    }
    // companyFileRefused lets the caller tell that the company file itself was the problem, not
    // the driver or the user name.
    if (!QFileInfo(settings.companyFile).isFile()) {
        MYOBConnectionCheck result = refused(
            QStringLiteral("The company file %1 was not found.").arg(quoted(settings.companyFile)));
        result.companyFileRefused = true;
        return result;
    }
    if (settings.userName.trimmed().isEmpty()) {
        return refused(QStringLiteral("Enter the MYOB user name first."));
    }
    // The staging database must exist in the link folder before MYOB is tried at all.
    const QString database = pathInFolder(linkFolder, StagingDatabase::kFileName);
    if (!QFileInfo(database).isFile()) {
        return refused(
            QStringLiteral("MYOB was not tried: the accounting link database %1 is missing.")
                .arg(quoted(database)));
    }

    MYOBConnection connection;
    QString errorText;
    if (!connection.connect(myobConnectionString(settings), errorText)) {
        // A driver text that mentions "password" or "user", in any case, is reported as refused
        // credentials and leaves companyFileRefused unset; every other refusal is put down to the
        // company file.
        if (errorText.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
            errorText.contains(QLatin1String("user"), Qt::CaseInsensitive)) {
            return refused(
                QStringLiteral("MYOB did not accept the user name or password.\n\nThe driver "
                               "said: %1")
                    .arg(errorText));
        }
        MYOBConnectionCheck result = refused(
            QStringLiteral("MYOB refused the connection.\n\nThe driver said: %1").arg(errorText));
        result.companyFileRefused = true;
        return result;
    }
    // The edition is read while the connection is still open; the connection belongs to this check
    // alone and is closed before returning.
    const int edition = connection.myobEdition();
    connection.close();
    return {true, edition,
            QStringLiteral("The company file %1 was opened (MYOB edition %2).")
                .arg(quoted(settings.companyFile), myobEditionText(edition))};
}

} // namespace tervano
