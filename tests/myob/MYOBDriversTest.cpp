/*
 * Checks how the driver helpers read the ODBC installer list that test::registerDrivers writes:
 * which registered drivers count as MYOB drivers, and what library path and version text a driver
 * name gives. Each case rewrites odbcinst.ini whole, so no case sees the drivers of the case
 * before it.
 */
#include "MYOBTestEnvironment.h"

#include "myob/MYOBDrivers.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tervano;

namespace {
using Drivers = QList<QPair<QString, QString>>;
}

TEST(ListMYOBDrivers, KeepsTheMYOBLibrariesInTheInstallersOrder) {
    const Drivers other = {
        {QStringLiteral("SQLite3"), QStringLiteral("/usr/lib/libsqlite3odbc.so")},
        {QStringLiteral("Fake"), QStringLiteral("/opt/odbcmyob/libfake.so")}};
    const struct {
        const char* what;
        Drivers registered;
        QStringList expected;
    } cases[] = {
        {"none registered", {}, {}},
        {"no MYOB driver among others", other, {}},
        {"one",
         other +
             Drivers{{QStringLiteral("MYOB ODBC"), QStringLiteral("/lib/libodbcmyob.so.1.0.0")}},
         {QStringLiteral("MYOB ODBC")}},
        {"two, neither chosen for the other",
         Drivers{{QStringLiteral("MYOB v19"), QStringLiteral("/a/libodbcmyob.so")}} + other +
             Drivers{{QStringLiteral("MYOB AccountRight"), QStringLiteral("/b/odbcabss.so.2")}},
         {QStringLiteral("MYOB v19"), QStringLiteral("MYOB AccountRight")}},
        {"library named in capitals",
         {{QStringLiteral("Upper"), QStringLiteral("/WIN/ODBCMYOB.SO")}},
         {QStringLiteral("Upper")}},
        {"a Windows library is not this platform's",
         {{QStringLiteral("Windows"), QStringLiteral("C:\\MYOB\\odbcmyob.dll")}},
         {}},
    };
    for (const auto& c : cases) {
        test::registerDrivers(c.registered);
        EXPECT_EQ(listMYOBDrivers(), c.expected) << c.what;
    }
}

TEST(GetDriverLibraryPath, ReadsTheRegisteredLibraryAndTheVersionInItsName) {
    test::TempFolder folder;
    const QString versioned = folder.file(QStringLiteral("libodbcmyob.so.19.8.0.3"));
    const QString plain = folder.file(QStringLiteral("libodbcmyob.so"));
    test::writeBytes(versioned, "x");
    test::writeBytes(plain, "x");
    test::registerDrivers(
        {{QStringLiteral("Versioned"), versioned},
         {QStringLiteral("Plain"), plain},
         {QStringLiteral("Gone"), folder.file(QStringLiteral("libodbcmyob.so.2"))}});

    EXPECT_EQ(getDriverLibraryPath(QStringLiteral("Versioned")), versioned);
    // An unknown or empty driver name gives an empty path, not an error.
    EXPECT_EQ(getDriverLibraryPath(QStringLiteral("Unknown")), QString());
    EXPECT_EQ(getDriverLibraryPath(QString()), QString());

    const QString label = QStringLiteral("--");
    EXPECT_EQ(driverVersionText(QStringLiteral("Versioned"), label), QStringLiteral("19.8.0.3"));
    // Plain exists but has no digits after .so, so the caller's label comes back. Gone is
    // registered but its file was never written, so its fallback comes back too, although its name
    // ends in .so.2.
    EXPECT_EQ(driverVersionText(QStringLiteral("Plain"), label), label);
    EXPECT_EQ(driverVersionText(QStringLiteral("Gone"), QStringLiteral("1.0.0.0")),
              QStringLiteral("1.0.0.0"));
    EXPECT_EQ(driverVersionText(QStringLiteral("Unknown"), label), label);
}
