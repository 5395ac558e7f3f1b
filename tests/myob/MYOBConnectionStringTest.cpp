/*
 * Tests how stored link settings become the MYOB driver's ODBC connection string. connectionString
 * writes each field into a LinkSettings in a temporary folder and passes its connectionSettings()
 * to myobConnectionString. odbcConnectionValue is also checked on its own, to see when a value is
 * wrapped in braces.
 */
#include "myob/MYOBConnectionString.h"
#include "app/LinkSettings.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Setting values as stored; by default the setup is multi-user over TCP/IP.
struct Stored {
    QString driver, companyFile, user, password, myobApp;
    bool singleUser = false;
    QString protocol = QStringLiteral("TCP/IP");
};

// Uses a new temporary folder on each call, so no setting carries over from one string to the
// next.
QString connectionString(const Stored& stored) {
    test::TempFolder folder;
    LinkSettings settings(folder.path());
    settings.setField(QStringLiteral("DriverName"), stored.driver);
    settings.setField(QStringLiteral("CompanyFile"), stored.companyFile);
    settings.setField(QStringLiteral("UserName"), stored.user);
    settings.setField(QStringLiteral("Pwd"), stored.password);
    settings.setField(QStringLiteral("MYOBApp"), stored.myobApp);
    settings.setField(QStringLiteral("SingleUser"), stored.singleUser);
    settings.setField(QStringLiteral("Protocol"), stored.protocol);
    return myobConnectionString(settings.connectionSettings());
}

} // namespace

// The two blanks come after "TYPE=MYOB;" and after the UID value's semicolon. An empty password
// still writes "PWD=;". Single user gives NONET whatever the protocol is, NetBios/NetBeui gives
// NETBIOS, and TCP/IP gives TCPIP.
TEST(MYOBConnectionString, IsBuiltPieceByPieceWithItsTwoBlanks) {
    const Stored shop{QStringLiteral("name of the driver"), QStringLiteral("C:\\Data\\Shop.myo"),
                      QStringLiteral("Administrator"), QString(),
                      QStringLiteral("C:\\MYOB\\myob.exe")};
    EXPECT_EQ(connectionString(shop),
              QStringLiteral("Driver={name of the driver};DATABASE=C:\\Data\\Shop.myo;TYPE=MYOB; "
                             "UID=Administrator; PWD=;ACCESS_TYPE=READ_WRITE;HOST_EXE_PATH=C:"
                             "\\MYOB\\myob.exe;NETWORK_PROTOCOL=TCPIP;INSERT_TYPE=UPDATE_"
                             "DUPLICATES;IDENTIFY_BY=CARD_ID;SUPPRESS_WARNINGS=True;DRIVER_"
                             "COMPLETION=DRIVER_NOPROMPT;"));

    Stored single = shop;
    single.singleUser = true;
    EXPECT_TRUE(connectionString(single).contains(QStringLiteral(";NETWORK_PROTOCOL=NONET;")));
    Stored netbios = shop;
    netbios.protocol = QStringLiteral("NetBios/NetBeui");
    EXPECT_TRUE(connectionString(netbios).contains(QStringLiteral(";NETWORK_PROTOCOL=NETBIOS;")));
}

// Values holding ';', '{' or '}' are wrapped in braces, and each '}' inside is doubled, so "a}b"
// becomes "{a}}b}". '=', quotes, parentheses and the empty value pass unchanged.
TEST(MYOBConnectionString, QuotesOnlyValuesThatWouldChangeTheStringsMeaning) {
    const struct {
        QString stored, written;
    } cases[] = {
        {QStringLiteral("plain value"), QStringLiteral("plain value")},
        {QString(), QString()},
        {QStringLiteral("a=b (c) 'd' \"e\""), QStringLiteral("a=b (c) 'd' \"e\"")},
        {QStringLiteral("pa;ss"), QStringLiteral("{pa;ss}")},
        {QStringLiteral("x;PWD=other"), QStringLiteral("{x;PWD=other}")},
        {QStringLiteral("{braced}"), QStringLiteral("{{braced}}}")},
        {QStringLiteral("a}b"), QStringLiteral("{a}}b}")},
        {QStringLiteral("a{b"), QStringLiteral("{a{b}")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(odbcConnectionValue(c.stored), c.written) << c.stored.toStdString();
    }

    // The driver, the company file and the password each need braces; the user name and the
    // program path do not.
    const Stored odd{QStringLiteral("Odd}Driver"), QStringLiteral("/data/a;b.myo"),
                     QStringLiteral("Admin"), QStringLiteral("p}w;"), QStringLiteral("/opt/myob")};
    EXPECT_EQ(connectionString(odd),
              QStringLiteral("Driver={Odd}}Driver};DATABASE={/data/a;b.myo};TYPE=MYOB; "
                             "UID=Admin; PWD={p}}w;};ACCESS_TYPE=READ_WRITE;HOST_EXE_PATH=/opt/"
                             "myob;NETWORK_PROTOCOL=TCPIP;INSERT_TYPE=UPDATE_DUPLICATES;"
                             "IDENTIFY_BY=CARD_ID;SUPPRESS_WARNINGS=True;DRIVER_COMPLETION="
                             "DRIVER_NOPROMPT;"));
}
